/*
 * Checks the picture of a frame as a modelled scanner would draw it, by comparing recorded drawing
 * operations instead of pixels. Frames come from the engine through startUpFrame, or from
 * HandPoints through frameOf. laserView simulates the beam's path, draws it on a RecordingSurface
 * and can hand the path back, so that a test can hold the recorded lines and dots against the very
 * samples behind them. Surface coordinates are preview pixels, while the path and the speeds are
 * in ILDA units; previewPointOf leads from one to the other.
 */
#include "export/laser_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/colors.h"
#include "engine/frame.h"
#include "engine/limits.h"
#include "export/scanner_model.h"
#include "tests/support/fakes.h"

namespace orvanta::sequence {
namespace {

using testing::RecordingSurface;
using testing::SurfaceOp;

constexpr float kPreview = float(engine::limits::kPreviewSize);

// Points 1.. given by hand, red, after a start point at 0.
struct HandPoints {
    // The three lists open with the start point and grow together in add, because frameOf copies
    // them as parallel arrays. The first added point therefore has index 1. Status 0 is lit, 64 is
    // blanked.
    std::vector<float> x{0.0f};
    std::vector<float> y{0.0f};
    std::vector<std::uint8_t> status{0};

    void add(float px, float py, std::uint8_t s)
    {
        x.push_back(px);
        y.push_back(py);
        status.push_back(s);
    }
};

// Gives each point, the start point included, one and the same colour, so that a different shade
// in the picture can only come from dimming. The fields not set here keep the defaults of Frame.
engine::Frame frameOf(const HandPoints& points)
{
    engine::Frame f;
    f.x = points.x;
    f.y = points.y;
    f.status = points.status;
    f.color.assign(points.x.size(), engine::kFixedColors[0].ildaIndex);
    return f;
}

// The result of computeFrame is dereferenced at once, so the arguments have to be ones it can make
// a frame of.
engine::Frame startUpFrame(std::uint8_t step = 15, engine::ColorChoice color = engine::ColorChoice::Mixed, bool dots = false)
{
    engine::FrameParameters p;
    p.previewColor = engine::kRed;
    p.color = color;
    p.showPoints = dots;
    return *engine::computeFrame(p, 52.0f, 26.0f, step, {});
}

// The laser view of the frame on a recording preview.
RecordingSurface laserView(const engine::Frame& frame, const Scanner& scanner, std::int32_t rate, ScanPath* pathOut = nullptr)
{
    const ScanPath path = simulateScan(frame, ScanModel(scanner, rate));
    RecordingSurface surface(kPreview, kPreview);
    drawLaserView(frame, path, surface);
    if (pathOut)
        *pathOut = path;
    return surface;
}

// Floats are compared exactly, since the tests that use this expect identical operations and not
// merely a similar picture.
bool sameOp(const SurfaceOp& a, const SurfaceOp& b)
{
    return a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.color == b.color
           && a.width == b.width;
}

float length(const SurfaceOp& line)
{
    return std::hypot(line.x2 - line.x1, line.y2 - line.y1);
}

// The view drawn while the path is computed is the path's picture, operation for operation.
TEST(LaserView, DrawnStraightFromTheModelItIsThePathsPicture)
{
    HandPoints jumps;
    // Mixes short steps, long jumps and blanked points. For k = 0..3 x is 20, 25, 30, 35, then 230
    // for k = 4..6, and at k = 7 it falls back to 55. Every fifth point, from k = 0, jumps to y
    // 200, and every third one is blanked.
    for (int k = 0; k < 40; ++k)
        jumps.add(k % 7 < 4 ? 20.0f + 5 * k : 230.0f, k % 5 ? 40.0f : 200.0f, k % 3 ? 0 : 64);
    const engine::Frame frames[] = {startUpFrame(), startUpFrame(1, engine::ColorChoice::Mixed, true), frameOf(jumps)};
    for (const engine::Frame& frame : frames) {
        for (auto [scanner, rate] : {std::pair{scanner30K(), 30000}, {scanner12K(), 20000}, {scanner30K(), 1000},
                                     {idealScanner(), 30000}}) {
            SCOPED_TRACE(::testing::Message() << frame.pointCount() << " points, " << scanner.name << " at " << rate);
            ScanPath path;
            const RecordingSurface fromPath = laserView(frame, scanner, rate, &path);
            RecordingSurface direct(kPreview, kPreview);
            // This overload takes the model in place of a finished path and returns the scan's
            // figures, which must equal those worked out afterwards from the stored path.
            const ScanFigures figures = drawLaserView(frame, ScanModel(scanner, rate), direct);
            EXPECT_EQ(figures, scanFiguresOf(path));
            // Asserted before the loop, which indexes both lists with the same i.
            ASSERT_EQ(direct.ops.size(), fromPath.ops.size());
            for (std::size_t i = 0; i < direct.ops.size(); ++i)
                ASSERT_TRUE(sameOp(direct.ops[i], fromPath.ops[i])) << i;
        }
    }
}

TEST(LaserView, IldaPositionsMapToThePreviewPixelsTheFileWasWrittenFrom)
{
    HandPoints list;
    for (int k = 0; k <= 254; ++k)
        list.add(float(k), float(254 - k), 0);
    list.add(12.5f, 13.5f, 0);   // to even: 12, 14
    list.add(255.0f, 255.0f, 0); // X is held at 254
    // The start point has no entry here, so entry k is the point added at step k, entry 255 the
    // one on half pixels and entry 256 the one in the corner.
    const std::vector<IldaPoint> points = ildaPointsOf(frameOf(list));
    for (int k = 0; k <= 254; ++k) {
        const engine::FramePoint p = previewPointOf(points[std::size_t(k)].x, points[std::size_t(k)].y);
        ASSERT_EQ(p, (engine::FramePoint{float(k), float(254 - k)})) << k;
    }
    EXPECT_EQ(previewPointOf(points[255].x, points[255].y), (engine::FramePoint{12, 14}));
    // A pixel is 256 units and pixel 127 is the centre. X 255 would need 128 * 256 = 32768, one
    // more than a signed 16-bit coordinate holds. Y runs the other way, so 255 becomes -32768,
    // which fits.
    EXPECT_EQ(previewPointOf(points[256].x, points[256].y), (engine::FramePoint{254, 255}));
    EXPECT_EQ(previewPointOf(0, 0), (engine::FramePoint{127, 127}));
    // Fractions survive, because a simulated beam can stand between pixels: 127 + 128 / 256 =
    // 127.5 and 127 - (-64) / 256 = 127.25.
    EXPECT_EQ(previewPointOf(128, -64), (engine::FramePoint{127.5f, 127.25f}));
}

TEST(LaserView, TheIdealScannerDrawsThePreviewAsItIs)
{
    for (bool dots : {false, true}) {
        const engine::Frame frame = startUpFrame(15, engine::ColorChoice::Mixed, dots);
        RecordingSurface preview(kPreview, kPreview);
        engine::drawFrame(frame, preview);
        const RecordingSurface laser = laserView(frame, idealScanner(), 30000);
        ASSERT_EQ(laser.ops.size(), preview.ops.size());
        for (std::size_t i = 0; i < laser.ops.size(); ++i)
            ASSERT_TRUE(sameOp(laser.ops[i], preview.ops[i])) << i;
    }
}

TEST(LaserView, BrightnessFallsAsTheSpeedRisesAboveV0)
{
    const double v0 = kFullBrightnessSpeed;
    EXPECT_EQ(beamBrightness(0), 1.0);
    EXPECT_EQ(beamBrightness(v0 / 2), 1.0);
    EXPECT_EQ(beamBrightness(v0), 1.0);
    // Above v0 the brightness is v0 divided by the speed; up to and including v0 it stays at
    // exactly 1.
    EXPECT_DOUBLE_EQ(beamBrightness(2 * v0), 0.5);
    EXPECT_DOUBLE_EQ(beamBrightness(10 * v0), 0.1);
    EXPECT_EQ(dimmed(engine::rgb(255, 128, 1), 1.0), engine::rgb(255, 128, 1));
    // Each channel is scaled by itself and halves go up: 127.5 gives 128, 0.5 gives 1 and, below,
    // 25.5 gives 26.
    EXPECT_EQ(dimmed(engine::rgb(255, 128, 1), 0.5), engine::rgb(128, 64, 1));
    EXPECT_EQ(dimmed(engine::kWhite, 0.1), engine::rgb(26, 26, 26));
}

// v0 is chosen so that the start-up frame at 30K and 30,000 points a second looks as the preview
// draws it: every line in a full colour of the point it leads to. Faster, it dims.
TEST(LaserView, TheStartUpFrameAt30KIsDrawnInItsFullColours)
{
    const std::set<engine::Rgb> full{engine::kRed, engine::kGreen, engine::kBlue, engine::kWhite, engine::kYellow,
                                     engine::kMagenta};
    const RecordingSurface startUp = laserView(startUpFrame(), scanner30K(), 30000);
    const auto lines = startUp.opsOf(SurfaceOp::LineWithColor);
    // Keeps the loop from passing on an empty or nearly empty picture.
    ASSERT_GT(lines.size(), 600u);
    for (const SurfaceOp& line : lines)
        ASSERT_TRUE(full.count(line.color)) << std::hex << line.color;
    EXPECT_EQ(startUp.ops.front().kind, SurfaceOp::Clear);

    // At point step 30 the beam sweeps the same figure in half the points: it is dimmer.
    int dimmer = 0;
    for (const SurfaceOp& line : laserView(startUpFrame(30, engine::ColorChoice::Red), scanner30K(), 30000).opsOf(SurfaceOp::LineWithColor)) {
        EXPECT_EQ(engine::greenOf(line.color), 0);
        // Counts a line once its red has dropped below 230, which is about nine tenths of 255.
        dimmer += engine::redOf(line.color) < 230;
    }
    EXPECT_GT(dimmer, 100);
}

TEST(LaserView, EachLongStretchIsDimmedByItsOwnSpeed)
{
    // A lit zigzag from edge to edge: each hold sweeps across the preview.
    HandPoints zigzag;
    // x swings between 245 and 10, a sweep of 235 pixels, while y creeps from 60 to 178.
    for (int k = 0; k < 60; ++k)
        zigzag.add(k % 2 ? 10.0f : 245.0f, float(60 + 2 * k), 0);
    const engine::Frame frame = frameOf(zigzag);
    for (std::int32_t rate : {12000, 20000, 30000}) {
        ScanPath path;
        const RecordingSurface view = laserView(frame, scanner30K(), rate, &path);
        // A hold is split into equal sub-samples, so this is the time the beam takes for a line
        // that spans just one of them.
        const double sampleSeconds = path.holdSeconds / path.subSamples;
        int checked = 0;
        for (const SurfaceOp& line : view.opsOf(SurfaceOp::LineWithColor)) {
            // A short line may cover several sub-samples, so its length over one sub-sample's time
            // would not be its speed.
            if (length(line) <= 1.5f)
                continue; // joined sub-samples
            // Pixels times 256 are ILDA units, which gives the units a second that beamBrightness
            // takes.
            const double speed = double(length(line)) * 256.0 / sampleSeconds;
            const int expected = engine::redOf(dimmed(engine::kRed, beamBrightness(speed)));
            // The length is worked out again from rounded pixel coordinates, so the channel may
            // round to the neighbouring value.
            EXPECT_LE(std::abs(int(engine::redOf(line.color)) - expected), 1) << speed;
            ++checked;
        }
        EXPECT_GT(checked, 150);
    }
}

TEST(LaserView, BlankedMovesAreNotDrawn)
{
    // A dwell on the left, a blanked jump and a dwell on the right.
    HandPoints list;
    const auto add = [&](float x, std::uint8_t status, int count) {
        for (int k = 0; k < count; ++k)
            list.add(x, 127, status);
    };
    // Each blanked run lasts 30 points, long enough for the beam to come to rest before the light
    // returns. With a much shorter one, lit lines could appear between the two dwells and fail the
    // check on x.
    add(30, 0, 30);
    add(225, 64, 30);
    add(225, 0, 30);
    add(30, 64, 30);
    const RecordingSurface view = laserView(frameOf(list), scanner30K(), 30000);
    const auto lines = view.opsOf(SurfaceOp::LineWithColor);
    ASSERT_FALSE(lines.empty());
    for (const SurfaceOp& line : lines) {
        for (float x : {line.x1, line.x2})
            ASSERT_TRUE(std::abs(x - 30) < 0.01f || std::abs(x - 225) < 0.01f) << x;
        // A dwell is as bright as its colour.
        ASSERT_EQ(line.color, engine::kRed);
    }
}

TEST(LaserView, LitStretchesAreOneUnbrokenPathFromSubSampleToSubSample)
{
    for (auto [scanner, rate] : {std::pair{scanner30K(), 30000}, {scanner12K(), 12000}, {scanner30K(), 2000}}) {
        SCOPED_TRACE(::testing::Message() << scanner.name << " at " << rate);
        ScanPath path;
        const engine::Frame frame = startUpFrame();
        const RecordingSurface view = laserView(frame, scanner, rate, &path);
        const auto lines = view.opsOf(SurfaceOp::LineWithColor);
        // The frame's lit points are its curve points but the last, which the return path takes.
        ASSERT_TRUE(path.points[0].isLit());
        // The first line starts where the beam stands before the first hold, not at the first
        // point's own position.
        EXPECT_EQ((engine::FramePoint{lines.front().x1, lines.front().y1}), previewPointOf(path.startX, path.startY));
        for (std::size_t i = 1; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].x1, lines[i - 1].x2) << i;
            ASSERT_EQ(lines[i].y1, lines[i - 1].y2) << i;
            ASSERT_EQ(lines[i].width, 1);
        }
        // Samples are stored hold after hold, so the last lit one is found by counting. With 181
        // curve points and 10 sub-samples, for instance, it would be 180 * 10 - 1 = 1799.
        const std::size_t lastSample = std::size_t(frame.curvePoints - 1) * std::size_t(path.subSamples) - 1;
        EXPECT_EQ((engine::FramePoint{lines.back().x2, lines.back().y2}),
                  previewPointOf(path.sampleX[lastSample], path.sampleY[lastSample]));
        // Between a point's sub-samples and its neighbours' the lines join only the short steps,
        // never more than a few a point.
        EXPECT_GE(lines.size(), std::size_t(frame.curvePoints - 1));
        EXPECT_LE(lines.size(), std::size_t(frame.curvePoints - 1) * std::size_t(path.subSamples));
    }
}

TEST(LaserView, ShownPointsAreDotsWhereTheBeamIsAtTheEndOfEachLitHold)
{
    const engine::Frame frame = startUpFrame(15, engine::ColorChoice::Mixed, true);
    ScanPath path;
    const RecordingSurface view = laserView(frame, scanner30K(), 30000, &path);
    const auto dots = view.opsOf(SurfaceOp::Point);
    // Positions in the path of the lit points, in drawing order, so that dot i belongs to point
    // lit[i]. Blanked points must leave no dot.
    std::vector<std::size_t> lit;
    for (std::size_t k = 0; k < path.points.size(); ++k)
        if (path.points[k].isLit())
            lit.push_back(k);
    ASSERT_EQ(dots.size(), lit.size());
    for (std::size_t i = 0; i < dots.size(); ++i) {
        // path.x and path.y hold one position a point, the end of its hold, unlike sampleX and
        // sampleY with one for each sub-sample. A beam that lags puts the dot short of the point
        // asked for.
        EXPECT_EQ((engine::FramePoint{dots[i].x1, dots[i].y1}), previewPointOf(path.x[lit[i]], path.y[lit[i]])) << i;
        EXPECT_EQ(dots[i].color, engine::kWhite);
        EXPECT_EQ(dots[i].width, 3);
    }
    for (const SurfaceOp& line : view.opsOf(SurfaceOp::LineWithColor))
        ASSERT_EQ(line.width, 1);
    // Without the points shown, no dots.
    EXPECT_TRUE(laserView(startUpFrame(), scanner30K(), 30000).opsOf(SurfaceOp::Point).empty());
}

} // namespace
} // namespace orvanta::sequence
