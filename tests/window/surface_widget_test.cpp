/*
 * Checks a widget that records drawing operations and turns them into pixels when its image is
 * looked at or painted. Most of the tests draw on a surface, take image() and compare it with a
 * picture, with sampled pixels, or with a second surface that went through the same operations but
 * was looked at after each of them. Looking at the image is thus what forces the pending drawing,
 * and where a test does so matters. The mouse and repaint tests need shown windows and a running
 * event loop; the pixel tests work on surfaces that are not shown.
 */
#include "window/surface_widget.h"

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/frame.h"

namespace orvanta::window {
namespace {

using engine::rgb;

// Both constants carry alpha 0xff because pixel() on a Format_RGB32 image reports opaque pixels; a
// value such as 0x00ffffff would not compare equal.
constexpr QRgb kWhitePixel = 0xffffffffu;
constexpr QRgb kBlackPixel = 0xff000000u;

QRgb pixelOf(engine::Rgb c)
{
    // Takes the colour apart through the engine's accessors, so the comparison does not depend on
    // how engine::Rgb packs its components. qRgb sets alpha to 0xff, as pixel() does.
    return qRgb(engine::redOf(c), engine::greenOf(c), engine::blueOf(c));
}

// Compares the whole image with a picture: '#' pixels of the picture, placed with its top-left
// corner at `origin`, must have the colour `ink`; every other pixel of the image the colour `paper`.
::testing::AssertionResult showsPicture(const QImage& image, QPoint origin, const std::vector<std::string>& picture,
                                        QRgb ink, QRgb paper)
{
    // Collects the coordinates of differing pixels, so one failure shows the shape of the error.
    // Nothing more is added once the text reaches 400 characters, but the text is then already
    // non-empty, so the verdict stays a failure.
    std::string wrong;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int py = y - origin.y();
            const int px = x - origin.x();
            // The bounds are tested before picture[py][px] is read. Rows may be short or missing,
            // and what they leave out counts as paper; an empty picture therefore asks for paper
            // everywhere.
            const bool inked = py >= 0 && py < int(picture.size()) && px >= 0 && px < int(picture[py].size())
                               && picture[py][px] == '#';
            if (image.pixel(x, y) != (inked ? ink : paper) && wrong.size() < 400)
                wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    }
    if (wrong.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixels differing from the picture:" << wrong;
}

// A bare 40x30 surface, white, drawing in black.
class SurfaceDrawing : public ::testing::Test {
protected:
    // Being a member of the fixture, the surface is built anew for each test, so no pen,
    // background or pixel carries over from one test to the next.
    SurfaceWidget surface{QSize(40, 30), Qt::white, SurfaceWidget::Border::Flat};
};

// The size given to the constructor is that of the drawing area, and the border is added on both
// sides: 261 + 2 * 2 = 265 for the sunken one, 495 + 2 * 1 = 497 for the flat one. Equal minimum
// and maximum sizes keep a layout from stretching the widget, so client pixels and image pixels
// stay one to one.
TEST(SurfaceWidgetGeometry, OuterSizeIsClientPlusBorder)
{
    SurfaceWidget preview(QSize(261, 261), Qt::black, SurfaceWidget::Border::Sunken);
    EXPECT_EQ(preview.size(), QSize(265, 265));
    EXPECT_EQ(preview.minimumSize(), preview.maximumSize());
    EXPECT_EQ(preview.contentsRect(), QRect(2, 2, 261, 261));
    EXPECT_EQ(preview.clientWidth(), 261.0f);
    EXPECT_EQ(preview.clientHeight(), 261.0f);
    // Nothing has been drawn yet, so this pixel comes from the background colour given to the
    // constructor.
    EXPECT_EQ(preview.image().pixel(0, 0), kBlackPixel);

    SurfaceWidget panel(QSize(495, 103), Qt::white, SurfaceWidget::Border::Flat);
    EXPECT_EQ(panel.size(), QSize(497, 105));
    EXPECT_EQ(panel.contentsRect(), QRect(1, 1, 495, 103));
    EXPECT_EQ(panel.clientWidth(), 495.0f);
    EXPECT_EQ(panel.clientHeight(), 103.0f);
    EXPECT_EQ(panel.image().size(), QSize(495, 103));
    EXPECT_EQ(panel.image().format(), QImage::Format_RGB32);
    EXPECT_TRUE(panel.hasMouseTracking());
}

// One dot and the pixels it must leave. The origin is where the picture's top-left corner lies,
// not the centre of the dot: a dot of width w centred on pixel p starts at p - (w - 1) / 2 in
// integer division, so width 4 at 10 covers 9 to 12 and width 5 covers 8 to 12.
struct DotCase {
    int width;
    float x, y;
    QPoint origin;
    std::vector<std::string> picture;
};

// Widths 4 and 5 lose their four corner pixels, smaller ones are full squares. Clipping does not
// move the shape: width 5 at (0, 0) covers -2 to 2, of which 0 to 2 is visible, and the missing
// last pixel of "##" is the cut corner at (2, 2). Width 3 at x = -2 covers -3 to -1 and leaves
// nothing.
TEST_F(SurfaceDrawing, DotsCoverTheirPixels)
{
    const DotCase cases[] = {
        {1, 10, 10, {10, 10}, {"#"}},
        {1, 10.9f, 10.2f, {10, 10}, {"#"}}, // a point lies on the pixel that contains it
        {1, 0, 0, {0, 0}, {"#"}},
        {1, 39, 29, {39, 29}, {"#"}},
        {2, 10, 10, {10, 10}, {"##", "##"}},
        {3, 10, 10, {9, 9}, {"###", "###", "###"}},
        {3, 10.5f, 10.5f, {9, 9}, {"###", "###", "###"}},
        {4, 10, 10, {9, 9}, {".##.", "####", "####", ".##."}},
        {5, 10, 10, {8, 8}, {".###.", "#####", "#####", "#####", ".###."}},
        // partly outside: the rest is clipped
        {5, 0, 0, {0, 0}, {"###", "###", "##"}},
        {5, 40.5f, 30.2f, {38, 28}, {".#", "##"}},
        {3, -2, 5, {0, 0}, {}},
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " at (" << c.x << ", " << c.y << ")");
        // Drawing adds to the image, so each case must start from a cleared surface or it would
        // also see the dots of the cases before it.
        surface.clear();
        surface.setForeColor(engine::kBlack);
        surface.setDrawWidth(c.width);
        surface.point(c.x, c.y);
        EXPECT_TRUE(showsPicture(surface.image(), c.origin, c.picture, kBlackPixel, kWhitePixel));
    }
}

// One line with its two ends and the pixels it must leave; the origin is the top-left corner of
// the picture, which for wide lines lies outside the ends.
struct LineCase {
    int width;
    float x1, y1, x2, y2;
    QPoint origin;
    std::vector<std::string> picture;
};

// Both end pixels belong to the line, so 10 to 20 gives 11 pixels, in either direction. A wide
// line looks like its dot moved along the path: width 5 reaches two pixels past each end, 8 to 22,
// which makes 15, and keeps the dot's cut corners.
TEST_F(SurfaceDrawing, LinesCoverBothEndsAtEveryWidth)
{
    const LineCase cases[] = {
        {1, 10, 10, 20, 10, {10, 10}, {"###########"}},
        {1, 20, 10, 10, 10, {10, 10}, {"###########"}},
        {1, 5, 2, 5, 6, {5, 2}, {"#", "#", "#", "#", "#"}},
        {1, 10, 10, 14, 14, {10, 10}, {"#....", ".#...", "..#..", "...#.", "....#"}},
        {1, 7, 7, 7, 7, {7, 7}, {"#"}}, // a line of length zero is its pixel
        {3, 10, 10, 20, 10, {9, 9}, {"#############", "#############", "#############"}},
        {3, 5, 5, 5, 9, {4, 4}, {"###", "###", "###", "###", "###", "###", "###"}},
        {5,
         10,
         10,
         20,
         10,
         {8, 8},
         {".#############.", "###############", "###############", "###############", ".#############."}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " from (" << c.x1 << ", " << c.y1 << ") to ("
                                          << c.x2 << ", " << c.y2 << ")");
        surface.clear();
        surface.setForeColor(engine::kBlack);
        surface.setDrawWidth(c.width);
        surface.line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(showsPicture(surface.image(), c.origin, c.picture, kBlackPixel, kWhitePixel));
    }
}

// The colour handed to lineWithColor holds for that line alone. The line and the dot drawn after
// it must be red again without another setForeColor, which the pixels show as well as the getter.
TEST_F(SurfaceDrawing, LineWithColorLeavesTheForeColour)
{
    surface.setForeColor(engine::kRed);
    surface.lineWithColor(0, 5, 39, 5, engine::kGreen);
    surface.line(0, 10, 39, 10);
    surface.point(20, 20);
    EXPECT_EQ(surface.foreColor(), engine::kRed);
    const QImage& image = surface.image();
    EXPECT_EQ(image.pixel(20, 5), pixelOf(engine::kGreen));
    EXPECT_EQ(image.pixel(20, 10), pixelOf(engine::kRed));
    EXPECT_EQ(image.pixel(20, 20), pixelOf(engine::kRed));
}

// The three components are not all equal, so a mix-up of red and blue on the way to the image
// would show: (200, 200, 255) would come out as (255, 200, 200).
TEST_F(SurfaceDrawing, ColoursKeepTheirComponents)
{
    const engine::Rgb colour = rgb(200, 200, 255);
    surface.setForeColor(colour);
    surface.point(3, 3);
    EXPECT_EQ(surface.image().pixel(3, 3), qRgb(200, 200, 255));
}

TEST(SurfaceWidgetClear, FillsTheBackgroundColour)
{
    SurfaceWidget preview(QSize(30, 30), Qt::black, SurfaceWidget::Border::Sunken);
    preview.setForeColor(engine::kWhite);
    preview.setDrawWidth(5);
    preview.point(15, 15);
    preview.lineWithColor(0, 0, 29, 29, engine::kRed);
    // Makes sure there is something to clear, since otherwise the check after clear() could pass
    // on an untouched image. Red is expected because the diagonal is drawn after the white dot and
    // covers its centre.
    ASSERT_EQ(preview.image().pixel(15, 15), pixelOf(engine::kRed));
    preview.clear();
    // With an empty picture every pixel is compared with the paper colour, so the whole image must
    // be black, not just the places that were drawn on.
    EXPECT_TRUE(showsPicture(preview.image(), {}, {}, kBlackPixel, kBlackPixel));
}

// After keepImageAsBackground, clear() goes back to the kept picture instead of the plain colour.
// The test keeps a grid, draws over it, clears, draws again, and checks that the second drawing
// changes only its own pixels.
TEST(SurfaceWidgetClear, RestoresTheKeptBackgroundUnderNewDrawing)
{
    const engine::Rgb gridColour = rgb(200, 200, 255);
    SurfaceWidget panel(QSize(95, 43), Qt::white, SurfaceWidget::Border::Flat);
    panel.setForeColor(gridColour);
    // Grid lines fall on x = 0, 20, 40, 60 and 80 and on y = 1, 21 and 41. Their far ends, 95 and
    // 43, lie one past the last pixel, so the lines reach the edge and the excess is clipped.
    for (int x = 0; x <= 95; x += 20)
        panel.line(float(x), 0, float(x), 43);
    for (int y = 1; y <= 43; y += 20)
        panel.line(0, float(y), 95, float(y));
    panel.keepImageAsBackground();
    // copy() gives the grid pixels of its own, so it remains a fixed reference while the panel
    // goes on drawing.
    const QImage grid = panel.image().copy();
    // The three samples are a vertical grid line, a horizontal one and a gap between them, which
    // proves that the grid is really there before it is used as the reference.
    ASSERT_EQ(grid.pixel(20, 30), pixelOf(gridColour));
    ASSERT_EQ(grid.pixel(30, 21), pixelOf(gridColour));
    ASSERT_EQ(grid.pixel(30, 30), kWhitePixel);

    // an old curve, then a redraw with another one
    panel.setForeColor(engine::kBlack);
    panel.line(0, 30, 94, 30);
    panel.clear();
    EXPECT_EQ(panel.image(), grid);

    panel.setDrawWidth(5);
    panel.point(40, 10);
    panel.setDrawWidth(1);
    panel.line(2, 25, 92, 25);
    const QImage& image = panel.image();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Row 25 may differ from the grid from x = 2 to 92, and elsewhere only the 5x5 box
            // around (40, 10) may. The box covers rows 8 to 12 and so never meets row 25. It also
            // takes in the dot's cut corners, which are left unchecked.
            const bool drawn = y == 25 ? (x >= 2 && x <= 92) : (std::abs(x - 40) <= 2 && std::abs(y - 10) <= 2);
            if (!drawn) {
                ASSERT_EQ(image.pixel(x, y), grid.pixel(x, y)) << "at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(image.pixel(40, 25), kBlackPixel);
    EXPECT_EQ(image.pixel(20, 25), kBlackPixel); // over a grid line
    EXPECT_EQ(image.pixel(40, 10), kBlackPixel);
}

// Coordinates far beyond the surface, infinite or not a number must neither stop the drawing nor
// leave stray pixels at the places sampled below, while the visible part of a huge line must still
// land on the right pixels.
TEST_F(SurfaceDrawing, DrawingFarOutsideIsClipped)
{
    surface.setForeColor(engine::kBlack);
    surface.line(-5, -5, 3, 3);
    surface.line(-1e6f, 20, 1e6f, 20);
    surface.line(35, -1e30f, 35, 1e30f);
    // This line and the next run past the surface on its right and on its left, so neither has a
    // visible part.
    surface.line(1e6f, 1e6f, 2e6f, -3e6f);
    surface.line(-1e30f, -1e30f, -1e29f, 1e30f);
    surface.line(std::numeric_limits<float>::quiet_NaN(), 0, 10, 10);
    surface.line(0, 0, std::numeric_limits<float>::infinity(), 10);
    surface.point(std::numeric_limits<float>::max(), 5);
    surface.point(-std::numeric_limits<float>::max(), 5);
    surface.point(std::numeric_limits<float>::quiet_NaN(), 5);
    surface.setDrawWidth(5);
    surface.point(1e6f, -1e6f);
    surface.line(-1e6f, 25, 1e6f, 25);
    // At width 5 the line begins two pixels before its end point, at x = 3, which is why x = 2 is
    // expected white further down and x = 39 black.
    surface.line(5, 15, 1e9f, 15);

    const QImage& image = surface.image();
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(image.pixel(i, i), kBlackPixel) << i;
    // The diagonal from (-5, -5) ends at (3, 3), so the next pixel on it must be untouched.
    EXPECT_EQ(image.pixel(4, 4), kWhitePixel);
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(image.pixel(x, 20), kBlackPixel) << x;
        // The line at y = 25 is 5 wide and fills rows 23 to 27. Rows 22 and 28 prove that it is no
        // wider, except at x = 35, where the vertical line crosses them.
        for (int y = 23; y <= 27; ++y)
            EXPECT_EQ(image.pixel(x, y), kBlackPixel) << x << "," << y;
        if (x != 35) {
            EXPECT_EQ(image.pixel(x, 22), kWhitePixel) << x;
            EXPECT_EQ(image.pixel(x, 28), kWhitePixel) << x;
        }
    }
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(image.pixel(35, y), kBlackPixel) << y;
    EXPECT_EQ(image.pixel(39, 15), kBlackPixel);
    EXPECT_EQ(image.pixel(2, 15), kWhitePixel);
    // Row 5 is the one the dots at the largest float values and at NaN were aimed at, so a
    // coordinate that wrapped or fell back into range could show up here.
    EXPECT_EQ(image.pixel(10, 5), kWhitePixel);
}

TEST(SurfaceWidgetState, PointerAndEnabled)
{
    SurfaceWidget panel(QSize(50, 20), Qt::white, SurfaceWidget::Border::Flat);
    EXPECT_EQ(panel.pointer(), engine::Pointer::Arrow);
    panel.setPointer(engine::Pointer::Cross);
    EXPECT_EQ(panel.pointer(), engine::Pointer::Cross);
    EXPECT_EQ(panel.cursor().shape(), Qt::CrossCursor);
    panel.setPointer(engine::Pointer::Arrow);
    EXPECT_EQ(panel.cursor().shape(), Qt::ArrowCursor);

    EXPECT_TRUE(panel.isEnabled());
    panel.setEnabled(false);
    EXPECT_FALSE(panel.isEnabled());
    panel.setEnabled(true);
    EXPECT_TRUE(panel.isEnabled());

    // A width below 1 is raised to 1, and the getter reports the corrected value rather than the
    // one passed in.
    panel.setDrawWidth(0);
    EXPECT_EQ(panel.drawWidth(), 1);
    panel.setDrawWidth(3);
    EXPECT_EQ(panel.drawWidth(), 3);
}

// Runs the same operations on a surface that rasterises once at the end and on one whose image
// is looked at after every operation.
TEST(SurfaceWidgetLazyDrawing, EqualsDrawingEveryOperationAtOnce)
{
    // Fixed seeds make each run repeat the same sequence, so a failing seed and step can be
    // reproduced.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Both helpers draw from the one generator by reference; a copy of it would hand out the
        // same values again and again.
        const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        const QSize size(61, 47);
        SurfaceWidget lazy(size, Qt::black, SurfaceWidget::Border::Sunken);
        SurfaceWidget eager(size, Qt::black, SurfaceWidget::Border::Sunken);
        const engine::Rgb palette[] = {engine::kRed,    engine::kGreen,     engine::kBlue, engine::kWhite,
                                       engine::kYellow, engine::kMagenta, rgb(200, 200, 255)};
        const auto colour = [&] { return palette[pick(0, 6)]; };
        // One coordinate in four is a whole number and the others are fractional, so pixel
        // boundaries and points between them both occur. The range goes 10 beyond each side, -10
        // to 71 for the width of 61, so clipping is exercised too.
        const auto coordinate = [&](int extent) {
            return pick(0, 3) == 0 ? float(pick(-10, extent + 10)) : uniform(-10.0f, float(extent) + 10.0f);
        };

        for (int step = 0; step < 3000; ++step) {
            const int kind = pick(0, 99);
            // Applies one operation to both surfaces and then looks at the eager one, which leaves
            // it with nothing pending. Random values must be drawn before this call and captured:
            // the operation runs twice, and drawing inside it would give the two surfaces
            // different values.
            const auto both = [&](auto&& op) {
                op(lazy);
                op(eager);
                (void)eager.image();
            };
            // Out of 100 values, 2 clear, 1 keeps the background, 7 change the colour, 10 the
            // width, and the remaining 80 draw. Clears are rare, so long runs of overlapping
            // drawing build up between them.
            if (kind < 2) {
                both([](SurfaceWidget& s) { s.clear(); });
            } else if (kind < 3) {
                both([](SurfaceWidget& s) { s.keepImageAsBackground(); });
            } else if (kind < 10) {
                const engine::Rgb c = colour();
                both([&](SurfaceWidget& s) { s.setForeColor(c); });
            } else if (kind < 20) {
                const int w = pick(1, 5);
                both([&](SurfaceWidget& s) { s.setDrawWidth(w); });
            } else if (kind < 45) {
                const float x = coordinate(size.width()), y = coordinate(size.height());
                both([&](SurfaceWidget& s) { s.point(x, y); });
            } else if (kind < 70) {
                const float x1 = coordinate(size.width()), y1 = coordinate(size.height());
                const float x2 = coordinate(size.width()), y2 = coordinate(size.height());
                both([&](SurfaceWidget& s) { s.line(x1, y1, x2, y2); });
            } else {
                const float x1 = coordinate(size.width()), y1 = coordinate(size.height());
                const float x2 = coordinate(size.width()), y2 = coordinate(size.height());
                const engine::Rgb c = colour();
                both([&](SurfaceWidget& s) { s.lineWithColor(x1, y1, x2, y2, c); });
            }
            // The lazy surface is looked at after steps 499, 999 and so on, so up to 500
            // operations, with pen changes and clears among them, are pending at once. Looking at
            // it more often would make it work like the eager one and weaken the test.
            if (step % 500 == 499) {
                ASSERT_EQ(lazy.image(), eager.image()) << "after step " << step;
            }
        }
        ASSERT_EQ(lazy.image(), eager.image());
    }
}

// Shows frames on a surface that draws them when its image is looked at, and draws each frame
// at once on another; between frames both get the same loose drawing and pen changes.
TEST(SurfaceWidgetLazyDrawing, ShownFramesEqualDrawingEachFrameAtOnce)
{
    std::mt19937 random(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const QSize size(261, 261);
    SurfaceWidget lazy(size, Qt::black, SurfaceWidget::Border::Sunken);
    SurfaceWidget eager(size, Qt::black, SurfaceWidget::Border::Sunken);
    // Starting value for the chain below, in which each frame is computed from the first curve
    // point of the frame before it.
    engine::FramePoint previousFirst{200.0f, 90.0f};
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(step);
        engine::FrameParameters p;
        p.algorithm = engine::Algorithm(pick(0, 1));
        // Gives factors from -4.0 to 10.0 in steps of 0.02, so negative ones and zero occur as
        // well.
        p.factor1 = pick(-200, 500) / 50.0;
        p.factor2 = pick(-200, 500) / 50.0;
        p.color = engine::ColorChoice(pick(0, 7));
        p.showPoints = pick(0, 1) == 1;
        p.previewColor = engine::kYellow;
        // Complexities 1..52, and now and then one without curve points.
        const float complexity = pick(0, 9) == 0 ? -1.0f : float(pick(2, 104)) / 2.0f;
        const auto frame = engine::computeFrame(p, float(pick(2, 104)), complexity, std::uint8_t(pick(1, 30)),
                                                previousFirst);
        ASSERT_TRUE(frame.has_value());
        previousFirst = {frame->x[1], frame->y[1]};
        // The computed frame ends with this step, while the lazy surface may not be looked at for
        // up to ten steps. Shared ownership lets a surface hold on to the frame until it draws it.
        const auto shown = std::make_shared<const engine::Frame>(*frame);
        lazy.showFrame(shown);
        engine::drawFrame(*shown, eager);
        (void)eager.image();
        // The pen must be the same straight after showFrame, although the lazy surface has not
        // been looked at: later drawing takes its colour and width from it.
        EXPECT_EQ(lazy.foreColor(), eager.foreColor());
        EXPECT_EQ(lazy.drawWidth(), eager.drawWidth());
        // In about a quarter of the steps a loose line follows the frame, so frames also have to
        // work together with ordinary operations. The line passes through the centre for every x,
        // for instance from (40, 0) to (220, 260), and the changed width stays set when the next
        // frame arrives.
        if (pick(0, 3) == 0) {
            const int w = pick(1, 4);
            const float x = float(pick(0, 260));
            for (SurfaceWidget* s : {&lazy, &eager}) {
                s->setDrawWidth(w);
                s->lineWithColor(x, 0.0f, 260.0f - x, 260.0f, engine::kGreen);
            }
        }
        if (step % 10 == 9) {
            ASSERT_EQ(lazy.image(), eager.image());
        }
    }
    ASSERT_EQ(lazy.image(), eager.image());
}

// A painter given with a shown frame runs once, when the image is looked at, and not at all for a
// frame shown over before then; it draws in place of the frame with the pen as showing the frame
// left it, which it leaves as it was. One that gives up draws the frame as showFrame does.
TEST(SurfaceWidgetLazyDrawing, ShownFramePainterRunsWhenLookedAtOrFallsBack)
{
    engine::FrameParameters p;
    p.showPoints = true;
    p.previewColor = engine::kYellow;
    const auto computed = engine::computeFrame(p, 40.0f, 12.0f, 3, {200.0f, 90.0f});
    ASSERT_TRUE(computed.has_value());
    const auto frame = std::make_shared<const engine::Frame>(*computed);
    const QSize size(261, 261);
    SurfaceWidget plain(size, Qt::black, SurfaceWidget::Border::Sunken);
    // Reference for the pen after showing the frame and, in the case where the painter gives up,
    // for the pixels as well.
    plain.showFrame(frame);

    for (const bool draws : {true, false}) {
        SCOPED_TRACE(draws);
        SurfaceWidget painted(size, Qt::black, SurfaceWidget::Border::Sunken);
        SurfaceWidget line(size, Qt::black, SurfaceWidget::Border::Sunken);
        int runs = 0;
        // Counts its runs and returns whether it has drawn. It changes width and colour on
        // purpose, so that the checks after image() can tell whether the pen of the painted
        // surface was restored.
        const auto painter = [&](engine::Surface& surface) {
            ++runs;
            if (!draws)
                return false;
            surface.setDrawWidth(3);
            surface.setForeColor(engine::kGreen);
            surface.line(10.0f, 10.0f, 200.0f, 120.0f);
            return true;
        };
        painted.showFrame(frame, painter);
        // Showing the frame again before anyone has looked replaces the first one together with
        // its painter, so a single run is expected below, not two.
        painted.showFrame(frame, painter);
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(painted.foreColor(), plain.foreColor());
        EXPECT_EQ(painted.drawWidth(), plain.drawWidth());
        // This look triggers the painter. The checks above it belong to the time before the
        // drawing and those below to the time after, so moving the line would change what they
        // prove.
        const QImage image = painted.image();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(painted.foreColor(), plain.foreColor());
        EXPECT_EQ(painted.drawWidth(), plain.drawWidth());
        // Repeats the painter's operations on a fresh black surface. Equal images mean that the
        // painter's line stands alone, with nothing of the frame under it.
        line.setDrawWidth(3);
        line.setForeColor(engine::kGreen);
        line.line(10.0f, 10.0f, 200.0f, 120.0f);
        EXPECT_EQ(image, draws ? line.image() : plain.image());
        (void)painted.image();
        // A second look finds nothing pending and must not run the painter again.
        EXPECT_EQ(runs, 1);
    }
}

// A shown frame is drawn in one pass over its points; drawFrame on another surface goes through
// one operation per dot and line, recorded and rasterised as any drawing is. Both give the same
// pixels for frames of both algorithms (the Integer one with its closing line), with and without
// dots, in every colour mode, thinned to fit the point list, reaching beyond the image's edges, and
// without curve points (whose closing line takes the pen the frame was shown with).
TEST(SurfaceWidgetLazyDrawing, OnePassFramesArePixelForPixelTheOperationsOfDrawFrame)
{
    const QSize size(261, 261);
    SurfaceWidget onePass(size, Qt::black, SurfaceWidget::Border::Sunken);
    SurfaceWidget byOperations(size, Qt::black, SurfaceWidget::Border::Sunken);
    engine::FramePoint previousFirst{30.0f, 240.0f};
    // Counts the comparisons that really took place, because combinations without a frame are
    // skipped.
    int compared = 0;
    for (const engine::Algorithm algorithm : {engine::Algorithm::Float, engine::Algorithm::Integer})
        for (std::uint8_t color = 0; color <= 7; ++color)
            for (const bool dots : {false, true})
                for (const std::uint8_t step : {std::uint8_t(1), std::uint8_t(7), std::uint8_t(30)})
                    for (const float amplitude : {2.0f, 52.0f, 127.0f, 210.0f})
                        for (const float complexity : {0.75f, 3.5f, 26.0f, 52.0f, 200.0f, -1.0f}) {
                            engine::FrameParameters p;
                            p.algorithm = algorithm;
                            p.color = engine::ColorChoice(color);
                            p.showPoints = dots;
                            // Ties the factors to the other parameters instead of adding two more
                            // loops: complexities 52 and 200 get -1.5, amplitudes 127 and 210 get
                            // 2.5, and the rest get 1.0.
                            p.factor1 = complexity > 50.0f ? -1.5 : 1.0;
                            p.factor2 = amplitude > 100.0f ? 2.5 : 1.0;
                            p.previewColor = engine::kMagenta;
                            const auto frame = engine::computeFrame(p, amplitude, complexity, step, previousFirst);
                            if (!frame)
                                continue;
                            SCOPED_TRACE(testing::Message() << "algorithm " << int(algorithm) << " colour " << int(color)
                                                            << " dots " << dots << " step " << int(step) << " A "
                                                            << amplitude << " C " << complexity);
                            previousFirst = {frame->x[1], frame->y[1]};
                            const auto shown = std::make_shared<const engine::Frame>(*frame);
                            // Gives both surfaces the same known pen before every frame. Without
                            // it a frame that draws with the pen it finds would depend on what the
                            // previous frame left behind.
                            for (SurfaceWidget* s : {&onePass, &byOperations}) {
                                s->setForeColor(engine::kBlue);
                                s->setDrawWidth(2);
                            }
                            onePass.showFrame(shown);
                            engine::drawFrame(*shown, byOperations);
                            ASSERT_EQ(onePass.image(), byOperations.image());
                            ++compared;
                        }
    // The loops make 2 * 8 * 2 * 3 * 4 * 6 = 2304 combinations. If computeFrame gave no frame for
    // most of them, the test would pass having compared little; this bound turns that into a
    // failure.
    EXPECT_GT(compared, 1000);
}

// An image shown in place of everything drawn replaces a frame shown before it and not yet drawn.
// A mouse move with no button held, delivered the way the platform delivers one to the widget.
// (QTest::mouseMove without a held button moves the global cursor instead, which the offscreen
// platform reports with whatever keyboard state it saw last.)
void moveMouse(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The position is in widget coordinates, border included, and the global one is derived from
    // it so that the two agree. The first NoButton says that no button caused the event, the
    // second that none is held.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     modifiers);
    // sendEvent delivers before it returns, so a signal spy can be read right after the call.
    QApplication::sendEvent(&widget, &move);
}

// A shown preview with a sunken border and a shown panel with a flat one.
class SurfaceMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (SurfaceWidget* s : {&preview, &panel}) {
            s->show();
            // Mouse events are sent only once the window is exposed. A failed assertion in SetUp
            // keeps the test body from running.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
        }
    }

    SurfaceWidget preview{QSize(261, 261), Qt::black, SurfaceWidget::Border::Sunken};
    SurfaceWidget panel{QSize(495, 103), Qt::white, SurfaceWidget::Border::Flat};
};

// The expected position is the widget position minus the border: (12, 7) on the sunken preview
// gives (10, 5), and (493, 53) on the flat panel gives (492, 52).
TEST_F(SurfaceMouse, PressesArriveInClientPixels)
{
    // Any button and any modifiers: the surface reports where, the window decides what.
    struct Case {
        SurfaceWidget* surface;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint at;
        float x, y;
    };
    const Case cases[] = {
        {&preview, Qt::LeftButton, Qt::NoModifier, {12, 7}, 10, 5},
        {&preview, Qt::RightButton, Qt::ShiftModifier, {2, 2}, 0, 0},
        {&panel, Qt::MiddleButton, Qt::ControlModifier, {1, 1}, 0, 0},
        {&panel, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, {493, 53}, 492, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at (" << c.at.x() << ", " << c.at.y() << ")");
        QSignalSpy downs(c.surface, &SurfaceWidget::mouseDown);
        QTest::mousePress(c.surface, c.button, c.modifiers, c.at);
        // Releases the button so that the next case starts with none held; the count of one also
        // shows that a release is not reported as a press.
        QTest::mouseRelease(c.surface, c.button, c.modifiers, c.at);
        ASSERT_EQ(downs.count(), 1);
        const QList<QVariant> args = downs.takeFirst();
        EXPECT_EQ(args.at(0).toFloat(), c.x);
        EXPECT_EQ(args.at(1).toFloat(), c.y);
    }
}

TEST_F(SurfaceMouse, MovesArriveWithOrWithoutAButtonHeld)
{
    QSignalSpy moves(&panel, &SurfaceWidget::mouseMove);
    moveMouse(panel, {121, 53});
    moveMouse(panel, {300, 20}, Qt::ShiftModifier);
    QTest::mousePress(&panel, Qt::RightButton, Qt::NoModifier, {10, 10});
    QTest::mouseMove(&panel, {20, 30}); // with the button held this is a plain move event
    QTest::mouseRelease(&panel, Qt::RightButton, Qt::NoModifier, {20, 30});

    // Two moves without a button and one with the right button held; the press and the release
    // must not add any. The flat border takes one pixel off each coordinate, so (121, 53) arrives
    // as (120, 52).
    ASSERT_EQ(moves.count(), 3);
    const auto expect = [&](int i, float x, float y) {
        SCOPED_TRACE(i);
        const QList<QVariant>& args = moves.at(i);
        EXPECT_EQ(args.at(0).toFloat(), x);
        EXPECT_EQ(args.at(1).toFloat(), y);
    };
    expect(0, 120, 52);
    expect(1, 299, 19);
    expect(2, 19, 29);
}

TEST_F(SurfaceMouse, BorderDeliversNothing)
{
    struct Case {
        SurfaceWidget* surface;
        QPoint at;
    };
    // The flat border is one pixel wide, the sunken one two; just inside each edge is a client pixel.
    const Case border[] = {{&panel, {0, 50}},    {&panel, {200, 0}},    {&panel, {496, 50}},  {&panel, {200, 104}},
                           {&panel, {496, 104}}, {&preview, {0, 100}},  {&preview, {1, 100}}, {&preview, {100, 1}},
                           {&preview, {263, 5}}, {&preview, {100, 264}}};
    // The second point of each surface is its last client pixel, (494, 102) on the panel and (260,
    // 260) on the preview, so an area one pixel too small would fail here.
    const Case inside[] = {{&panel, {1, 1}}, {&panel, {495, 103}}, {&preview, {2, 2}}, {&preview, {262, 262}}};
    for (const Case& c : border) {
        SCOPED_TRACE(::testing::Message() << "border at (" << c.at.x() << ", " << c.at.y() << ")");
        // New spies for each case start at zero, so the counts belong to this position alone.
        QSignalSpy downs(c.surface, &SurfaceWidget::mouseDown);
        QSignalSpy moves(c.surface, &SurfaceWidget::mouseMove);
        moveMouse(*c.surface, c.at);
        QTest::mousePress(c.surface, Qt::LeftButton, Qt::NoModifier, c.at);
        QTest::mouseMove(c.surface, c.at); // with the button held
        QTest::mouseRelease(c.surface, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(downs.count(), 0);
        EXPECT_EQ(moves.count(), 0);
    }
    for (const Case& c : inside) {
        SCOPED_TRACE(::testing::Message() << "inside at (" << c.at.x() << ", " << c.at.y() << ")");
        QSignalSpy downs(c.surface, &SurfaceWidget::mouseDown);
        QSignalSpy moves(c.surface, &SurfaceWidget::mouseMove);
        moveMouse(*c.surface, c.at);
        QTest::mousePress(c.surface, Qt::LeftButton, Qt::NoModifier, c.at);
        QTest::mouseRelease(c.surface, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(downs.count(), 1);
        EXPECT_EQ(moves.count(), 1);
    }
}

// Tries a move without a button, a press and a move after it while the surface is disabled. The
// second half shows that enabling it brings the signals back and that nothing from the disabled
// time is delivered late: exactly one of each arrives.
TEST_F(SurfaceMouse, DisabledSurfaceDeliversNothing)
{
    QSignalSpy downs(&panel, &SurfaceWidget::mouseDown);
    QSignalSpy moves(&panel, &SurfaceWidget::mouseMove);
    panel.setEnabled(false);
    moveMouse(panel, {50, 50});
    QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, {60, 50});
    QTest::mouseMove(&panel, {70, 50});
    QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, {70, 50});
    EXPECT_EQ(downs.count(), 0);
    EXPECT_EQ(moves.count(), 0);

    panel.setEnabled(true);
    moveMouse(panel, {50, 50});
    QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, {80, 50});
    QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, {80, 50});
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(downs.count(), 1);
}

TEST(SurfaceWidgetRepaint, ManyFramesPaintAtTheDisplaysRate)
{
    SurfaceWidget preview(QSize(261, 261), Qt::black, SurfaceWidget::Border::Sunken);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // Lets the paints that come with showing the window finish, so that they are not counted among
    // those of the loop.
    QTest::qWait(50);
    const int before = preview.paintCount();
    ASSERT_GE(before, 1);

    QElapsedTimer elapsed;
    elapsed.start();
    constexpr int kFrames = 1000;
    for (int frame = 1; frame <= kFrames; ++frame) {
        preview.clear();
        for (int k = 0; k < 100; ++k)
            preview.lineWithColor(float(k), float(frame % 200), float(k + 60), float(k + 100), engine::kRed);
        // Gives the widget a chance to paint after every frame. A surface that painted on each
        // change would reach about 1000 paints here.
        QCoreApplication::processEvents();
    }
    const qint64 ms = elapsed.elapsed();
    const int during = preview.paintCount() - before;
    // Allows one paint per 16 ms plus three to spare: a loop of 800 ms may paint 53 times. The
    // check after it is a limit that does not depend on the time taken, so a slow machine cannot
    // hide one paint per frame.
    EXPECT_LE(during, ms / 16 + 3) << kFrames << " frames in " << ms << " ms";
    EXPECT_LT(during, kFrames / 4);

    // once the drawing stops the painting stops; a later change is painted once
    QTest::qWait(100);
    const int settled = preview.paintCount();
    QTest::qWait(100);
    EXPECT_EQ(preview.paintCount(), settled);
    preview.point(5, 5);
    QTest::qWait(100);
    EXPECT_EQ(preview.paintCount(), settled + 1);
    // For the last frame 1000 % 200 is 0, so its first line starts at (0, 0). The image must hold
    // that frame even though most frames were never painted.
    EXPECT_EQ(preview.image().pixel(0, kFrames % 200), pixelOf(engine::kRed));
}

} // namespace
} // namespace orvanta::window
