// Every mnemonic (the underlined letter that Alt takes) leads to one place: no two entries of a
// menu, no two menus of the menu bar and no two controls of a dialog share one, in English and in
// German. Menus and dialogs are read as they are shown, so whatever is added to them is checked.

#include <functional>
#include <map>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "tests/window/fake_platform.h"
#include "window/laser_dialog.h"
#include "window/platform.h"
#include "window/translations.h"

namespace {

// The mnemonic letter of a text, as QKeySequence::mnemonic finds it ("&&" is an ampersand), in
// lower case; a null character for none.
QChar mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// The texts of one place that take Alt (a menu, the menu bar, a dialog), and what clashes there:
// "where: Alt+X: text, text".
struct MnemonicGroup {
    QString where;
    QStringList texts;

    QStringList clashes() const
    {
        std::map<QChar, QStringList> byLetter;
        for (const QString& text : texts)
            if (const QChar letter = mnemonicOf(text); !letter.isNull())
                byLetter[letter] << text;
        QStringList found;
        for (const auto& [letter, holders] : byLetter)
            if (holders.size() > 1)
                found << QStringLiteral("%1: Alt+%2: %3").arg(where, letter.toUpper(), holders.join(QStringLiteral(", ")));
        return found;
    }
};

// A menu's entries, then each of its submenus as a group of its own.
void addMenu(QMenu& menu, const QString& where, std::vector<MnemonicGroup>& groups)
{
    emit menu.aboutToShow(); // menus that fill themselves as they open (the recent designs)
    MnemonicGroup group{where, {}};
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        group.texts << action->text();
        if (QMenu* sub = action->menu())
            addMenu(*sub, where + QStringLiteral(" > ") + action->text(), groups);
    }
    groups.push_back(group);
}

// The controls of a dialog that show a mnemonic: buttons, labels with a buddy, group titles.
MnemonicGroup dialogGroup(const QWidget& dialog, const QString& where)
{
    MnemonicGroup group{where, {}};
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&dialog))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            group.texts << button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(w); label && label->buddy())
            group.texts << label->text();
        else if (const auto* box = qobject_cast<const QGroupBox*>(w))
            group.texts << box->title();
    }
    return group;
}

// The group of the modal dialog that `open` runs, read once it is up; the dialog is then cancelled.
MnemonicGroup modalGroup(const QString& where, const std::function<void()>& open)
{
    MnemonicGroup group{where, {}};
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        group = dialogGroup(*dialog, where);
        dialog->done(QDialog::Rejected);
    });
    open();
    EXPECT_TRUE(seen) << where.toStdString() << " did not open";
    return group;
}

class MnemonicsTest : public orvanta::testing::WindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { orvanta::window::installTranslations(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { orvanta::window::installTranslations(QLocale::c()); }

    static QStringList clashesIn(const std::vector<MnemonicGroup>& groups)
    {
        QStringList found;
        for (const MnemonicGroup& group : groups)
            found << group.clashes();
        return found;
    }
};

TEST_P(MnemonicsTest, MenusGiveEachEntryItsOwnLetter)
{
    auto& w = window();
    // A recent design whose name holds an ampersand, kept as one.
    ASSERT_TRUE(w.saveDesignFile(outputPath("Q&A.orvanta")));
    std::vector<MnemonicGroup> groups;
    MnemonicGroup bar{QStringLiteral("menu bar"), {}};
    for (QAction* action : w.menuBar()->actions()) {
        bar.texts << action->text();
        if (QMenu* menu = action->menu())
            addMenu(*menu, action->text(), groups);
    }
    groups.push_back(bar);
    auto* previewMenu = w.findChild<QMenu*>(QStringLiteral("previewMenu"));
    ASSERT_NE(previewMenu, nullptr);
    addMenu(*previewMenu, QStringLiteral("preview menu"), groups);
    ASSERT_GE(groups.size(), 6u);
    EXPECT_TRUE(clashesIn(groups).isEmpty()) << qPrintable(clashesIn(groups).join(u'\n'));
    // The test finds a clash where there is one.
    EXPECT_EQ((MnemonicGroup{QStringLiteral("m"), {QStringLiteral("&Save"), QStringLiteral("Ab&c"), QStringLiteral("&save && go")}}.clashes()),
              QStringList{QStringLiteral("m: Alt+S: &Save, &save && go")});
}

TEST_P(MnemonicsTest, DialogsOfTheDesktopGiveEachControlItsOwnLetter)
{
    window().show();
    orvanta::window::DesktopPlatform desktop;
    const std::vector<MnemonicGroup> groups{
        modalGroup(QStringLiteral("About"), [&] { desktop.showAbout(orvanta::window::aboutText().toStdString()); }),
        modalGroup(QStringLiteral("unsaved changes"), [&] { desktop.askUnsavedChanges("figure.orvanta"); }),
        modalGroup(QStringLiteral("failure"), [&] { desktop.showFileFailure("The design cannot be opened."); }),
        modalGroup(QStringLiteral("open design"),
                   [&] { desktop.askFilePath(orvanta::document::Desktop::FileDialog::OpenDesign, {}); }),
        modalGroup(QStringLiteral("save ILDA file"),
                   [&] { desktop.askSavePath(orvanta::sequence::IldaFormat::Indexed, {}); }),
        modalGroup(QStringLiteral("recovery question"), [&] { desktop.askRecovery("figure.orvanta"); }),
        modalGroup(QStringLiteral("changed file question"), [&] { desktop.askChangedFile("figure.orvanta"); }),
        modalGroup(QStringLiteral("open projector profile"),
                   [&] { desktop.askFilePath(orvanta::document::Desktop::FileDialog::OpenProjector, {}); }),
    };
    for (const MnemonicGroup& group : groups)
        EXPECT_FALSE(group.texts.isEmpty()) << group.where.toStdString();
    EXPECT_TRUE(clashesIn(groups).isEmpty()) << qPrintable(clashesIn(groups).join(u'\n'));
}

TEST_P(MnemonicsTest, LaserDialogGivesEachControlItsOwnLetter)
{
    auto& w = window();
    w.show();
    w.findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
    auto& dialog = control<orvanta::window::LaserDialog>("laserDialog");
    dialog.setScanTargets({});
    using orvanta::document::LaserState;
    for (LaserState state : {LaserState::Off, LaserState::On, LaserState::Armed}) {
        SCOPED_TRACE(orvanta::window::laserStateText(state).toStdString());
        dialog.showState(state);
        const MnemonicGroup group = dialogGroup(dialog, QStringLiteral("laser dialog"));
        EXPECT_GE(group.texts.size(), 3);
        EXPECT_TRUE(group.clashes().isEmpty()) << qPrintable(group.clashes().join(u'\n'));
    }
    dialog.hide();
}

// The dialogs the window opens of its own, from the Playback menu: the remote control and the
// custom scanner.
TEST_P(MnemonicsTest, PlaybackDialogsGiveEachControlItsOwnLetter)
{
    auto& w = window();
    w.show();
    for (const char* action : {"remoteControl", "laserViewCustom"}) {
        SCOPED_TRACE(action);
        auto* trigger = w.findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(trigger, nullptr);
        const QList<QDialog*> before = w.findChildren<QDialog*>();
        trigger->trigger();
        QDialog* opened = nullptr;
        for (QDialog* dialog : w.findChildren<QDialog*>())
            if (dialog->isVisible() && !before.contains(dialog))
                opened = dialog;
        if (!opened) // a dialog kept from an earlier opening
            for (QDialog* dialog : w.findChildren<QDialog*>())
                if (dialog->isVisible())
                    opened = dialog;
        ASSERT_NE(opened, nullptr) << "no dialog opened";
        const MnemonicGroup group = dialogGroup(*opened, QString::fromLatin1(action));
        EXPECT_FALSE(group.texts.isEmpty());
        EXPECT_TRUE(group.clashes().isEmpty()) << qPrintable(group.clashes().join(u'\n'));
        opened->reject();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MnemonicsTest, ::testing::Values("en_US", "de_DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, 2) == "de" ? "German" : "English";
                         });

} // namespace
