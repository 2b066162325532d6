#include "envelope/envelope_panels.h"

#include <clocale>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/pattern_state.h"
#include "envelope/envelope_model.h"
#include "tests/support/fakes.h"

namespace orvanta::envelope {
namespace {

using testing::Caption;
using engine::Pointer;
using testing::FakeForm;
using testing::RecordingSurface;
using testing::SurfaceOp;

// One recorded operation as readable text, so a wrong sequence shows where it goes astray.
std::string describe(const SurfaceOp& op)
{
    std::ostringstream s;
    switch (op.kind) {
    case SurfaceOp::Clear: return "clear";
    case SurfaceOp::KeepBackground: return "keep";
    case SurfaceOp::ForeColor: s << "fore " << op.color; break;
    case SurfaceOp::DrawWidth: s << "width " << op.width; break;
    case SurfaceOp::Line:
        s << "line " << op.x1 << ',' << op.y1 << ' ' << op.x2 << ',' << op.y2 << " c" << op.color << " w" << op.width;
        break;
    case SurfaceOp::Point: s << "point " << op.x1 << ',' << op.y1 << " c" << op.color << " w" << op.width; break;
    default: s << "other " << int(op.kind); break;
    }
    return s.str();
}

std::vector<std::string> describe(const std::vector<SurfaceOp>& ops)
{
    std::vector<std::string> r;
    for (const auto& op : ops)
        r.push_back(describe(op));
    return r;
}

std::string line(int x1, int y1, int x2, int y2, engine::Rgb c)
{
    return describe({SurfaceOp::Line, float(x1), float(y1), float(x2), float(y2), c, 1});
}
std::string point(int x, int y, engine::Rgb c, int w)
{
    return describe({SurfaceOp::Point, float(x), float(y), float(x), float(y), c, w});
}
std::string fore(engine::Rgb c) { return "fore " + std::to_string(c); }

TEST(DrawGridsTest, GridLinesEveryTwentyPixelsKeptAsBackground)
{
    struct Case {
        float width, height;
        int verticals, horizontals;
    };
    for (const Case& c : {Case{495, 103, 25, 6}, Case{500, 121, 26, 7}}) {
        SCOPED_TRACE(c.width);
        RecordingSurface amplitude{c.width, c.height};
        RecordingSurface complex{c.width, c.height};
        DrawGrids(amplitude, complex);
        for (RecordingSurface* panel : {&amplitude, &complex}) {
            std::vector<std::string> expected{fore(kGridColor)};
            for (int i = 0; i < c.verticals; ++i)
                expected.push_back(describe({SurfaceOp::Line, float(20 * i), 0, float(20 * i), c.height, kGridColor, 1}));
            for (int i = 0; i < c.horizontals; ++i)
                expected.push_back(describe({SurfaceOp::Line, 0, float(1 + 20 * i), c.width, float(1 + 20 * i), kGridColor, 1}));
            expected.push_back("keep");
            EXPECT_EQ(describe(panel->ops), expected);
            EXPECT_EQ(panel->fore, kGridColor);
        }
    }
}

TEST(DrawEnvelopeTest, PolylineWithGreenFirstRedLastAndBlackInnerDots)
{
    auto state = std::make_unique<PatternState>();
    state->AmpCount = 3;
    const std::int16_t xs[] = {0, 2, 100, 492, 250};
    const std::int16_t ys[] = {0, 52, 10, 52, 99};
    for (int i = 0; i < 5; ++i) {
        state->AmpX[i] = xs[i];
        state->AmpY[i] = ys[i];
    }
    RecordingSurface panel;
    panel.setForeColor(kGridColor); // as DrawGrids leaves it
    panel.ops.clear();

    DrawAmplitude(*state, panel);

    const auto black = engine::kBlack;
    const std::vector<std::string> expected{
        "clear",
        line(2, 52, 2, 52, kGridColor), "width 5", point(2, 52, kGridColor, 5), "width 1",
        fore(engine::kGreen), "width 5", point(2, 52, engine::kGreen, 5), fore(black), "width 1",
        line(2, 52, 100, 10, black), "width 5", point(100, 10, black, 5), "width 1",
        line(100, 10, 492, 52, black), "width 5", point(492, 52, black, 5), "width 1",
        fore(engine::kRed), "width 5", point(492, 52, engine::kRed, 5), fore(black), "width 1",
    };
    EXPECT_EQ(describe(panel.ops), expected);
    EXPECT_EQ(panel.fore, black);
    EXPECT_EQ(panel.drawWidth, 1);
}

TEST(DrawEnvelopeTest, ComplexityPanelDrawsTheComplexityEnvelope)
{
    auto state = std::make_unique<PatternState>();
    state->AmpCount = 2;
    state->AmpX[1] = 2;
    state->AmpX[2] = 492;
    state->CmpCount = 2;
    state->CmpX[1] = 2;
    state->CmpY[1] = 101;
    state->CmpX[2] = 492;
    state->CmpY[2] = 52;
    RecordingSurface panel;
    DrawComplex(*state, panel);
    const auto lines = panel.opsOf(SurfaceOp::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(describe(lines[1]), line(2, 101, 492, 52, engine::kBlack));
    const auto points = panel.opsOf(SurfaceOp::Point);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(describe(points[1]), point(2, 101, engine::kGreen, 5));
    EXPECT_EQ(describe(points[3]), point(492, 52, engine::kRed, 5));
}

TEST(ReadoutTest, NumbersWithASignCharacter)
{
    // The read-out must not follow the user's locale (no decimal comma).
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    struct Case {
        float x, y;
        const char* text;
    };
    const Case cases[] = {
        {120, 52, "X: 120  Y: 52"},
        {0, 0, "X: 0  Y: 104"},
        {0, 102, "X: 0  Y: 2"},
        {10, 110, "X: 10  Y:-6"},
        {-3, 52, "X:-3  Y: 52"},
        {0, 104, "X: 0  Y: 0"},
        {-0.0f, 52, "X: 0  Y: 52"},
        {120.5f, 52.25f, "X: 120.5  Y: 51.75"},
        {0.1f, 103.5f, "X: 0.1  Y: 0.5"},
        {100000, -1000000, "X: 100000  Y: 1000104"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readoutText(c.x, c.y), c.text) << c.x << ", " << c.y;

    std::setlocale(LC_ALL, previous.c_str());
}

// The panels after start-up's reset, with a breakpoint added on each and fresh recorders.
class MouseMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDefaults(*state, form->view);
        picAmplitudeMouseDown(*state, form->view, 1, 0, 100, 10);
        picComplexMouseDown(*state, form->view, 1, 0, 300, 80);
        form = std::make_unique<FakeForm>();
    }
    Pointer moveOnAmplitude(float x, float y)
    {
        picAmplitudeMouseMove(*state, form->view, 0, 0, x, y);
        return form->amplitude.pointer;
    }
    Pointer moveOnComplex(float x, float y)
    {
        picComplexMouseMove(*state, form->view, 0, 0, x, y);
        return form->complex.pointer;
    }

    std::unique_ptr<PatternState> state = std::make_unique<PatternState>();
    std::unique_ptr<FakeForm> form = std::make_unique<FakeForm>();
};

TEST_F(MouseMoveTest, CrossOnlyOverTheOwnEnvelopesBreakpointColumns)
{
    struct Case {
        float x;
        Pointer amplitude, complex;
    };
    const Case cases[] = {
        {2, Pointer::Cross, Pointer::Cross},     {492, Pointer::Cross, Pointer::Cross},
        {100, Pointer::Cross, Pointer::Arrow},   {300, Pointer::Arrow, Pointer::Cross},
        {1, Pointer::Arrow, Pointer::Arrow},     {3, Pointer::Arrow, Pointer::Arrow},
        {99, Pointer::Arrow, Pointer::Arrow},    {101, Pointer::Arrow, Pointer::Arrow},
        {491, Pointer::Arrow, Pointer::Arrow},   {493, Pointer::Arrow, Pointer::Arrow},
        {100.5f, Pointer::Arrow, Pointer::Arrow},
    };
    for (const Case& c : cases) {
        for (float y : {0.0f, 52.0f, 102.0f}) {
            SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(y));
            EXPECT_EQ(moveOnAmplitude(c.x, y), c.amplitude);
            EXPECT_EQ(moveOnComplex(c.x, y), c.complex);
        }
    }
}

TEST_F(MouseMoveTest, ReadoutOnEachPanelsLabelWithoutTouchingTheEnvelope)
{
    const auto before = std::make_unique<PatternState>(*state);
    moveOnAmplitude(120, 52);
    EXPECT_EQ(form->captions.text(Caption::Label13), "X: 120  Y: 52");
    EXPECT_EQ(form->captions.count(Caption::Label14), 0);
    moveOnComplex(300, 80);
    EXPECT_EQ(form->captions.text(Caption::Label14), "X: 300  Y: 24");
    EXPECT_EQ(form->captions.text(Caption::Label13), "X: 120  Y: 52");

    EXPECT_EQ(state->AmpY, before->AmpY);
    EXPECT_EQ(state->CmpY, before->CmpY);
    EXPECT_EQ(state->AmpCount, before->AmpCount);
    EXPECT_EQ(state->CmpCount, before->CmpCount);
    for (RecordingSurface* s : std::initializer_list<RecordingSurface*>{&form->amplitude, &form->complex, &form->preview})
        for (const auto& op : s->ops)
            EXPECT_EQ(op.kind, SurfaceOp::SetPointer);
    EXPECT_TRUE(form->preview.ops.empty());
}

TEST_F(MouseMoveTest, DroppedBreakpointsLoseTheCrossAfterAReset)
{
    ASSERT_EQ(moveOnAmplitude(100, 52), Pointer::Cross);
    ResetDefaults(*state, form->view);
    EXPECT_EQ(moveOnAmplitude(100, 52), Pointer::Arrow);
    EXPECT_EQ(moveOnComplex(300, 52), Pointer::Arrow);
    EXPECT_EQ(moveOnAmplitude(492, 52), Pointer::Cross);
}

} // namespace
} // namespace orvanta::envelope
