// The parameter controls, the presets and About, driven through the window.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "envelope/envelope_model.h"
#include "envelope/presets.h"
#include "tests/window/fake_platform.h"
#include "document/document.h"
#include "document/playback.h"
#include "window/main_window.h"
#include "window/parameter_controls.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

namespace {

using orvanta::engine::Design;
using orvanta::testing::part;
using orvanta::window::MainWindow;
using orvanta::window::SurfaceWidget;

// Drives the parameter controls as a user would and checks three results: the document's design,
// the texts beside the controls and the frame on show. Redraws are counted as the difference in
// framesShown() around an action, so a test sees both a lost redraw and a doubled one. Expected
// frames are computed anew from the design, by frameXs or frameOf, and compared with what the
// document shows. The preset tests first spoil the design or use fresh windows, so that a setting
// left over from before shows up as a difference. The tests of the factor text and the About text
// need no window.
TEST(FactorText, UsesTheLocaleAndNoTrailingZeros)
{
    struct Case {
        double factor;
        const char* c;
        const char* german;
    };
    // The quotients are bar positions over 50, the relation the scroll bar test below checks too:
    // position 76 gives 76 / 50 = 1.52, written "1.52" in the C locale and "1,52" in German. Whole
    // factors carry neither separator nor zeros.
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
    // "Author: " is 8 characters long, so a longer line means that something follows the label.
    EXPECT_GT(lines[1].size(), 8);
    EXPECT_TRUE(lines[2].startsWith("email: "));
    EXPECT_TRUE(lines[2].contains('@'));
}

// The frame of the window's design for one amplitude and complexity.
std::vector<float> frameXs(const Design& design, float amplitude, float complexity, int step)
{
    // Works on a copy, so the step can be forced without touching the design passed in, which is
    // often the document's own.
    Design d = design;
    // The design holds the step in 8 bits, so only 0 to 255 comes through unchanged.
    d.pointStep = std::uint8_t(step);
    return orvanta::engine::frameOf(d, amplitude, complexity)->x;
}

// Fixture for tests that read numbers off the window. The default locale is C while a test runs,
// so that expected texts such as "0.02" hold on a machine with a decimal comma. It is set before
// the test body first asks for the window and goes back to the system's locale afterwards.
class ParameterTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    void choose(const char* list, int index)
    {
        auto& box = control<QComboBox>(list);
        // Setting the index from code does not send activated, which Qt keeps for a choice by the
        // user, so the signal is emitted by hand afterwards. By then the list already shows the
        // new index.
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    void press(const char* panel, QPoint client)
    {
        auto& p = control<SurfaceWidget>(panel);
        // The point counts from the corner of the contents, so a border around the panel does not
        // shift it.
        QTest::mouseClick(&p, Qt::LeftButton, {}, p.contentsRect().topLeft() + client);
    }
    int pointCount() { return window().document().frameOnShow()->pointCount(); }
};

TEST_F(ParameterTest, FrameCountButtonsShowTheCountOnlyWhenItChanges)
{
    auto& f = window();
    auto& fewer = control<QPushButton>("fewerFramesButton");
    auto& field = control<QLineEdit>("frameCountField");
    // The start is 100 frames and one click takes off 10.
    fewer.click();
    EXPECT_EQ(f.document().design().frameCount, 90);
    EXPECT_EQ(field.text(), "90");
    // Eight of these clicks go from 90 down to 10; the other twelve are refused at that lower end.
    for (int i = 0; i < 20; ++i)
        fewer.click();
    EXPECT_EQ(f.document().design().frameCount, 10);
    // A marker text: if a refused click rewrote the field, "10" would stand here instead.
    field.setText(QStringLiteral("typed"));
    fewer.click(); // refused: the text stays as it is
    EXPECT_EQ(field.text(), "typed");
    EXPECT_EQ(f.document().design().frameCount, 10);
    // Steps of 10 alone would only reach 10 + 400 * 10 = 4010, so the step has to grow on the way
    // to 32000. The accepted clicks also write over the marker text.
    for (int i = 0; i < 400; ++i)
        control<QPushButton>("moreFramesButton").click();
    EXPECT_EQ(f.document().design().frameCount, 32000);
    EXPECT_EQ(field.text(), "32000");
}

TEST_F(ParameterTest, ScrollBarsSetFactorLabelAndRedrawOnce)
{
    auto& f = window();
    struct Case {
        int value;
        double factor;
        const char* label;
    };
    // The factor is the bar's value over 50: -200 gives -4, 1 gives 0.02 and 500 gives 10. Each
    // value differs from the one before it, and the first from the starting 50, so each setting is
    // a real change.
    const Case cases[] = {{-200, -4.0, "-4"}, {1, 0.02, "0.02"}, {50, 1.0, "1"}, {500, 10.0, "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int before = f.document().framesShown();
        // Unlike a list's activated, a bar's valueChanged is also sent when code sets the value,
        // so this counts as an edit without further help.
        control<QScrollBar>("factor1ScrollBar").setValue(c.value);
        EXPECT_EQ(f.document().design().factor1(), c.factor);
        EXPECT_EQ(control<QLabel>("factor1Value").text(), c.label);
        EXPECT_EQ(f.document().framesShown(), before + 1);
        before = f.document().framesShown();
        control<QScrollBar>("factor2ScrollBar").setValue(c.value);
        EXPECT_EQ(f.document().design().factor2(), c.factor);
        EXPECT_EQ(control<QLabel>("factor2Value").text(), c.label);
        EXPECT_EQ(f.document().framesShown(), before + 1);
        // Setting a bar to the value it has runs nothing.
        control<QScrollBar>("factor2ScrollBar").setValue(c.value);
        // Qt sends no valueChanged for an unchanged value, so the count stays at the one redraw of
        // the first setting.
        EXPECT_EQ(f.document().framesShown(), before + 1);
    }
    // Both factors are 10 after the last case. The flat envelopes lie at row 52, which is read as
    // amplitude 52 and as complexity 52 / 2 = 26, and 15 is the starting point step.
    EXPECT_EQ(f.document().frameOnShow()->x, frameXs(f.document().design(), 52, 26, 15));
}

TEST_F(ParameterTest, SliderRedrawsOnUserActionOnly)
{
    auto& f = window();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    auto& slider = control<QSlider>("pointStepSlider");
    const int before = f.document().framesShown();
    // One single step of the slider, from 15 to 16.
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.value(), 16);
    EXPECT_EQ(f.document().design().pointStep, 16);
    EXPECT_EQ(f.document().framesShown(), before + 1);
    // A page is 5 steps, so 16 becomes 21.
    QTest::keyClick(&slider, Qt::Key_PageUp);
    EXPECT_EQ(f.document().design().pointStep, 21);
    EXPECT_EQ(f.document().frameOnShow()->x, frameXs(f.document().design(), 52, 26, 21));
    // A design shown by the program moves the slider without a report.
    const int shown = f.document().framesShown();
    f.undo();
    EXPECT_EQ(slider.value(), 16);
    // The two key presses made two undo steps; taking back the second leaves the index at 1. Had
    // the slider reported its move back to 16 as an edit, a new step would have been pushed and
    // the index would be 2 again.
    EXPECT_EQ(f.document().undoStack().index(), 1);
    EXPECT_EQ(f.document().framesShown(), shown + 1) << "the undone step's frame comes back, nothing more";
}

TEST_F(ParameterTest, ListsAndCheckBoxRedrawThePreviewAtOnce)
{
    auto& f = window();
    // Taken once for the whole test: the algorithm, the colour and the check box add one redraw
    // each, which makes the 3 checked below.
    const int before = f.document().framesShown();
    choose("algorithmList", 1);
    EXPECT_EQ(f.document().design().algorithm, orvanta::engine::Algorithm::Integer);
    EXPECT_EQ(pointCount(), 626) << "the Integer algorithm's frame";
    EXPECT_EQ(f.document().framesShown(), before + 1);
    choose("colorList", 6);
    EXPECT_EQ(f.document().design().color, orvanta::engine::ColorChoice::Mixed);
    // The expected colours come from a second computation, so Mixed has to give the same colours
    // each time for the same design.
    EXPECT_EQ(f.document().frameOnShow()->lineColor, orvanta::engine::frameOf(f.document().design(), 52.0f, 26.0f)->lineColor);
    auto& box = control<QCheckBox>("showPointsBox");
    // Flips whatever state the box starts in, so the test does not depend on the default.
    box.setChecked(!box.isChecked());
    EXPECT_EQ(f.document().design().showPoints, box.isChecked());
    EXPECT_EQ(f.document().frameOnShow()->dots, box.isChecked());
    EXPECT_EQ(f.document().framesShown(), before + 3);
    // A redraw from a factor gives the same frame.
    const auto shown = f.document().frameOnShow();
    // The bar already stands at 50, and setting 50 again would redraw nothing. Going by way of 49
    // forces two redraws and ends at the same factor of 1.
    control<QScrollBar>("factor1ScrollBar").setValue(49);
    control<QScrollBar>("factor1ScrollBar").setValue(50);
    EXPECT_EQ(f.document().frameOnShow()->x, shown->x);
    EXPECT_EQ(f.document().frameOnShow()->lineColor, shown->lineColor);
}

TEST_F(ParameterTest, TypedTextChangesNothing)
{
    auto& f = window();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const int before = f.document().framesShown();
    auto& presets = control<QComboBox>("presetList");
    // With everything selected, the typed word replaces the text in the field instead of being
    // added to it.
    presets.lineEdit()->selectAll();
    QTest::keyClicks(presets.lineEdit(), QStringLiteral("Star"));
    // Return in an editable combo box can insert the text as a new entry or choose a matching one.
    // The count of 6 rules out the first, the unchanged design the second.
    QTest::keyClick(presets.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(presets.count(), 6);
    EXPECT_EQ(f.document().design(), Design{});
    EXPECT_EQ(f.document().framesShown(), before);
    QTest::keyClicks(&control<QLineEdit>("frameCountField"), QStringLiteral("5"));
    EXPECT_EQ(f.document().design().frameCount, 100);
}

// The state expected once a preset is chosen. Rows are envelope breakpoints, the factors are the
// values after division by 50, and step is the point step the slider shows as well.
struct PresetCase {
    int index;
    int ampRow; // row of the first amplitude breakpoint
    int cmpRow;
    int lastAmp; // the last press values the preset's frame is redrawn from
    int lastCmp;
    double factor1;
    double factor2;
    int step;
};

// Joins the window helpers of ParameterTest with one PresetCase per run.
class PresetTest : public ParameterTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetTest, EndsInItsState)
{
    const auto& c = GetParam();
    auto& f = window();
    // Start from an edited design, so the reset shows.
    press("amplitudePanel", {200, 30});
    // Makes sure that the press really added a breakpoint; otherwise the later size of 2 would
    // prove nothing about the reset.
    ASSERT_EQ(f.document().design().amplitude.size(), 3u);
    control<QScrollBar>("factor1ScrollBar").setValue(20);
    choose("presetList", c.index);

    const Design& d = f.document().design();
    // Both sizes are fatal checks because the breakpoints are indexed right after them.
    ASSERT_EQ(d.amplitude.size(), 2u);
    ASSERT_EQ(d.complexity.size(), 2u);
    EXPECT_EQ(d.amplitude[0].row, c.ampRow);
    EXPECT_EQ(d.amplitude[1].row, 52);
    EXPECT_EQ(d.complexity[0].row, c.cmpRow);
    EXPECT_EQ(d.complexity[1].row, 52);
    EXPECT_EQ(d.factor1(), c.factor1);
    EXPECT_EQ(d.factor2(), c.factor2);
    EXPECT_EQ(d.pointStep, c.step);
    EXPECT_EQ(control<QSlider>("pointStepSlider").value(), c.step);
    EXPECT_EQ(control<QLabel>("amplitudeCount").text(), "2");
    EXPECT_EQ(control<QLabel>("complexityCount").text(), "2");
    EXPECT_EQ(control<QComboBox>("presetList").currentText(), control<QComboBox>("presetList").itemText(c.index));
    // Complexity is half the row. Dividing by 2.0 keeps the half: row 3 of preset 1 gives 1.5,
    // where whole-number division would give 1.
    EXPECT_EQ(f.document().frameOnShow()->x, frameXs(d, float(c.lastAmp), float(c.lastCmp / 2.0), c.step));
    EXPECT_EQ(f.document().frameOnShow()->y, orvanta::engine::frameOf(d, float(c.lastAmp), float(c.lastCmp / 2.0))->y);
}

// In preset 4, for example, the amplitude starts at row 90 and the complexity at row 98, both
// second breakpoints lie at 52, and the frame is computed from amplitude 14 and complexity 6 / 2 =
// 3 at step 10.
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
    const int n = int(orvanta::envelope::presets().size());
    orvanta::window::SaveFileOutputs files;
    // Each call builds a window of its own, so nothing carries over from one combination to the
    // next. The local choose and press take the window as an argument, since those of the fixture
    // act on its single window.
    auto fresh = [&] { return std::make_unique<MainWindow>(m_desktop, files, m_dir.filePath(QStringLiteral("none"))); };
    auto choose = [](MainWindow& f, int index) {
        auto& box = part<QComboBox>(f, "presetList");
        box.setCurrentIndex(index);
        emit box.activated(index);
    };
    auto press = [](MainWindow& f, const char* panel, QPoint client) {
        auto& p = part<SurfaceWidget>(f, panel);
        QTest::mouseClick(&p, Qt::LeftButton, {}, p.contentsRect().topLeft() + client);
    };
    for (int i = 0; i < n; ++i) {
        auto first = fresh();
        choose(*first, i);
        // A deep copy, so the reference picture shares no pixels with the widget's image.
        const QImage preview = part<SurfaceWidget>(*first, "preview").image().copy();
        const QString points = part<orvanta::window::ReadoutLabel>(*first, "pointCount").text();
        // The first frame of a sequence longer than 490 frames reads column 2.
        const auto sampled = orvanta::envelope::sampled(first->document().design());
        const auto at2 = orvanta::envelope::frameArgumentsAt(sampled, 2);
        const auto frame = orvanta::engine::frameOf(first->document().design(), at2.amplitude, at2.complexity);
        // Ties the reference itself to a computed frame; without this, the windows below could all
        // agree on a wrong one.
        EXPECT_EQ(points, QString::number(frame->pointCount())) << "preset " << i;
        EXPECT_EQ(first->document().frameOnShow()->x, frame->x) << "preset " << i;

        // -2 and -1 stand for presses on the panels, 0 and up for the preset chosen before, preset
        // i itself included. With six presets this makes 6 * (1 + 8) = 54 windows.
        for (int before = -2; before < n; ++before) {
            SCOPED_TRACE(::testing::Message() << "preset " << i << " after " << before);
            auto f = fresh();
            if (before == -2) {
                press(*f, "amplitudePanel", {2, 10});
            } else if (before == -1) {
                press(*f, "complexityPanel", {300, 95});
                press(*f, "amplitudePanel", {100, 80});
            } else {
                choose(*f, before);
            }
            choose(*f, i);
            EXPECT_EQ(part<orvanta::window::ReadoutLabel>(*f, "pointCount").text(), points);
            // Images are compared by content, so the drawing has to match as well as the point
            // count.
            EXPECT_TRUE(part<SurfaceWidget>(*f, "preview").image() == preview);
        }
    }
}

TEST_F(ParameterTest, DefaultWithBarsAt50RedrawsOnceAtStep15)
{
    auto& f = window();
    choose("presetList", 1); // Star: step 2, factors -1.5 and 1.52
    // Both bars now stand where the default preset wants them. Choosing it moves neither, so the
    // one redraw has to come from the preset and not from a bar's signal.
    control<QScrollBar>("factor1ScrollBar").setValue(50);
    control<QScrollBar>("factor2ScrollBar").setValue(50);
    const int before = f.document().framesShown();
    choose("presetList", 0);
    EXPECT_EQ(f.document().framesShown(), before + 1);
    EXPECT_EQ(f.document().design().pointStep, 15);
    // The flat envelopes' frame: complexity 26 at step 15, not the Star's 1.5.
    EXPECT_EQ(f.document().frameOnShow()->x, frameXs(f.document().design(), 52, 26.0f, 15));
    EXPECT_EQ(f.document().design().complexity, orvanta::engine::flatEnvelope());
}

TEST_F(ParameterTest, AboutShowsItsTextAndNothingElse)
{
    auto& f = window();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const int before = f.document().framesShown();
    QTest::mouseClick(&control<QLabel>("aboutLabel"), Qt::LeftButton);
    // Fatal, because the entry is read next. The fake desktop records the text instead of opening
    // a dialog, so the click returns at once.
    ASSERT_EQ(m_desktop.abouts.size(), 1);
    EXPECT_EQ(m_desktop.abouts[0], orvanta::window::aboutText());
    EXPECT_EQ(f.document().framesShown(), before);
    EXPECT_EQ(f.document().undoStack().count(), 0);
}

} // namespace
