// Saving in either file type: the real save dialog with its two ".ild" types, the type chosen
// there deciding the file's format and offered again by the next dialog, and a true-colour save
// with the same lock-out and live controls as any other.

#include <array>
#include <functional>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/ilda_reader.h"
#include "tests/window/fake_platform.h"
#include "window/platform.h"

using orvanta::sequence::IldaFormat;
using orvanta::testing::part;
using orvanta::testing::readIlda;
using orvanta::window::MainWindow;

namespace {

const QString kIndexedType = QStringLiteral("ILDA file, indexed colour (format 0) (*.ild)");
const QString kTrueColourType = QStringLiteral("ILDA file, true colour (format 5) (*.ild)");

using orvanta::testing::readFile;

// Chooses a list item with the mouse, as a user does.
void choose(QComboBox* box, int index)
{
    box->showPopup();
    auto* view = box->view();
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    if (box->view()->isVisible()) // some styles take the release only
        box->hidePopup();
}

// Waits for the next modal file dialog and hands it to `answer`, which must close it.
void whenTheDialogOpens(std::function<void(QFileDialog&)> answer)
{
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog && waited->elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (!dialog) {
            ADD_FAILURE() << "no save dialog opened";
            return;
        }
        answer(*dialog);
    });
    timer->start(10);
}

// Sets the frame count with the "--" and "+" buttons.
void setFrameCount(MainWindow& window, int frames)
{
    while (window.document().design().frameCount > frames)
        part<QPushButton>(window, "fewerFramesButton").click();
    while (window.document().design().frameCount < frames)
        part<QPushButton>(window, "moreFramesButton").click();
}

class SaveDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = std::make_unique<MainWindow>(m_desktop, m_files, m_settings.filePath(orvanta::testing::settingsFileName()));
        setFrameCount(*m_window, 10);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_out;
    orvanta::window::DesktopPlatform m_desktop;
    orvanta::window::SaveFileOutputs m_files;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(SaveDialogTest, TheChosenFileTypeDecidesTheFormatAndIsOfferedNextTime)
{
    struct Step {
        const char* name;
        QString offered;    // the type the dialog opens with
        int choose;         // the type the user picks, -1 to leave it
        const char* typed;  // the file name typed, nullptr to cancel
        int format;         // the format of the file written
    };
    const Step steps[] = {
        // No name begins another, so that nothing completes a name typed into an older file's.
        {"default type", kIndexedType, -1, "plain", 0},
        {"true colour picked", kIndexedType, 1, "colour.ild", 5},
        {"type changed, then cancelled", kTrueColourType, 0, nullptr, 0},
        {"remembered after the cancel", kTrueColourType, -1, "remembered", 5},
        {"format 0 picked again", kTrueColourType, 0, "back", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        bool answered = false;
        whenTheDialogOpens([&](QFileDialog& dialog) {
            answered = true;
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog.windowTitle(), "Save ILDA file");
            EXPECT_EQ(dialog.nameFilters(), (QStringList{kIndexedType, kTrueColourType}));
            EXPECT_EQ(dialog.selectedNameFilter(), s.offered);
            EXPECT_EQ(dialog.defaultSuffix(), "ild");
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!types || !name) {
                ADD_FAILURE() << "not the widget-based dialog";
                dialog.reject();
                return;
            }
            if (s.choose >= 0)
                choose(types, s.choose);
            if (!s.typed) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                return;
            }
            // The user goes to the output folder, where nothing completes the typed name.
            dialog.setDirectory(m_out.path());
            QTest::keyClicks(name, QString::fromUtf8(s.typed));
            if (QCompleter* completer = name->completer(); completer && completer->popup()->isVisible())
                QTest::keyClick(completer->popup(), Qt::Key_Escape);
            auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
            if (!save || !save->isEnabled()) {
                ADD_FAILURE() << "no Save button to press";
                dialog.reject();
                return;
            }
            QTest::mouseClick(save, Qt::LeftButton);
            if (dialog.isVisible()) {
                ADD_FAILURE() << "Save did not accept the dialog";
                dialog.reject();
            }
        });
        QSignalSpy finished(m_window.get(), &MainWindow::saveFinished);
        auto& save = part<QPushButton>(*m_window, "saveButton");
        QTest::mouseClick(&save, Qt::LeftButton);
        EXPECT_TRUE(answered);
        if (!s.typed) {
            EXPECT_FALSE(m_window->isSaving());
            EXPECT_TRUE(save.isEnabled());
            continue;
        }
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(finished.at(0).at(0).toString(), QString());
        EXPECT_TRUE(save.isEnabled());
        QString path = m_out.filePath(QString::fromUtf8(s.typed));
        if (!path.endsWith(QStringLiteral(".ild")))
            path += QStringLiteral(".ild");
        const auto bytes = readFile(path);
        ASSERT_GE(bytes.size(), 32u) << path.toStdString();
        EXPECT_EQ(bytes[7], s.format);
        const auto file = readIlda(bytes, s.format);
        EXPECT_TRUE(file.errors.empty()) << file.errors.front();
        EXPECT_EQ(file.frames.size(), 10u);
    }
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"back.ild", "colour.ild", "plain.ild", "remembered.ild"}));
    // The same sequence: format 0 came out byte-identical both times, format 5 too.
    EXPECT_EQ(readFile(m_out.filePath(QStringLiteral("plain.ild"))), readFile(m_out.filePath(QStringLiteral("back.ild"))));
    EXPECT_EQ(readFile(m_out.filePath(QStringLiteral("colour.ild"))),
              readFile(m_out.filePath(QStringLiteral("remembered.ild"))));
}

// The real dialogs say what they do and start in the folder of the design's file, the saves with
// its name (and their own suffix) filled in.
TEST_F(SaveDialogTest, DialogsStartAtTheDesignsFileAndSayWhatTheyDo)
{
    const QString fig1 = m_out.filePath(QStringLiteral("fig1.orvanta"));
    ASSERT_TRUE(m_window->saveDesignFile(fig1));
    struct Case {
        const char* action; // nullptr: the Save button
        const char* title;
        const char* name; // the name filled in, nullptr for an open dialog
    };
    const Case cases[] = {
        {"openDesign", "Open design", nullptr},
        {"saveDesignAs", "Save design", "fig1.orvanta"},
        {"savePreview", "Save preview as PNG", "fig1.png"},
        {"saveIlda", "Save ILDA file", "fig1.ild"},
        {nullptr, "Save ILDA file", "fig1.ild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        bool answered = false;
        whenTheDialogOpens([&](QFileDialog& dialog) {
            answered = true;
            EXPECT_EQ(dialog.windowTitle(), c.title);
            EXPECT_EQ(QFileInfo(dialog.directory().path()).canonicalFilePath(), QFileInfo(m_out.path()).canonicalFilePath());
            if (c.name) {
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                EXPECT_EQ(name ? name->text() : QString(), c.name);
            }
            dialog.reject();
        });
        if (c.action)
            m_window->findChild<QAction*>(QLatin1StringView(c.action))->trigger();
        else
            QTest::mouseClick(&part<QPushButton>(*m_window, "saveButton"), Qt::LeftButton);
        EXPECT_TRUE(answered);
    }
}

// The question before a modified design is set aside: Save, Discard and Cancel as the desktop
// words and orders them, Escape for Cancel.
TEST_F(SaveDialogTest, TheQuestionOffersSaveDiscardAndCancel)
{
    part<QPushButton>(*m_window, "moreFramesButton").click();
    QStringList texts;
    QMessageBox::StandardButtons buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no question";
            return;
        }
        texts << box->text() << box->informativeText();
        buttons = box->standardButtons();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Save));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    m_window->close();
    EXPECT_EQ(buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(texts, QStringList({QStringLiteral("Save the changes to the design \u201cUntitled\u201d?"),
                                  QStringLiteral("If you don't save, your changes will be lost.")}));
    EXPECT_TRUE(m_window->isVisible()) << "Escape is Cancel";

    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Discard)->click();
    });
    m_window->close();
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(SaveDialogTest, AboutBoxIsTitledAboutOrvanta)
{
    QString title, text;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    m_window->findChild<QAction*>(QStringLiteral("about"))->trigger();
    EXPECT_EQ(title, "About Orvanta");
    EXPECT_EQ(text, orvanta::window::aboutText());
}

TEST(TrueColourSave, KeepsTheLockOutAndTheLiveControls)
{
    QTemporaryDir dir;
    orvanta::testing::FakeDesktop desktop;
    orvanta::window::SaveFileOutputs files;
    MainWindow f(desktop, files, dir.filePath(orvanta::testing::settingsFileName()));
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    setFrameCount(f, 3000);
    desktop.savePath = dir.filePath(QStringLiteral("show.ild"));
    desktop.saveFormat = IldaFormat::TrueColor;
    QSignalSpy finished(&f, &MainWindow::saveFinished);
    QTest::mouseClick(&part<QPushButton>(f, "saveButton"), Qt::LeftButton);
    for (const char* name : {"saveButton", "previewButton", "pointStepSlider", "algorithmList"})
        EXPECT_FALSE(part<QWidget>(f, name).isEnabled()) << name;
    EXPECT_TRUE(part<QWidget>(f, "colorList").isEnabled());
    choose(&part<QComboBox>(f, "colorList"), 1); // green, chosen with the mouse while the frames are written
    ASSERT_TRUE(finished.wait(60000));

    EXPECT_TRUE(desktop.failures.isEmpty());
    EXPECT_TRUE(part<QWidget>(f, "saveButton").isEnabled());
    const auto file = readIlda(readFile(dir.filePath(QStringLiteral("show.ild"))), 5);
    ASSERT_TRUE(file.errors.empty()) << file.errors.front();
    ASSERT_EQ(file.frames.size(), 3000u);
    // Red frames up to the choice, green ones from it on, blanked points black.
    using Rgb3 = std::array<int, 3>;
    bool green = false;
    for (const auto& frame : file.frames) {
        if (!green && !frame.records.empty() && !(frame.records.front().status & 64))
            green = frame.records.front().green == 255;
        const Rgb3 lit = green ? Rgb3{0, 255, 0} : Rgb3{255, 0, 0};
        for (const auto& r : frame.records) {
            const Rgb3 expected = (r.status & 64) ? Rgb3{0, 0, 0} : lit;
            ASSERT_EQ((Rgb3{r.red, r.green, r.blue}), expected) << "frame " << frame.number;
        }
    }
    EXPECT_TRUE(green) << "the colour chosen during the save reached the file";
    // The next dialog opens with the type of this save.
    desktop.savePath.reset();
    QTest::mouseClick(&part<QPushButton>(f, "saveButton"), Qt::LeftButton);
    EXPECT_EQ(desktop.offeredFormats, (std::vector<IldaFormat>{IldaFormat::Indexed, IldaFormat::TrueColor}));
}

} // namespace
