/*
 * Checks the drawing of the envelope panels by recording every surface operation and comparing the
 * sequence as text. The expected entries are built with the same describe function as the recorded
 * ones, so both sides share one format. Order matters as much as content: the grid must be
 * complete before it is kept as background, and pen colour and width carry over from one operation
 * to the next. The pointer read-out is tested separately as plain text.
 */
#include "envelope/envelope_panels.h"

#include <clocale>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "tests/support/fakes.h"

namespace orvanta::envelope {
namespace {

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
        // Colour and width belong to the text, so a line with the right ends but the wrong pen
        // still fails.
        s << "line " << op.x1 << ',' << op.y1 << ' ' << op.x2 << ',' << op.y2 << " c" << op.color << " w" << op.width;
        break;
    case SurfaceOp::Point: s << "point " << op.x1 << ',' << op.y1 << " c" << op.color << " w" << op.width; break;
    // An unexpected operation still yields an entry, so it shows up as a mismatch and is not lost.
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
// The position is given twice to fill both ends of the operation; describe prints just the first.
std::string point(int x, int y, engine::Rgb c, int w)
{
    return describe({SurfaceOp::Point, float(x), float(y), float(x), float(y), c, w});
}
std::string fore(engine::Rgb c) { return "fore " + std::to_string(c); }

TEST(PanelGrids, GridLinesEveryTwentyPixelsKeptAsBackground)
{
    struct Case {
        float width, height;
        int verticals, horizontals;
    };
    // Verticals start at 0 and horizontals at 1. A width of 495 takes 0 to 480, which is 25 lines,
    // and a height of 103 takes 1 to 101, which is 6. In the second case the last lines fall
    // exactly on 500 and 121 and are still drawn.
    for (const Case& c : {Case{495, 103, 25, 6}, Case{500, 121, 26, 7}}) {
        SCOPED_TRACE(c.width);
        RecordingSurface amplitude{c.width, c.height};
        RecordingSurface complexity{c.width, c.height};
        drawPanelGrids(amplitude, complexity);
        for (RecordingSurface* panel : {&amplitude, &complexity}) {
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
    const engine::Breakpoints envelope{{2, 52}, {100, 10}, {492, 52}};
    RecordingSurface panel;
    panel.setForeColor(kGridColor); // as drawPanelGrids leaves it
    // Drops the colour change made during setup, so that the list holds only what drawEnvelope
    // does.
    panel.ops.clear();

    drawEnvelope(envelope, panel);

    const auto black = engine::kBlack;
    // The first breakpoint gets a zero-length line and a dot in the colour left on the panel, then
    // a green dot on top. The last one is drawn black like the inner ones and then covered in red.
    // Each dot raises the width to 5 and must put it back to 1, or the next line would be thick.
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

TEST(DrawEnvelopeTest, TwoBreakpointsGiveOneSegmentBetweenAGreenAndARedDot)
{
    RecordingSurface panel;
    drawEnvelope({{2, 101}, {492, 52}}, panel);
    const auto lines = panel.opsOf(SurfaceOp::Line);
    // The zero-length line at the first breakpoint comes first, so the real segment is at index 1.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(describe(lines[1]), line(2, 101, 492, 52, engine::kBlack));
    const auto points = panel.opsOf(SurfaceOp::Point);
    // Both ends are drawn twice, so the green and red dots that stay visible are at indexes 1 and
    // 3.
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
    // Y is shown as 104 minus the row, with a space in place of the sign unless the number is
    // negative: row 110 gives -6. Negative zero prints as 0, and large values must not switch to
    // exponent form.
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

    // The old name was copied into a string because a later setlocale call may overwrite the
    // returned text. The cases use EXPECT, so a failed comparison does not skip this restore.
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
} // namespace orvanta::envelope
