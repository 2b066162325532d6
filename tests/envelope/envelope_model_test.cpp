/*
 * Checks how presses, resets and presets change the two envelopes, and how the breakpoints become
 * one sample per column. Each accepted press made through the fixture replaces its design, last
 * press and frame arguments, so the presses in a test build on each other. Rows count downwards,
 * and the expected values follow from 104 minus the row, which is halved for complexity in the
 * frame arguments. The last press stores a value per envelope and changes only the pressed one,
 * whereas the frame arguments take the other envelope from its current sample at the pressed
 * column.
 */
#include "envelope/envelope_model.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "envelope/presets.h"

namespace orvanta::envelope {
namespace {

namespace limits = engine::limits;

using Point = std::pair<int, int>;

// Pairs can be compared with literal lists, and GoogleTest prints them readably when a comparison
// fails.
std::vector<Point> points(const Breakpoints& b)
{
    std::vector<Point> r;
    for (const auto& p : b)
        r.emplace_back(p.column, p.row);
    return r;
}

// Keeps the order given and checks nothing, so tests can build envelopes that presses would not
// produce, such as ones with equal columns.
Breakpoints breakpointsOf(const std::vector<Point>& ps)
{
    Breakpoints b;
    for (const auto& [c, r] : ps)
        b.push_back({std::int16_t(c), std::int16_t(r)});
    return b;
}

// A new design after the envelopes' reset, and the presses made on it.
class EnvelopeTest : public ::testing::Test {
protected:
    // Presses like a user; true when the press landed.
    bool press(Envelope envelope, float x, float y)
    {
        // The qualifier is needed: inside the class, a plain press would find this member function
        // instead of the model's function.
        std::optional<Pressed> p = envelope::press(design, lastPress, envelope, x, y);
        if (!p)
            return false;
        // A refused press has returned by now, so it leaves all three members as they were.
        design = std::move(p->design);
        lastPress = p->lastPress;
        frame = p->frame;
        return true;
    }
    const Breakpoints& of(Envelope e) const
    {
        return e == Envelope::Amplitude ? design.design.amplitude : design.design.complexity;
    }

    SampledDesign design = resetEnvelopes(Design{}).design;
    LastPress lastPress = resetEnvelopes(Design{}).lastPress;
    // A reset does not fill this in, so compare it only after an accepted press.
    FrameArguments frame;
};

TEST_F(EnvelopeTest, ResetGivesTwoFlatBreakpointsSampledAndLastPressOfTheFlatEnvelopes)
{
    // Moves both envelopes and the last press away from flat first; otherwise a reset that did
    // nothing would pass.
    press(Envelope::Amplitude, 100, 10);
    press(Envelope::Complexity, 300, 90);
    press(Envelope::Complexity, 2, 101);
    ASSERT_NE(lastPress, (LastPress{52, 52}));
    design.design.pointStep = 7;

    const Reset reset = resetEnvelopes(design.design);

    const std::vector<Point> flat{{2, 52}, {492, 52}};
    EXPECT_EQ(points(reset.design.design.amplitude), flat);
    EXPECT_EQ(points(reset.design.design.complexity), flat);
    EXPECT_EQ(reset.design.design.pointStep, 7) << "the parameters stay";
    for (int c = 0; c <= limits::kMaxColumn; ++c) {
        // Columns outside the two end breakpoints sample as 0, not as the nearest end row.
        const float expected = (c >= 2 && c <= 492) ? 52.0f : 0.0f;
        ASSERT_EQ(reset.design.amplitude[std::size_t(c)], expected) << "column " << c;
        ASSERT_EQ(reset.design.complexity[std::size_t(c)], expected) << "column " << c;
    }
    EXPECT_EQ(reset.lastPress, (LastPress{52, 52})) << "a redraw shows the flat envelopes' frame";
    EXPECT_EQ(points(Design{}.amplitude), flat) << "a new design is flat";
}

TEST_F(EnvelopeTest, AmplitudePressBetweenBreakpointsAddsOne)
{
    ASSERT_TRUE(press(Envelope::Amplitude, 100, 10));

    EXPECT_EQ(points(of(Envelope::Amplitude)), (std::vector<Point>{{2, 52}, {100, 10}, {492, 52}}));
    EXPECT_EQ(design.amplitude[2], 52.0f);
    // From column 2 to 100 the row falls by 42 over 98 columns, so one column on it is 52 - 42/98,
    // about 51.57. The slope is worked out in double and rounded to float at the end, which the
    // exact comparison relies on.
    EXPECT_EQ(design.amplitude[3], float(52.0 - 42.0 / 98.0));
    EXPECT_EQ(design.amplitude[100], 10.0f);
    EXPECT_EQ(design.amplitude[101], float(10.0 + 42.0 / 392.0));
    EXPECT_EQ(design.amplitude[492], 52.0f);
    // Amplitude becomes 104 - 10 = 94, and complexity keeps the 52 from the reset. The frame
    // halves the complexity part: 52 / 2 = 26.
    EXPECT_EQ(lastPress, (LastPress{94, 52}));
    EXPECT_EQ(frame, (FrameArguments{94.0f, 26.0f}));
}

TEST_F(EnvelopeTest, SecondPressOnAColumnOnlyMovesItsBreakpoint)
{
    press(Envelope::Amplitude, 100, 10);
    press(Envelope::Amplitude, 100, 80);

    EXPECT_EQ(points(of(Envelope::Amplitude)), (std::vector<Point>{{2, 52}, {100, 80}, {492, 52}}));
    EXPECT_EQ(design.amplitude[100], 80.0f);
    EXPECT_EQ(lastPress.amplitude, 24);
    EXPECT_EQ(frame, (FrameArguments{24.0f, 26.0f}));
}

TEST_F(EnvelopeTest, PresetPressOnComplexityRampsTheEnvelope)
{
    press(Envelope::Complexity, 2, 101);

    EXPECT_EQ(points(of(Envelope::Complexity)), (std::vector<Point>{{2, 101}, {492, 52}}));
    EXPECT_EQ(design.complexity[2], 101.0f);
    // Column 247 lies halfway between 2 and 492, so its row is the mean of 101 and 52.
    EXPECT_EQ(design.complexity[247], 76.5f);
    EXPECT_EQ(design.complexity[492], 52.0f);
    EXPECT_EQ(design.complexity[493], 0.0f);
    // 104 - 101 = 3 for the pressed complexity, halved to 1.5 in the frame.
    EXPECT_EQ(lastPress, (LastPress{52, 3}));
    EXPECT_EQ(frame, (FrameArguments{52.0f, 1.5f}));
}

TEST_F(EnvelopeTest, EachPanelReadsTheOtherEnvelopesFreshSample)
{
    press(Envelope::Complexity, 2, 101); // complexity row at column 100: 101 - 98 * 0.1 = 91.2
    press(Envelope::Amplitude, 100, 10);
    // The expectation uses the float sample itself, not 91.2, because the frame must equal it
    // exactly; the separate check below allows for the rounding.
    EXPECT_EQ(frame, (FrameArguments{94.0f, float((104.0 - double(design.complexity[100])) / 2.0)}));
    EXPECT_NEAR(design.complexity[100], 91.2, 1e-5);

    press(Envelope::Complexity, 300, 40); // amplitude row at column 300: 10 + 200 * 42/392
    EXPECT_EQ(frame, (FrameArguments{104.0f - design.amplitude[300], 32.0f}));
    EXPECT_NEAR(design.amplitude[300], 10.0 + 200 * 42.0 / 392.0, 1e-5);
    // Amplitude is still 94 from its own press at column 100, although the frame above used the
    // sample at column 300, which gives about 72.6.
    EXPECT_EQ(lastPress, (LastPress{94, 64}));
}

TEST_F(EnvelopeTest, PressesAtTheEndColumnsMoveTheEndRows)
{
    for (Envelope e : {Envelope::Amplitude, Envelope::Complexity}) {
        SCOPED_TRACE(e == Envelope::Amplitude ? "amplitude" : "complexity");
        // Starts each envelope from flat, so the first round's presses cannot affect the second.
        design = resetEnvelopes(design.design).design;
        press(e, 2, 30);
        press(e, 492, 80);
        EXPECT_EQ(points(of(e)), (std::vector<Point>{{2, 30}, {492, 80}}));
        const Samples& samples = e == Envelope::Amplitude ? design.amplitude : design.complexity;
        EXPECT_EQ(samples[2], 30.0f);
        EXPECT_EQ(samples[247], 55.0f);
        // The samples are built by adding the slope column after column, so the last one may miss
        // 80 by a rounding error and is compared with a tolerance.
        EXPECT_NEAR(samples[492], 80.0f, 1e-4);
    }
}

TEST_F(EnvelopeTest, PressOutsideTheEnvelopeIsRefused)
{
    press(Envelope::Amplitude, 100, 10);
    press(Envelope::Complexity, 200, 20);
    for (Envelope e : {Envelope::Amplitude, Envelope::Complexity}) {
        // 1.4 rounds to column 1 and 492.6 to column 493, each one step outside the ends. 1e9 is
        // far beyond what a 16-bit column can hold.
        for (float x : {0.0f, 1.0f, 493.0f, 494.0f, 1.4f, 492.6f, -5.0f, 1e9f}) {
            SCOPED_TRACE(x);
            EXPECT_FALSE(envelope::press(design, lastPress, e, x, 30));
        }
    }
}

TEST_F(EnvelopeTest, FractionalPressIsTakenAtTheNearestColumn)
{
    press(Envelope::Amplitude, 100, 10);
    // 99.6 and 100.4 both round to column 100, so they move the existing breakpoint instead of
    // adding neighbours.
    press(Envelope::Amplitude, 99.6f, 20);
    press(Envelope::Amplitude, 100.4f, 30);
    EXPECT_EQ(points(of(Envelope::Amplitude)), (std::vector<Point>{{2, 52}, {100, 30}, {492, 52}}));

    press(Envelope::Amplitude, 150.5f, 40.5f); // both halves go to the even neighbour
    press(Envelope::Amplitude, 1.6f, 60);      // within the first column once rounded
    EXPECT_EQ(points(of(Envelope::Amplitude)), (std::vector<Point>{{2, 60}, {100, 30}, {150, 40}, {492, 52}}));
    EXPECT_EQ(lastPress.amplitude, 44);
    EXPECT_EQ(frame, (FrameArguments{44.0f, 26.0f}));
}

TEST_F(EnvelopeTest, PressRowsBeyondThePanelAreTakenAtItsEdge)
{
    // Row 150 is cut to 102, which leaves 104 - 102 = 2 as the last press. At the other edge -400
    // becomes 0, giving 104, or 52 once halved.
    press(Envelope::Amplitude, 100, 150);
    EXPECT_EQ(points(of(Envelope::Amplitude)), (std::vector<Point>{{2, 52}, {100, 102}, {492, 52}}));
    EXPECT_EQ(lastPress.amplitude, 2);
    EXPECT_EQ(frame, (FrameArguments{2.0f, 26.0f}));

    press(Envelope::Complexity, 200, -400);
    EXPECT_EQ(points(of(Envelope::Complexity)), (std::vector<Point>{{2, 52}, {200, 0}, {492, 52}}));
    EXPECT_EQ(lastPress.complexity, 104);
    EXPECT_EQ(frame, (FrameArguments{104.0f - design.amplitude[200], 52.0f}));

    // NaN compares false with every number, so a simple range check could let it through; it must
    // end up as row 0. The new breakpoint is at index 2, after columns 2 and 200.
    press(Envelope::Complexity, 300, std::nanf(""));
    EXPECT_EQ(points(of(Envelope::Complexity))[2], (Point{300, 0}));
}

TEST_F(EnvelopeTest, InsertsKeepColumnOrderWhateverThePressOrder)
{
    // Columns 3 and 491 test inserts directly beside the end breakpoints, which must stay first
    // and last.
    const std::vector<Point> presses{{300, 30}, {100, 10}, {400, 40}, {3, 3}, {200, 20}, {491, 91}};
    for (const auto& [x, y] : presses)
        ASSERT_TRUE(press(Envelope::Complexity, float(x), float(y)));
    EXPECT_EQ(points(of(Envelope::Complexity)),
              (std::vector<Point>{{2, 52}, {3, 3}, {100, 10}, {200, 20}, {300, 30}, {400, 40}, {491, 91}, {492, 52}}));
    EXPECT_EQ(design.complexity[491], 91.0f);
    EXPECT_EQ(points(of(Envelope::Amplitude)), (std::vector<Point>{{2, 52}, {492, 52}}));
}

TEST_F(EnvelopeTest, InsertKeepsEqualColumnsInTheirOrder)
{
    // Presses never make equal columns; should a design hold them, an insert must not reorder them.
    Design d;
    d.amplitude = breakpointsOf({{2, 52}, {200, 10}, {200, 20}, {200, 30}, {300, 40}, {492, 52}});
    // The breakpoints were set directly and not by a press, so the samples have to be computed
    // from them here.
    design = sampled(d);
    press(Envelope::Amplitude, 100, 5);
    EXPECT_EQ(points(of(Envelope::Amplitude)),
              (std::vector<Point>{{2, 52}, {100, 5}, {200, 10}, {200, 20}, {200, 30}, {300, 40}, {492, 52}}));
}

TEST_F(EnvelopeTest, FullEnvelopeRefusesAnotherBreakpointButStillMoves)
{
    std::vector<Point> full;
    // Fills the envelope to its limit with column 2 throughout and 492 at the end; index 1 then
    // gets column 3, the one distinct column to press. The columns are therefore not in order,
    // which does not matter here, since the test is about the count.
    for (int i = 1; i <= limits::kMaxBreakpoints; ++i)
        full.emplace_back(i < limits::kMaxBreakpoints ? 2 : 492, 52);
    full[1] = {3, 52};
    Design d;
    d.amplitude = breakpointsOf(full);
    design = sampled(d);
    // No breakpoint has column 100, so this press would need an insert; the one at column 3 only
    // changes a row and is accepted.
    EXPECT_FALSE(press(Envelope::Amplitude, 100, 10));
    EXPECT_TRUE(press(Envelope::Amplitude, 3, 10));
    EXPECT_EQ(of(Envelope::Amplitude)[1].row, 10);
    EXPECT_EQ(of(Envelope::Amplitude).size(), std::size_t(limits::kMaxBreakpoints));
}

TEST_F(EnvelopeTest, PointerCrossOnlyOnBreakpointColumns)
{
    press(Envelope::Amplitude, 100, 10);
    // The position is compared without rounding: 99.5 does not count, although a press there would
    // be taken at column 100.
    for (auto [x, expected] : {std::pair{2.0f, true}, {100.0f, true}, {492.0f, true}, {101.0f, false},
                               {99.5f, false}, {0.0f, false}})
        EXPECT_EQ(onBreakpointColumn(of(Envelope::Amplitude), x), expected) << x;
}

TEST(Sampling, AmplitudeIsClampedToTheByteRangeAndComplexityIsNot)
{
    const Breakpoints bps = breakpointsOf({{2, -10}, {12, 0}, {14, 255}, {16, 256}, {18, 300}});
    const Samples amplitude = sampleEnvelope(bps, Envelope::Amplitude);
    const Samples complexity = sampleEnvelope(bps, Envelope::Complexity);

    struct Case {
        int column;
        float amplitude;
        float complexity;
    };
    // Columns 1 and 19 lie outside the breakpoints and give 0. Column 13 is halfway from 0 to 255,
    // so 127.5. In the amplitude 255.5 stays while 256 becomes 255, so the clamp is not a plain
    // minimum with 255.
    const Case cases[] = {
        {1, 0, 0}, {2, 0, -10}, {7, 0, -5}, {11, 0, -1}, {12, 0, 0},
        {13, 127.5f, 127.5f}, {14, 255, 255}, {15, 255.5f, 255.5f}, {16, 255, 256},
        {17, 255, 278}, {18, 255, 300}, {19, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(amplitude[std::size_t(c.column)], c.amplitude);
        EXPECT_EQ(complexity[std::size_t(c.column)], c.complexity);
    }
}

TEST(Sampling, FlatRowZeroAndASteepLastStep)
{
    // The last segment is a single column wide, so one step of -102 must bring the row from 102 to
    // exactly 0.
    const Samples s = sampleEnvelope(breakpointsOf({{2, 0}, {300, 0}, {491, 102}, {492, 0}}), Envelope::Amplitude);
    for (int c = 2; c <= 300; ++c)
        ASSERT_EQ(s[std::size_t(c)], 0.0f) << "column " << c;
    EXPECT_EQ(s[491], 102.0f);
    EXPECT_EQ(s[492], 0.0f);
}

TEST(Sampling, LastColumnKeepsTheRoundingOfTheRepeatedAdditions)
{
    // 7 - 98 * (7 / 98) is 0, but 98 additions of -7/98 to 7 leave about 6.1e-15, and 99
    // additions of -7/99 about -4.2e-15: the samples carry these, the amplitude clamp aside.
    EXPECT_EQ(sampleEnvelope(breakpointsOf({{2, 7}, {100, 0}}), Envelope::Amplitude)[100], float(6.106226635438361e-15));
    EXPECT_EQ(sampleEnvelope(breakpointsOf({{2, 7}, {101, 0}}), Envelope::Complexity)[101], float(-4.191091917959966e-15));
    // The tiny remainder is negative here, so the amplitude clamp turns it into exactly 0, while
    // the positive one of the 98-column case survives.
    EXPECT_EQ(sampleEnvelope(breakpointsOf({{2, 7}, {101, 0}}), Envelope::Amplitude)[101], 0.0f);
}

TEST(LastPressAt, StandsForTheEnvelopesAtTheColumn)
{
    Design d;
    d.amplitude = breakpointsOf({{2, 10}, {492, 52}});
    d.complexity = breakpointsOf({{2, 101}, {492, 52}});
    const SampledDesign s = sampled(d);
    // 104 - 10 = 94 and 104 - 101 = 3; both ways of getting the frame arguments must then agree on
    // 94 and 1.5.
    EXPECT_EQ(lastPressAt(s, 2), (LastPress{94, 3}));
    EXPECT_EQ(redrawArguments(lastPressAt(s, 2)), (FrameArguments{94.0f, 1.5f}));
    EXPECT_EQ(frameArgumentsAt(s, 2), (FrameArguments{94.0f, 1.5f}));
    EXPECT_THROW(frameArgumentsAt(s, 501), std::out_of_range);
}

TEST(Presets, PressTheFirstColumnAndSetFactorsAndStepKeepingTheRest)
{
    // The extra breakpoint must vanish when a preset is applied, while the colour, algorithm,
    // frame count and point display set here must come through unchanged.
    Design start;
    start.amplitude = breakpointsOf({{2, 52}, {100, 10}, {492, 52}});
    start.color = engine::ColorChoice::Mixed;
    start.algorithm = engine::Algorithm::Integer;
    start.frameCount = 400;
    start.showPoints = true;

    const auto& list = presets();
    // The presets are picked by index, so reordering the list breaks this test; the name check
    // makes that plain for index 1.
    ASSERT_EQ(list[1].name, "Star");
    const Reset star = applyPreset(start, list[1]);
    EXPECT_EQ(points(star.design.design.amplitude), (std::vector<Point>{{2, 52}, {492, 52}}));
    EXPECT_EQ(points(star.design.design.complexity), (std::vector<Point>{{2, 101}, {492, 52}}));
    EXPECT_EQ(star.design.design.factor1Scroll, -75);
    EXPECT_EQ(star.design.design.factor2Scroll, 76);
    EXPECT_EQ(star.design.design.pointStep, 2);
    EXPECT_EQ(star.design.design.color, engine::ColorChoice::Mixed);
    EXPECT_EQ(star.design.design.algorithm, engine::Algorithm::Integer);
    EXPECT_EQ(star.design.design.frameCount, 400);
    EXPECT_TRUE(star.design.design.showPoints);
    EXPECT_EQ(star.lastPress, (LastPress{52, 3}));

    // Starts again from the same design, so nothing of the previous preset carries over. The last
    // press is 104 - 90 = 14 and 104 - 98 = 6.
    const Reset square = applyPreset(start, list[4]);
    EXPECT_EQ(points(square.design.design.amplitude), (std::vector<Point>{{2, 90}, {492, 52}}));
    EXPECT_EQ(points(square.design.design.complexity), (std::vector<Point>{{2, 98}, {492, 52}}));
    EXPECT_EQ(square.lastPress, (LastPress{14, 6}));

    // The first preset leaves both envelopes flat, so each last press value is 104 - 52 = 52.
    const Reset byDefault = applyPreset(start, list[0]);
    EXPECT_EQ(byDefault.design.design.amplitude, engine::flatEnvelope());
    EXPECT_EQ(byDefault.lastPress, (LastPress{52, 52}));
}

} // namespace
} // namespace orvanta::envelope
