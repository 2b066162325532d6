// Playback and saving through the window: the real buttons, the event pumping between frames,
// the controls that stay live meanwhile, and saves that fail without losing anything.

#include <fstream>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "export/frame_rule.h"
#include "export/ilda_writer.h"
#include "tests/support/fakes.h"
#include "tests/support/ilda_reader.h"
#include "tests/window/fake_platform.h"
#include "window/vortel_form.h"

using orvanta::testing::FakePlatform;
using orvanta::testing::readIlda;
using orvanta::window::VortelForm;

namespace {

std::vector<std::uint8_t> readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QStringList filesIn(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_form = std::make_unique<VortelForm>(m_platform, m_settings.filePath(QStringLiteral("vortel.dat")));
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }
    VortelForm& form() { return *m_form; }
    QString outPath(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }
    void setFrameCount(float n) { form().state().FrameCount = n; }
    std::vector<bool> locks() const
    {
        auto& f = *m_form;
        return {f.cmdPreview->isEnabled(), f.cmdSave->isEnabled(), f.Command1[0]->isEnabled(),
                f.Combo1->isEnabled(), f.Slider1->isEnabled(), f.picAmplitude->isEnabled()};
    }
    // Chooses a list item with the mouse, as a user does.
    static void choose(QComboBox* box, int index)
    {
        box->showPopup();
        auto* view = box->view();
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        if (box->view()->isVisible()) // some styles take the release only
            box->hidePopup();
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_out;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
};

TEST_F(SequenceTest, PlaybackRunsToTheEnd)
{
    auto& f = form();
    std::vector<bool> during;
    m_platform.onPump = [&](int) {
        during = locks();
        EXPECT_EQ(f.cmdPreview->text(), "Stop");
    };
    QTest::mouseClick(f.cmdPreview, Qt::LeftButton);
    EXPECT_EQ(m_platform.pumps, 100);
    EXPECT_EQ(during, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(f.Label10->text(), "100");
    EXPECT_EQ(f.cmdPreview->text(), "Preview");
    EXPECT_EQ(f.state().Playing, 0);
    EXPECT_EQ(locks(), std::vector<bool>(6, true));
    EXPECT_EQ(f.state().PointCount, 633);
}

TEST_F(SequenceTest, StopClickedAtFrame40)
{
    auto& f = form();
    // A ramp makes every frame different.
    emit f.picComplex->mouseDown(1, 0, 2, 90);
    m_platform.onPump = [&](int pump) {
        if (pump == 40)
            QTest::mouseClick(f.cmdPreview, Qt::LeftButton);
    };
    QTest::mouseClick(f.cmdPreview, Qt::LeftButton);
    EXPECT_EQ(m_platform.pumps, 41); // frames 1..40, and frame 1 of the nested run
    EXPECT_EQ(f.Label10->text(), "1");
    EXPECT_EQ(f.cmdPreview->text(), "Preview");
    EXPECT_EQ(f.state().Playing, 0);
    EXPECT_EQ(locks(), std::vector<bool>(6, true));
    // The preview was left with frame 40, not with the nested run's frame 1.
    auto expected = f.state();
    for (int frame : {1, 40}) {
        const auto args = orvanta::sequence::frameRule(expected, frame);
        expected = orvanta::testing::withFrame(expected, args.amplitude, args.complexity, expected.PointStep);
        if (frame == 1) {
            EXPECT_NE(expected.PointCount, f.state().PointCount);
        }
    }
    EXPECT_EQ(f.state().PointCount, expected.PointCount);
    EXPECT_EQ(f.state().PointX, expected.PointX);
    EXPECT_EQ(f.Label9->text(), QString::number(expected.PointCount));
}

TEST_F(SequenceTest, PresetAndFactorChosenDuringPlaybackTakeEffect)
{
    auto& f = form();
    std::vector<int> counts;
    m_platform.onPump = [&](int pump) {
        counts.push_back(f.state().PointCount);
        if (pump == 10)
            choose(f.Combo3, 1); // Star: step 2, a complexity ramp
        if (pump == 20)
            QTest::mouseClick(f.HScroll1, Qt::LeftButton, {}, QPoint(3, 8)); // the left arrow
    };
    QTest::mouseClick(f.cmdPreview, Qt::LeftButton);
    EXPECT_EQ(f.Combo3->currentIndex(), 1);
    EXPECT_EQ(f.state().PointStep, 2);
    EXPECT_LT(f.HScroll1->value(), -75);
    // Frames up to 9 show the start frame; from frame 10 on they follow the preset.
    ASSERT_EQ(counts.size(), 100u);
    EXPECT_EQ(counts[9], 633);   // before the pump of frame 10 took the preset
    EXPECT_NE(counts[10], 633);  // frame 10 was drawn with the preset's envelopes
}

TEST_F(SequenceTest, AboutBoxHoldsThePlaybackUntilClosed)
{
    auto& f = form();
    // A platform whose About box is the real modal one.
    struct ModalAbout : FakePlatform {
        void showAbout(const std::string& text) override
        {
            abouts << QString::fromStdString(text);
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orvanta"), QString::fromStdString(text),
                            QMessageBox::Ok, QApplication::activeWindow());
            QTimer::singleShot(100, &box, [&] {
                pumpsWhileOpen = pumps;
                box.accept();
            });
            box.exec();
        }
        int pumpsWhileOpen = -1;
    } platform;
    VortelForm form2(platform, m_settings.filePath(QStringLiteral("vortel2.dat")));
    form2.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form2));
    platform.onPump = [&](int pump) {
        if (pump == 5)
            QTest::mouseClick(form2.Label19, Qt::LeftButton);
    };
    QTest::mouseClick(form2.cmdPreview, Qt::LeftButton);
    EXPECT_EQ(platform.abouts.size(), 1);
    EXPECT_EQ(platform.pumpsWhileOpen, 5); // the loop waited while the box was open
    EXPECT_EQ(platform.pumps, 100);        // and went on to the end when it closed
    EXPECT_EQ(form2.Label10->text(), "100");
    (void)f;
}

TEST_F(SequenceTest, SaveWritesEveryFrameAsThePreviewShowedIt)
{
    auto& f = form();
    setFrameCount(10);
    emit f.picAmplitude->mouseDown(1, 0, 300, 20);
    m_platform.savePath = outPath("show.ild");
    std::vector<std::vector<float>> shown;
    std::vector<bool> during;
    m_platform.onPump = [&](int pump) {
        during = locks();
        if (pump > 1)
            shown.emplace_back(f.state().PointX.begin() + 1, f.state().PointX.begin() + 1 + f.state().PointCount);
    };
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    shown.emplace_back(f.state().PointX.begin() + 1, f.state().PointX.begin() + 1 + f.state().PointCount);

    EXPECT_EQ(during, std::vector<bool>(6, false));
    EXPECT_EQ(locks(), std::vector<bool>(6, true));
    EXPECT_TRUE(m_platform.failures.isEmpty());
    const auto bytes = readFile(outPath("show.ild"));
    const auto file = readIlda(bytes);
    EXPECT_TRUE(file.errors.empty()) << file.errors.front();
    ASSERT_EQ(file.frames.size(), 10u);
    std::size_t points = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        const auto& frame = file.frames[i];
        ASSERT_EQ(frame.records.size(), shown[i].size()) << "frame " << i;
        for (std::size_t j = 0; j < shown[i].size(); ++j) {
            const auto x = orvanta::sequence::ConvertValue(std::uint8_t(std::nearbyint(shown[i][j])));
            ASSERT_EQ(frame.records[j].x >> 8, std::int8_t(x)) << "frame " << i << " record " << j;
        }
        points += frame.records.size();
    }
    EXPECT_EQ(bytes.size(), 32 * 11 + 8 * points);
    EXPECT_EQ(f.Label10->text(), "10");
    EXPECT_EQ(filesIn(m_out.path()), QStringList{"show.ild"});
}

TEST_F(SequenceTest, PresetChosenDuringSaveShowsInTheFile)
{
    auto& f = form();
    setFrameCount(10);
    m_platform.savePath = outPath("preset.ild");
    m_platform.onPump = [&](int pump) {
        if (pump == 5)
            choose(f.Combo3, 4); // Square, chosen with the mouse while frame 5 is due
    };
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    ASSERT_TRUE(m_platform.failures.isEmpty());
    const auto file = readIlda(readFile(outPath("preset.ild")));
    ASSERT_TRUE(file.errors.empty()) << file.errors.front();
    ASSERT_EQ(file.frames.size(), 10u);
    for (int i = 1; i <= 10; ++i) {
        std::size_t expected = 633; // the start-up frame, until the preset
        if (i >= 5) {
            const auto args = orvanta::sequence::frameRule(f.state(), i);
            expected = std::size_t(
                orvanta::testing::withFrame(f.state(), args.amplitude, args.complexity, f.state().PointStep).PointCount);
        }
        EXPECT_EQ(file.frames[std::size_t(i - 1)].records.size(), expected) << "frame " << i;
    }
    EXPECT_EQ(f.state().PointStep, 10);
}

TEST_F(SequenceTest, CancelledDialogChangesNothing)
{
    auto& f = form();
    m_platform.savePath.reset();
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    EXPECT_EQ(m_platform.dialogs, 1);
    EXPECT_EQ(m_platform.pumps, 0);
    EXPECT_TRUE(m_platform.failures.isEmpty());
    EXPECT_EQ(locks(), std::vector<bool>(6, true));
    EXPECT_TRUE(filesIn(m_out.path()).isEmpty());
}

// Each failure keeps an older file as it was, leaves no stray file, unlocks and says why.
TEST_F(SequenceTest, FailedSavesLoseNothing)
{
    auto& f = form();
    setFrameCount(10);
    const QString older = outPath("older.ild");
    {
        std::ofstream o(older.toStdString(), std::ios::binary);
        o << "an older show";
    }
    ASSERT_TRUE(QDir(m_out.path()).mkdir(QStringLiteral("folder.ild")));

    struct Case {
        const char* name;
        QString path;
        std::function<void(int)> onPump;
    };
    const Case cases[] = {
        {"directory in the way", outPath("folder.ild"), nullptr},
        {"missing folder", outPath("gone/show.ild"), nullptr},
        {"read-only file system", QStringLiteral("/proc/orvanta-show.ild"), nullptr},
        {"window closed mid-save", older, [&](int pump) {
             if (pump == 4)
                 f.close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_platform.failures.clear();
        m_platform.savePath = c.path;
        m_platform.onPump = c.onPump;
        QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        ASSERT_EQ(m_platform.failures.size(), 1);
        EXPECT_TRUE(m_platform.failures[0].contains(c.path)) << m_platform.failures[0].toStdString();
        EXPECT_EQ(locks(), std::vector<bool>(6, true));
        EXPECT_EQ(readFile(older), (std::vector<std::uint8_t>{'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 's',
                                                               'h', 'o', 'w'}));
        EXPECT_EQ(filesIn(m_out.path()), (QStringList{"folder.ild", "older.ild"}));
    }
    // The close asked for during the save went ahead once the save was over.
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(QFileInfo::exists(m_settings.filePath(QStringLiteral("vortel.dat"))));
}

TEST_F(SequenceTest, ClosingDuringPlaybackEndsItAndCloses)
{
    auto& f = form();
    m_platform.onPump = [&](int pump) {
        if (pump == 7)
            f.close();
    };
    QTest::mouseClick(f.cmdPreview, Qt::LeftButton);
    EXPECT_EQ(m_platform.pumps, 7);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.state().Playing, 0);
    EXPECT_TRUE(QFileInfo::exists(m_settings.filePath(QStringLiteral("vortel.dat"))));
}

} // namespace
