// The parameter controls, the presets and About, driven through the window.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/fakes.h"
#include "tests/window/fake_platform.h"
#include "window/parameters.h"
#include "window/vortel_form.h"

using orvanta::testing::FakePlatform;
using orvanta::window::VortelForm;

namespace {

TEST(FrameCount, WalksThroughTheReachableCounts)
{
    struct Step {
        float from;
        int index;
        std::optional<float> to;
    };
    const Step steps[] = {
        {100, 0, 200}, {100, 1, 90}, {90, 0, 100}, {200, 1, 100}, {10, 1, std::nullopt}, {20, 1, 10},
        {31900, 0, 32000}, {32000, 0, std::nullopt}, {10, 0, 20}, {32000, 1, 31900}, {100, 7, 90},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.from << " index " << s.index);
        EXPECT_EQ(orvanta::window::frameCountAfter(s.from, s.index), s.to);
    }
}

TEST(FactorText, UsesTheLocaleAndNoTrailingZeros)
{
    struct Case {
        double factor;
        const char* c;
        const char* german;
    };
    const Case cases[] = {{1.0, "1", "1"},        {76 / 50.0, "1.52", "1,52"}, {-75 / 50.0, "-1.5", "-1,5"},
                          {1 / 50.0, "0.02", "0,02"}, {-4.0, "-4", "-4"},      {10.0, "10", "10"},
                          {0.0, "0", "0"},          {51 / 50.0, "1.02", "1,02"}};
    for (const auto& c : cases) {
        EXPECT_EQ(orvanta::window::factorText(c.factor, QLocale::c()), c.c);
        EXPECT_EQ(orvanta::window::factorText(c.factor, QLocale(QLocale::German)), c.german);
    }
}

TEST(About, NamesProgramAuthorAndContact)
{
    const QStringList lines = orvanta::window::aboutText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Orvanta");
    EXPECT_TRUE(lines[1].startsWith("Author: "));
    EXPECT_GT(lines[1].size(), 8);
    EXPECT_TRUE(lines[2].startsWith("email: "));
    EXPECT_TRUE(lines[2].contains('@'));
}

class ParameterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        m_form = std::make_unique<VortelForm>(m_platform, m_dir.filePath(QStringLiteral("vortel.dat")));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    VortelForm& form() { return *m_form; }

    // What a redraw of the current frame would give, computed on a copy of the state.
    orvanta::engine::PatternState expectedFrame(float amplitude, float complexity, int step)
    {
        return orvanta::testing::withFrame(form().state(), amplitude, complexity, std::uint8_t(step));
    }

    QTemporaryDir m_dir;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
};

TEST_F(ParameterTest, FrameCountButtonsShowTheCountOnlyWhenItChanges)
{
    auto& f = form();
    f.Command1[1]->click();
    EXPECT_EQ(f.state().FrameCount, 90.0f);
    EXPECT_EQ(f.Text1->text(), "90");
    for (int i = 0; i < 20; ++i)
        f.Command1[1]->click();
    EXPECT_EQ(f.state().FrameCount, 10.0f);
    f.Text1->setText(QStringLiteral("typed"));
    f.Command1[1]->click(); // refused: the text stays as it is
    EXPECT_EQ(f.Text1->text(), "typed");
    EXPECT_EQ(f.state().FrameCount, 10.0f);
    for (int i = 0; i < 400; ++i)
        f.Command1[0]->click();
    EXPECT_EQ(f.state().FrameCount, 32000.0f);
    EXPECT_EQ(f.Text1->text(), "32000");
}

TEST_F(ParameterTest, ScrollBarsSetFactorLabelAndRedrawOnce)
{
    auto& f = form();
    struct Case {
        int value;
        double factor;
        const char* label;
    };
    const Case cases[] = {{-200, -4.0, "-4"}, {1, 0.02, "0.02"}, {50, 1.0, "1"}, {500, 10.0, "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int before = f.framesShown();
        f.HScroll1->setValue(c.value);
        EXPECT_EQ(f.state().Factor1, c.factor);
        EXPECT_EQ(f.Label17->text(), c.label);
        EXPECT_EQ(f.framesShown(), before + 1);
        before = f.framesShown();
        f.HScroll2->setValue(c.value);
        EXPECT_EQ(f.state().Factor2, c.factor);
        EXPECT_EQ(f.Label18->text(), c.label);
        EXPECT_EQ(f.framesShown(), before + 1);
        // Setting a bar to the value it has runs nothing.
        f.HScroll2->setValue(c.value);
        EXPECT_EQ(f.framesShown(), before + 1);
    }
    const auto expected = expectedFrame(52, 26, 15);
    EXPECT_EQ(f.state().PointCount, expected.PointCount);
    EXPECT_EQ(f.state().PointX, expected.PointX);
}

TEST_F(ParameterTest, SliderRedrawsOnUserActionOnly)
{
    auto& f = form();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    int before = f.framesShown();
    QTest::keyClick(f.Slider1, Qt::Key_Right);
    EXPECT_EQ(f.Slider1->value(), 16);
    EXPECT_EQ(f.state().PointStep, 16);
    EXPECT_EQ(f.framesShown(), before + 1);
    QTest::keyClick(f.Slider1, Qt::Key_PageUp);
    EXPECT_EQ(f.state().PointStep, 21);
    EXPECT_EQ(f.state().PointCount, expectedFrame(52, 26, 21).PointCount);
}

TEST_F(ParameterTest, ListsAndCheckBoxSetTheirFieldsWithoutRedraw)
{
    auto& f = form();
    const int before = f.framesShown();
    f.Combo1->setCurrentIndex(1);
    emit f.Combo1->activated(1);
    EXPECT_EQ(f.state().AlgMode, 1);
    f.Combo2->setCurrentIndex(6);
    emit f.Combo2->activated(6);
    EXPECT_EQ(f.state().ColorSel, 6);
    f.Check1->setChecked(!f.Check1->isChecked());
    EXPECT_EQ(f.state().ShowPoints, f.Check1->isChecked() ? -1 : 0);
    EXPECT_EQ(f.framesShown(), before);
    // The next redraw uses them: Integer algorithm, 626 points.
    f.HScroll1->setValue(49);
    f.HScroll1->setValue(50);
    EXPECT_EQ(f.state().PointCount, 626);
}

TEST_F(ParameterTest, TypedTextChangesNothing)
{
    auto& f = form();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const int before = f.framesShown();
    f.Combo3->lineEdit()->selectAll();
    QTest::keyClicks(f.Combo3->lineEdit(), QStringLiteral("Star"));
    QTest::keyClick(f.Combo3->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f.Combo3->count(), 6);
    EXPECT_EQ(f.state().CmpY[1], 52);
    EXPECT_EQ(f.framesShown(), before);
    QTest::keyClicks(f.Text1, QStringLiteral("5"));
    EXPECT_EQ(f.state().FrameCount, 100.0f);
}

struct PresetCase {
    int index;
    int ampRow; // row of the first amplitude breakpoint
    int cmpRow;
    int lastAmp;
    int lastCmp;
    double factor1;
    double factor2;
    int step;
};

class PresetTest : public ParameterTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetTest, EndsInItsState)
{
    const auto& c = GetParam();
    auto& f = form();
    // Start from an edited state, so the reset shows.
    emit f.picAmplitude->mouseDown(1, 0, 200, 30);
    ASSERT_EQ(f.state().AmpCount, 3);
    f.HScroll1->setValue(20);
    f.Combo3->setCurrentIndex(c.index);
    emit f.Combo3->activated(c.index);

    const auto& s = f.state();
    EXPECT_EQ(s.AmpCount, 2);
    EXPECT_EQ(s.CmpCount, 2);
    EXPECT_EQ(s.AmpY[1], c.ampRow);
    EXPECT_EQ(s.AmpY[2], 52);
    EXPECT_EQ(s.CmpY[1], c.cmpRow);
    EXPECT_EQ(s.CmpY[2], 52);
    EXPECT_EQ(s.LastAmp, c.lastAmp);
    EXPECT_EQ(s.LastCmp, c.lastCmp);
    EXPECT_EQ(s.Factor1, c.factor1);
    EXPECT_EQ(s.Factor2, c.factor2);
    EXPECT_EQ(s.PointStep, c.step);
    EXPECT_EQ(f.Slider1->value(), c.step);
    EXPECT_EQ(f.Label3->text(), "2");
    EXPECT_EQ(f.Label4->text(), "2");
    EXPECT_EQ(s.AmpSamples[2], float(c.ampRow));
    EXPECT_EQ(s.CmpSamples[2], float(c.cmpRow));
    const auto expected = expectedFrame(float(c.lastAmp), float(c.lastCmp / 2.0), c.step);
    EXPECT_EQ(s.PointCount, expected.PointCount);
    EXPECT_EQ(s.PointX, expected.PointX);
    EXPECT_EQ(s.PointY, expected.PointY);
}

INSTANTIATE_TEST_SUITE_P(All, PresetTest,
                         ::testing::Values(PresetCase{0, 52, 52, 52, 52, 1.0, 1.0, 15},
                                           PresetCase{1, 52, 101, 52, 3, -1.5, 1.52, 2},
                                           PresetCase{2, 52, 99, 52, 5, 0.0, 1.0, 5},
                                           PresetCase{3, 52, 99, 52, 5, 1.0, 0.0, 5},
                                           PresetCase{4, 90, 98, 14, 6, 1.0, -1.04, 10},
                                           PresetCase{5, 39, 39, 65, 65, 1.02, 0.96, 15}));

// A preset shows the first frame of its envelopes, whatever was chosen or pressed before it.
TEST_F(ParameterTest, EveryPresetShowsTheSameFrameWhateverCameBefore)
{
    const int n = int(orvanta::window::presets().size());
    auto fresh = [this] { return std::make_unique<VortelForm>(m_platform, m_dir.filePath(QStringLiteral("none"))); };
    auto choose = [](VortelForm& f, int index) {
        f.Combo3->setCurrentIndex(index);
        emit f.Combo3->activated(index);
    };
    for (int i = 0; i < n; ++i) {
        auto first = fresh();
        choose(*first, i);
        const QImage preview = first->picPreview->image().copy();
        const QString points = first->Label9->text();
        // The first frame of a sequence longer than 490 frames reads column 2.
        auto& s = first->state();
        const auto frame = orvanta::testing::withFrame(s, float(104.0 - s.AmpSamples[2]),
                                                       float((104.0 - s.CmpSamples[2]) / 2.0), s.PointStep);
        EXPECT_EQ(points, QString::number(frame.PointCount)) << "preset " << i;
        EXPECT_EQ(s.PointX, frame.PointX) << "preset " << i;

        for (int before = -2; before < n; ++before) {
            SCOPED_TRACE(::testing::Message() << "preset " << i << " after " << before);
            auto f = fresh();
            if (before == -2) {
                emit f->picAmplitude->mouseDown(1, 0, 2, 10);
            } else if (before == -1) {
                emit f->picComplex->mouseDown(1, 0, 300, 95);
                emit f->picAmplitude->mouseDown(1, 0, 100, 80);
            } else {
                choose(*f, before);
            }
            choose(*f, i);
            EXPECT_EQ(f->Label9->text(), points);
            EXPECT_TRUE(f->picPreview->image() == preview);
        }
    }
}

TEST_F(ParameterTest, DefaultWithBarsAt50RedrawsOnceAtStep15)
{
    auto& f = form();
    f.Combo3->setCurrentIndex(1);
    emit f.Combo3->activated(1); // Star: step 2, factors -1.5 and 1.52
    f.HScroll1->setValue(50);
    f.HScroll2->setValue(50);
    const int before = f.framesShown();
    emit f.Combo3->activated(0);
    EXPECT_EQ(f.framesShown(), before + 1);
    EXPECT_EQ(f.state().PointStep, 15);
    // The flat envelopes' frame: complexity 26 at step 15, not the Star's 1.5.
    EXPECT_EQ(f.state().PointCount, expectedFrame(52, 26.0f, 15).PointCount);
    EXPECT_EQ(f.state().CmpSamples[2], 52.0f);
}

TEST_F(ParameterTest, HiddenResetButtons)
{
    auto& f = form();
    f.HScroll1->setValue(10);
    f.HScroll2->setValue(-10);
    f.Command2Click();
    EXPECT_EQ(f.state().Factor1, 1.0);
    EXPECT_EQ(f.state().Factor2, 1.0);
    emit f.Combo3->activated(4);
    const int before = f.framesShown();
    f.cmdResetClick();
    EXPECT_EQ(f.state().CmpY[1], 52);
    EXPECT_EQ(f.state().CmpSamples[2], 52.0f);
    EXPECT_EQ(f.framesShown(), before);
}

TEST_F(ParameterTest, AboutShowsItsTextAndNothingElse)
{
    auto& f = form();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const int before = f.framesShown();
    QTest::mouseClick(f.Label19, Qt::LeftButton);
    ASSERT_EQ(m_platform.abouts.size(), 1);
    EXPECT_EQ(m_platform.abouts[0], orvanta::window::aboutText());
    EXPECT_EQ(f.framesShown(), before);
}

} // namespace
