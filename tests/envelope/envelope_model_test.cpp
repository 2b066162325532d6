#include "envelope/envelope_model.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/captions.h"
#include "engine/frame_curve.h"
#include "engine/pattern_state.h"
#include "tests/support/fakes.h"

namespace orvanta::envelope {
namespace {

using engine::Caption;
using testing::FakeForm;
using testing::SurfaceOp;

enum class Panel { Amplitude, Complexity };

using Breakpoint = std::pair<int, int>;

std::vector<Breakpoint> breakpoints(const PatternState& s, Panel panel)
{
    std::vector<Breakpoint> r;
    const bool amp = panel == Panel::Amplitude;
    const int n = amp ? s.AmpCount : s.CmpCount;
    for (int i = 1; i <= n; ++i)
        r.emplace_back(amp ? s.AmpX[i] : s.CmpX[i], amp ? s.AmpY[i] : s.CmpY[i]);
    return r;
}

void setEnvelope(PatternState& s, Panel panel, const std::vector<Breakpoint>& bps)
{
    const bool amp = panel == Panel::Amplitude;
    (amp ? s.AmpCount : s.CmpCount) = std::int16_t(bps.size());
    for (std::size_t i = 0; i < bps.size(); ++i) {
        (amp ? s.AmpX : s.CmpX)[i + 1] = std::int16_t(bps[i].first);
        (amp ? s.AmpY : s.CmpY)[i + 1] = std::int16_t(bps[i].second);
    }
}

// A state after start-up's envelope reset, with fresh recorders for whatever follows.
class EnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDefaults(*state, form->view);
        form = std::make_unique<FakeForm>();
    }

    void press(Panel panel, float x, float y)
    {
        if (panel == Panel::Amplitude)
            picAmplitudeMouseDown(*state, form->view, 1, 0, x, y);
        else
            picComplexMouseDown(*state, form->view, 1, 0, x, y);
    }

    // The frame left in the state must be the one ClickVortelDraw computes for these arguments.
    void expectFrame(float amplitude, float complexity) const
    {
        auto direct = std::make_unique<PatternState>(*state);
        direct->PointCount = 0;
        direct->PointX.fill(0);
        direct->PointY.fill(0);
        FakeForm other;
        engine::ClickVortelDraw(*direct, other.preview, other.captions, amplitude, complexity, state->PointStep);
        ASSERT_GT(direct->PointCount, 0);
        EXPECT_EQ(state->PointCount, direct->PointCount);
        const auto n = std::size_t(direct->PointCount) + 1;
        EXPECT_TRUE(std::equal(direct->PointX.begin(), direct->PointX.begin() + n, state->PointX.begin()));
        EXPECT_TRUE(std::equal(direct->PointY.begin(), direct->PointY.begin() + n, state->PointY.begin()));
        EXPECT_EQ(form->captions.text(Caption::Label9), std::to_string(direct->PointCount));
        EXPECT_FALSE(form->preview.opsOf(SurfaceOp::LineWithColor).empty());
    }

    std::unique_ptr<PatternState> state = std::make_unique<PatternState>();
    std::unique_ptr<FakeForm> form = std::make_unique<FakeForm>();
};

TEST_F(EnvelopeTest, ResetGivesTwoFlatBreakpointsSampledAndCounted)
{
    // Start from an edited state with stale samples and labels.
    press(Panel::Amplitude, 100, 10);
    press(Panel::Complexity, 300, 90);
    press(Panel::Complexity, 2, 101);
    const std::uint8_t lastAmp = state->LastAmp;
    const std::uint8_t lastCmp = state->LastCmp;
    form = std::make_unique<FakeForm>();

    ResetDefaults(*state, form->view);

    const std::vector<Breakpoint> flat{{2, 52}, {492, 52}};
    EXPECT_EQ(breakpoints(*state, Panel::Amplitude), flat);
    EXPECT_EQ(breakpoints(*state, Panel::Complexity), flat);
    EXPECT_EQ(state->AmpX[3], 492) << "entries above the count are left as they were";
    EXPECT_EQ(state->CmpX[3], 492);
    for (int c = 0; c <= engine::kMaxColumn; ++c) {
        const float expected = (c >= 2 && c <= 492) ? 52.0f : 0.0f;
        ASSERT_EQ(state->AmpSamples[c], expected) << "column " << c;
        ASSERT_EQ(state->CmpSamples[c], expected) << "column " << c;
    }
    EXPECT_EQ(form->captions.text(Caption::Label3), "2");
    EXPECT_EQ(form->captions.text(Caption::Label4), "2");
    EXPECT_NE(lastAmp, 52);
    EXPECT_NE(lastCmp, 52);
    EXPECT_EQ(state->LastAmp, 52) << "a redraw shows the flat envelopes' frame";
    EXPECT_EQ(state->LastCmp, 52);
    EXPECT_EQ(form->amplitude.opsOf(SurfaceOp::Clear).size(), 1u);
    EXPECT_EQ(form->complex.opsOf(SurfaceOp::Clear).size(), 1u);
    EXPECT_TRUE(form->preview.ops.empty()) << "a reset draws no frame";
    EXPECT_EQ(form->captions.count(Caption::Label9), 0);
}

TEST_F(EnvelopeTest, ResetTakesTheEndsFromEachPanelsClientSize)
{
    testing::RecordingSurface amplitude{300, 105}; // 105 / 2 = 52.5 goes to the even 52
    testing::RecordingSurface complex{201, 61};
    FakeForm base;
    engine::FormView view{base.preview, amplitude, complex, base.captions};
    ResetDefaults(*state, view);
    EXPECT_EQ(breakpoints(*state, Panel::Amplitude), (std::vector<Breakpoint>{{2, 52}, {297, 52}}));
    EXPECT_EQ(breakpoints(*state, Panel::Complexity), (std::vector<Breakpoint>{{2, 30}, {198, 30}}));
}

TEST_F(EnvelopeTest, AmplitudePressBetweenBreakpointsAddsOne)
{
    press(Panel::Amplitude, 100, 10);

    EXPECT_EQ(state->AmpCount, 3);
    EXPECT_EQ(breakpoints(*state, Panel::Amplitude), (std::vector<Breakpoint>{{2, 52}, {100, 10}, {492, 52}}));
    EXPECT_EQ(form->captions.text(Caption::Label3), "3");
    EXPECT_EQ(form->captions.count(Caption::Label4), 0);
    EXPECT_EQ(state->AmpSamples[2], 52.0f);
    EXPECT_EQ(state->AmpSamples[3], float(52.0 - 42.0 / 98.0));
    EXPECT_EQ(state->AmpSamples[100], 10.0f);
    EXPECT_EQ(state->AmpSamples[101], float(10.0 + 42.0 / 392.0));
    EXPECT_EQ(state->AmpSamples[492], 52.0f);
    EXPECT_EQ(state->LastAmp, 94);
    EXPECT_EQ(state->LastCmp, 52);

    EXPECT_EQ(form->amplitude.opsOf(SurfaceOp::Clear).size(), 1u);
    EXPECT_TRUE(form->complex.ops.empty());
    expectFrame(94.0f, 26.0f);
}

TEST_F(EnvelopeTest, SecondPressOnAColumnOnlyMovesItsBreakpoint)
{
    press(Panel::Amplitude, 100, 10);
    press(Panel::Amplitude, 100, 80);

    EXPECT_EQ(breakpoints(*state, Panel::Amplitude), (std::vector<Breakpoint>{{2, 52}, {100, 80}, {492, 52}}));
    EXPECT_EQ(form->captions.text(Caption::Label3), "3");
    EXPECT_EQ(form->captions.count(Caption::Label3), 2);
    EXPECT_EQ(state->AmpSamples[100], 80.0f);
    EXPECT_EQ(state->LastAmp, 24);
    expectFrame(24.0f, 26.0f);
}

TEST_F(EnvelopeTest, PresetPressOnComplexityRampsTheEnvelope)
{
    press(Panel::Complexity, 2, 101);

    EXPECT_EQ(breakpoints(*state, Panel::Complexity), (std::vector<Breakpoint>{{2, 101}, {492, 52}}));
    EXPECT_EQ(form->captions.text(Caption::Label4), "2");
    EXPECT_EQ(state->CmpSamples[2], 101.0f);
    EXPECT_EQ(state->CmpSamples[247], 76.5f);
    EXPECT_EQ(state->CmpSamples[492], 52.0f);
    EXPECT_EQ(state->CmpSamples[493], 0.0f);
    EXPECT_EQ(state->LastCmp, 3);
    EXPECT_EQ(state->LastAmp, 52);
    EXPECT_EQ(form->complex.opsOf(SurfaceOp::Clear).size(), 1u);
    EXPECT_TRUE(form->amplitude.ops.empty());
    expectFrame(52.0f, 1.5f);
}

TEST_F(EnvelopeTest, EachPanelReadsTheOtherEnvelopesFreshSample)
{
    press(Panel::Complexity, 2, 101); // complexity row at column 100: 101 - 98 * 0.1 = 91.2
    press(Panel::Amplitude, 100, 10);
    expectFrame(94.0f, float((104.0 - double(state->CmpSamples[100])) / 2.0));
    EXPECT_NEAR(state->CmpSamples[100], 91.2, 1e-5);

    press(Panel::Complexity, 300, 40); // amplitude row at column 300: 10 + 200 * 42/392
    expectFrame(104.0f - state->AmpSamples[300], 32.0f);
    EXPECT_NEAR(state->AmpSamples[300], 10.0 + 200 * 42.0 / 392.0, 1e-5);
    EXPECT_EQ(state->LastAmp, 94);
    EXPECT_EQ(state->LastCmp, 64);
}

TEST_F(EnvelopeTest, PressesAtTheEndColumnsMoveTheEndRows)
{
    for (Panel panel : {Panel::Amplitude, Panel::Complexity}) {
        SCOPED_TRACE(panel == Panel::Amplitude ? "amplitude" : "complexity");
        ResetDefaults(*state, form->view);
        press(panel, 2, 30);
        press(panel, 492, 80);
        EXPECT_EQ(breakpoints(*state, panel), (std::vector<Breakpoint>{{2, 30}, {492, 80}}));
        const auto& samples = panel == Panel::Amplitude ? state->AmpSamples : state->CmpSamples;
        EXPECT_EQ(samples[2], 30.0f);
        EXPECT_EQ(samples[247], 55.0f);
        EXPECT_NEAR(samples[492], 80.0f, 1e-4);
    }
}

TEST_F(EnvelopeTest, PressOutsideTheEnvelopeChangesAndDrawsNothing)
{
    press(Panel::Amplitude, 100, 10);
    press(Panel::Complexity, 200, 20);
    const auto before = std::make_unique<PatternState>(*state);
    form = std::make_unique<FakeForm>();

    for (Panel panel : {Panel::Amplitude, Panel::Complexity}) {
        for (float x : {0.0f, 1.0f, 493.0f, 494.0f, 1.4f, 492.6f, -5.0f, 1e9f}) {
            SCOPED_TRACE(x);
            press(panel, x, 30);
        }
    }

    EXPECT_EQ(breakpoints(*state, Panel::Amplitude), breakpoints(*before, Panel::Amplitude));
    EXPECT_EQ(breakpoints(*state, Panel::Complexity), breakpoints(*before, Panel::Complexity));
    EXPECT_EQ(state->AmpSamples, before->AmpSamples);
    EXPECT_EQ(state->CmpSamples, before->CmpSamples);
    EXPECT_EQ(state->LastAmp, before->LastAmp);
    EXPECT_EQ(state->LastCmp, before->LastCmp);
    EXPECT_EQ(state->PointCount, before->PointCount);
    EXPECT_TRUE(form->preview.ops.empty());
    EXPECT_TRUE(form->amplitude.ops.empty());
    EXPECT_TRUE(form->complex.ops.empty());
    for (Caption c : {Caption::Label3, Caption::Label4, Caption::Label9})
        EXPECT_EQ(form->captions.count(c), 0);
}

TEST_F(EnvelopeTest, FractionalPressIsTakenAtTheNearestColumn)
{
    press(Panel::Amplitude, 100, 10);
    press(Panel::Amplitude, 99.6f, 20);
    press(Panel::Amplitude, 100.4f, 30);
    EXPECT_EQ(breakpoints(*state, Panel::Amplitude), (std::vector<Breakpoint>{{2, 52}, {100, 30}, {492, 52}}));

    press(Panel::Amplitude, 150.5f, 40.5f); // both halves go to the even neighbour
    press(Panel::Amplitude, 1.6f, 60);      // within the first column once rounded
    EXPECT_EQ(breakpoints(*state, Panel::Amplitude),
              (std::vector<Breakpoint>{{2, 60}, {100, 30}, {150, 40}, {492, 52}}));
    EXPECT_EQ(state->LastAmp, 44);
    expectFrame(44.0f, 26.0f);
}

TEST_F(EnvelopeTest, PressRowsBeyondThePanelAreTakenAtItsEdge)
{
    press(Panel::Amplitude, 100, 150);
    EXPECT_EQ(breakpoints(*state, Panel::Amplitude), (std::vector<Breakpoint>{{2, 52}, {100, 102}, {492, 52}}));
    EXPECT_EQ(state->LastAmp, 2);
    expectFrame(2.0f, 26.0f);

    press(Panel::Complexity, 200, -400);
    EXPECT_EQ(breakpoints(*state, Panel::Complexity), (std::vector<Breakpoint>{{2, 52}, {200, 0}, {492, 52}}));
    EXPECT_EQ(state->LastCmp, 104);
    expectFrame(104.0f - state->AmpSamples[200], 52.0f);
}

TEST_F(EnvelopeTest, InsertsKeepColumnOrderWhateverThePressOrder)
{
    const std::vector<Breakpoint> presses{{300, 30}, {100, 10}, {400, 40}, {3, 3}, {200, 20}, {491, 91}};
    int count = 2;
    for (const auto& [x, y] : presses) {
        press(Panel::Complexity, float(x), float(y));
        EXPECT_EQ(form->captions.text(Caption::Label4), std::to_string(++count));
    }
    EXPECT_EQ(breakpoints(*state, Panel::Complexity),
              (std::vector<Breakpoint>{{2, 52}, {3, 3}, {100, 10}, {200, 20}, {300, 30},
                                       {400, 40}, {491, 91}, {492, 52}}));
    EXPECT_EQ(state->CmpSamples[491], 91.0f);
    EXPECT_EQ(breakpoints(*state, Panel::Amplitude), (std::vector<Breakpoint>{{2, 52}, {492, 52}}));
}

TEST_F(EnvelopeTest, InsertKeepsEqualColumnsInTheirOrder)
{
    // Presses never make equal columns; should a state hold them, the sort must not reorder them.
    setEnvelope(*state, Panel::Amplitude, {{2, 52}, {200, 10}, {200, 20}, {200, 30}, {300, 40}, {492, 52}});
    press(Panel::Amplitude, 100, 5);
    EXPECT_EQ(breakpoints(*state, Panel::Amplitude),
              (std::vector<Breakpoint>{{2, 52}, {100, 5}, {200, 10}, {200, 20}, {200, 30}, {300, 40}, {492, 52}}));
}

TEST_F(EnvelopeTest, FullEnvelopeRefusesAnotherBreakpoint)
{
    std::vector<Breakpoint> full;
    for (int i = 1; i <= engine::kMaxBreakpoint; ++i)
        full.emplace_back(i < engine::kMaxBreakpoint ? 2 : 492, 52);
    full[1] = {3, 52};
    setEnvelope(*state, Panel::Amplitude, full);
    press(Panel::Amplitude, 100, 10);
    EXPECT_EQ(state->AmpCount, engine::kMaxBreakpoint);
    EXPECT_TRUE(form->preview.ops.empty());
    press(Panel::Amplitude, 3, 10); // a move still works
    EXPECT_EQ(state->AmpY[2], 10);
}

// Sampling on its own, from states set up by hand.
class MakeArraysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state->AmpSamples.fill(kUntouched);
        state->CmpSamples.fill(kUntouched);
    }
    static constexpr float kUntouched = -7.0f;
    std::unique_ptr<PatternState> state = std::make_unique<PatternState>();
};

TEST_F(MakeArraysTest, AmplitudeIsClampedToTheByteRangeAndComplexityIsNot)
{
    const std::vector<Breakpoint> bps{{2, -10}, {12, 0}, {14, 255}, {16, 256}, {18, 300}};
    setEnvelope(*state, Panel::Amplitude, bps);
    setEnvelope(*state, Panel::Complexity, bps);
    MakeArrays(*state);

    struct Case {
        int column;
        float amplitude;
        float complexity;
    };
    const Case cases[] = {
        {1, kUntouched, kUntouched}, {2, 0, -10}, {7, 0, -5}, {11, 0, -1}, {12, 0, 0},
        {13, 127.5f, 127.5f}, {14, 255, 255}, {15, 255.5f, 255.5f}, {16, 255, 256},
        {17, 255, 278}, {18, 255, 300}, {19, kUntouched, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(state->AmpSamples[c.column], c.amplitude);
        EXPECT_EQ(state->CmpSamples[c.column], c.complexity);
    }
    EXPECT_EQ(state->AmpSamples[0], kUntouched);
    EXPECT_EQ(state->CmpSamples[500], kUntouched);
}

TEST_F(MakeArraysTest, FlatRowZeroAndASteepLastStep)
{
    setEnvelope(*state, Panel::Amplitude, {{2, 0}, {300, 0}, {491, 102}, {492, 0}});
    state->CmpCount = 2;
    state->CmpX[1] = 2;
    state->CmpX[2] = 492;
    state->CmpY[1] = state->CmpY[2] = 52;
    MakeArrays(*state);
    for (int c = 2; c <= 300; ++c)
        ASSERT_EQ(state->AmpSamples[c], 0.0f) << "column " << c;
    EXPECT_EQ(state->AmpSamples[491], 102.0f);
    EXPECT_EQ(state->AmpSamples[492], 0.0f);
    EXPECT_EQ(state->AmpSamples[493], kUntouched);
}

TEST_F(MakeArraysTest, LastColumnKeepsTheRoundingOfTheRepeatedAdditions)
{
    // 7 - 98 * (7 / 98) is 0, but 98 additions of -7/98 to 7 leave about 6.1e-15, and 99
    // additions of -7/99 about -4.2e-15: the samples carry these, the amplitude clamp aside.
    setEnvelope(*state, Panel::Amplitude, {{2, 7}, {100, 0}});
    setEnvelope(*state, Panel::Complexity, {{2, 7}, {101, 0}});
    MakeArrays(*state);
    EXPECT_EQ(state->AmpSamples[100], float(6.106226635438361e-15));
    EXPECT_EQ(state->CmpSamples[101], float(-4.191091917959966e-15));

    setEnvelope(*state, Panel::Amplitude, {{2, 7}, {101, 0}});
    MakeArrays(*state);
    EXPECT_EQ(state->AmpSamples[101], 0.0f);
}

} // namespace
} // namespace orvanta::envelope
