/*
 * Draws frames onto a recording preview and checks the point arrays, the status of each point, the
 * lines drawn and the point count caption. A frame is a curve sampled every few degrees followed
 * by a closing, which is a blanked return path for the Float algorithm and a repeat of point 1 for
 * Integer. Entry 0 holds the start of the first line and is not counted as a point. Frames too
 * large for the arrays are thinned by a larger step, and complexities that give no frame must
 * leave the drawer as it was. Expected values come from worked numbers, a separate formula and a
 * brute-force search.
 */
#include "engine/frame.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/colors.h"
#include "tests/support/fakes.h"

namespace orvanta::engine {
namespace {

using testing::Caption;
using testing::FrameDrawer;
using testing::RecordingCaptions;
using testing::RecordingPreview;
using testing::RecordingSurface;
using testing::SurfaceOp;

// Marker for status[0]. Points are numbered from 1, so a draw that changes this entry has written
// outside its points.
constexpr std::uint8_t kUntouchedStatus = 77;
constexpr std::array<Rgb, 6> kCycle{kRed, kGreen, kBlue, kWhite, kYellow, kMagenta};

// A frame drawer with the start-up parameters, a preview and the captions.
class FrameCurveTest : public ::testing::Test {
protected:
    void SetUp() override { drawer->status[0] = kUntouchedStatus; }

    void draw(float amplitude, float complexity, std::uint8_t step)
    {
        drawer->draw(preview, amplitude, complexity, step);
    }
    std::vector<SurfaceOp> lines() const { return preview.opsOf(SurfaceOp::LineWithColor); }

    std::unique_ptr<FrameDrawer> drawer = std::make_unique<FrameDrawer>();
    // Must stay declared before the preview, which is constructed with a reference to it; members
    // are initialised in declaration order.
    RecordingCaptions captions;
    RecordingPreview preview{captions};
};

// Compares with the arrays as they stand after the draw, so it suits only entries that the closing
// has not overwritten since the line was drawn.
void expectLineBetween(const SurfaceOp& op, const FrameDrawer& s, int from, int to)
{
    EXPECT_EQ(op.x1, s.x[from]);
    EXPECT_EQ(op.y1, s.y[from]);
    EXPECT_EQ(op.x2, s.x[to]);
    EXPECT_EQ(op.y2, s.y[to]);
}

TEST_F(FrameCurveTest, StartUpFrameWithTheFloatAlgorithm)
{
    drawer->algorithm = Algorithm::Float;
    draw(52, 26, 15);

    // 26 x 360 = 9360 degrees at step 15 give 9359 / 15 + 1 = 624 curve points, and the Float
    // closing adds 9.
    ASSERT_EQ(drawer->pointCount, 633);
    EXPECT_EQ(captions.text(Caption::Points), "633");
    EXPECT_EQ(captions.count(Caption::Points), 1);

    // Entry 0 is the curve at angle 0: x = (75 + 52) / 1.1 + 127 = 242.4545, where 75 is 127 less
    // the amplitude. Point 1 lies at 1 degree, not 0, and point 2 at 16.
    EXPECT_NEAR(drawer->x[0], 242.4545, 1e-4);
    EXPECT_EQ(drawer->y[0], 127.0f);
    EXPECT_NEAR(drawer->x[1], 242.447, 5e-4);
    EXPECT_NEAR(drawer->y[1], 127.871, 5e-4);
    EXPECT_NEAR(drawer->x[2], 240.619, 5e-4);
    EXPECT_NEAR(drawer->y[2], 140.762, 5e-4);
    EXPECT_NEAR(drawer->x[624], 241.188, 5e-4);
    EXPECT_NEAR(drawer->y[624], 116.221, 5e-4);
    // The return path ends on point 1, so the frame closes on itself.
    EXPECT_NEAR(drawer->x[633], drawer->x[1], 1e-4);
    EXPECT_NEAR(drawer->y[633], drawer->y[1], 1e-4);

    EXPECT_EQ(drawer->status[0], kUntouchedStatus);
    // The return path starts on the last curve point's own entry: 624 curve points leave 1 to 623
    // lit, and the ten return entries 624 to 633 end with the one marked last. That is why the
    // closing adds 9 and not 10.
    for (int i = 1; i <= 633; ++i) {
        const std::uint8_t expected = i < 624 ? kStatusLit : i < 633 ? kStatusBlanked : kStatusLast;
        ASSERT_EQ(drawer->status[i], expected) << "index " << i;
    }

    ASSERT_FALSE(preview.ops.empty());
    EXPECT_EQ(preview.ops.front().kind, SurfaceOp::Clear);
    EXPECT_EQ(preview.opsOf(SurfaceOp::Clear).size(), 1u);
    // The return path is not drawn: one line per curve point, each from the point before.
    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 624u);
    for (int k = 1; k < 624; ++k) {
        SCOPED_TRACE(k);
        expectLineBetween(drawn[k - 1], *drawer, k - 1, k);
        EXPECT_EQ(drawn[k - 1].color, kRed);
        EXPECT_EQ(drawn[k - 1].width, 1);
    }
    // Index 624 now holds the first return point, not the last curve point the line went to.
    EXPECT_EQ(drawn[623].x1, drawer->x[623]);
    EXPECT_GT(std::abs(drawn[623].x2 - drawer->x[624]) + std::abs(drawn[623].y2 - drawer->y[624]), 0.01f);
}

TEST_F(FrameCurveTest, StartUpFrameWithTheIntegerAlgorithmClosesOnPointOne)
{
    drawer->algorithm = Algorithm::Integer;
    draw(52, 26, 15);

    // The same 624 curve points plus two entries that both repeat point 1: 625 is lit and closes
    // the curve, 626 carries the end mark.
    ASSERT_EQ(drawer->pointCount, 626);
    EXPECT_EQ(captions.text(Caption::Points), "626");
    for (int i : {625, 626}) {
        EXPECT_EQ(drawer->x[i], drawer->x[1]);
        EXPECT_EQ(drawer->y[i], drawer->y[1]);
    }
    for (int i = 1; i <= 625; ++i)
        ASSERT_EQ(drawer->status[i], kStatusLit) << "index " << i;
    EXPECT_EQ(drawer->status[626], kStatusLast);
    EXPECT_EQ(drawer->status[0], kUntouchedStatus);

    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 625u);
    for (int k = 1; k <= 624; ++k)
        expectLineBetween(drawn[k - 1], *drawer, k - 1, k);
    expectLineBetween(drawn[624], *drawer, 624, 1);
}

struct CountCase {
    const char* name;
    Algorithm alg;
    float complexity;
    std::uint8_t step;
    // Curve points without the closing, counted after any thinning.
    int curvePoints; // n
};

class FramePointCount : public FrameCurveTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(FramePointCount, GivesTheCurvePointsAndTheClosing)
{
    const CountCase& c = GetParam();
    drawer->algorithm = c.alg;
    draw(52, c.complexity, c.step);

    // The Integer closing adds one drawn line, while the Float return path adds points but no
    // line.
    const int closing = c.alg == Algorithm::Integer ? 2 : 9;
    const int count = c.curvePoints + closing;
    ASSERT_EQ(drawer->pointCount, count);
    EXPECT_EQ(captions.text(Caption::Points), std::to_string(count));
    EXPECT_EQ(drawer->status[count], kStatusLast);
    EXPECT_EQ(lines().size(), std::size_t(c.curvePoints + (c.alg == Algorithm::Integer ? 1 : 0)));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FramePointCount,
    ::testing::Values(CountCase{"StartUpFloat", Algorithm::Float, 26, 15, 624},
                      CountCase{"StartUpInteger", Algorithm::Integer, 26, 15, 624},
                      CountCase{"StartUpStep5", Algorithm::Float, 26, 5, 1872},
                      CountCase{"IntegerTruncatesOneAndAHalf", Algorithm::Integer, 1.5f, 1, 360},
                      CountCase{"CoarsestInteger", Algorithm::Integer, 1, 30, 12},
                      CountCase{"CoarsestIntegerBelowTwo", Algorithm::Integer, 1.99f, 30, 12},
                      CountCase{"CoarsestFloat", Algorithm::Float, 1, 30, 12},
                      // 26.7f lies just above 26.7; the exact product rounds to 9612.
                      CountCase{"ComplexityJustAbove26_7", Algorithm::Float, 26.7f, 1, 9612},
                      CountCase{"HalfDegreeProductIsExact", Algorithm::Float, 26.5f, 1, 9540},
                      // 1.00138891f x 360 is just above 360.5; rounded to float first it would tie to 360.
                      CountCase{"ProductFormedInDouble", Algorithm::Float, 1.00138891f, 1, 361},
                      CountCase{"HalfDegreeTiesDown", Algorithm::Float, 1.0625f, 1, 382},
                      CountCase{"HalfDegreeTiesUp", Algorithm::Float, 1.1875f, 1, 428},
                      CountCase{"LargestFloatThatFits", Algorithm::Float, 27.75f, 1, 9990},
                      CountCase{"IntegerTruncates27_75", Algorithm::Integer, 27.75f, 1, 9720},
                      // Under one degree there are no curve points, only the return path.
                      CountCase{"NoCurvePoints", Algorithm::Float, 0.001f, 1, 0},
                      CountCase{"ThinnedFloat", Algorithm::Float, 52, 1, 9360},
                      CountCase{"ThinnedInteger", Algorithm::Integer, 52, 1, 9360}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    Algorithm alg;
    float complexity;
};

class RefusedFrame : public FrameCurveTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFrame, ChangesNothing)
{
    // A good frame comes first, so that the arrays, the caption and the preview hold something a
    // refused draw could spoil.
    drawer->algorithm = Algorithm::Float;
    drawer->colorChoice = ColorChoice::Mixed;
    draw(52, 26, 15);
    drawer->algorithm = GetParam().alg;
    // The 624 lines just drawn leave the cycle at 0, since 624 is a multiple of 6. Moving it to 3
    // makes an unwanted restart of the cycle visible.
    drawer->cyclePosition = 3;
    const FrameDrawer before = *drawer;
    preview.ops.clear();

    // Amplitude and step differ from the first draw too, so even a partly computed frame would
    // show in the arrays.
    draw(40, GetParam().complexity, 7);

    EXPECT_EQ(drawer->pointCount, before.pointCount);
    EXPECT_EQ(drawer->x, before.x);
    EXPECT_EQ(drawer->y, before.y);
    EXPECT_EQ(drawer->status, before.status);
    EXPECT_EQ(drawer->cyclePosition, before.cyclePosition);
    EXPECT_EQ(drawer->previewColor, before.previewColor);
    EXPECT_TRUE(preview.ops.empty());
    // The one caption is from the first draw; clearing the preview's operations does not clear the
    // captions.
    EXPECT_EQ(captions.count(Caption::Points), 1);
}

// Integer truncates 0.5 and 0.99 to 0, which is refused like a plain zero. A small positive Float
// complexity is not: 0.001 still gives a frame made of the return path alone.
INSTANTIATE_TEST_SUITE_P(Frames, RefusedFrame,
                         ::testing::Values(RefusedCase{"FloatZero", Algorithm::Float, 0.0f},
                                           RefusedCase{"FloatNegativeZero", Algorithm::Float, -0.0f},
                                           RefusedCase{"IntegerHalf", Algorithm::Integer, 0.5f},
                                           RefusedCase{"IntegerJustBelowOne", Algorithm::Integer, 0.99f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameCurveTest, MixedColoursRestartAtRedForEveryFrame)
{
    drawer->colorChoice = ColorChoice::Mixed;
    // Position 3 would begin with white; the frame must start at red whatever the previous one
    // left behind.
    drawer->cyclePosition = 3;
    draw(52, 26, 15);

    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 624u);
    for (std::size_t k = 1; k <= drawn.size(); ++k)
        ASSERT_EQ(drawn[k - 1].color, kCycle[(k - 1) % 6]) << "line " << k;
}

TEST_F(FrameCurveTest, IntegerClosingLineRepeatsTheLastColour)
{
    drawer->algorithm = Algorithm::Integer;
    drawer->colorChoice = ColorChoice::Mixed;
    // 359 / 7 + 1 = 52 curve points, and (52 - 1) % 6 = 3 is white's place in the cycle.
    draw(52, 1, 7); // 52 curve points: the last line is the 52nd colour of the cycle, white

    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 53u);
    EXPECT_EQ(drawn[51].color, kWhite);
    EXPECT_EQ(drawn[52].color, kWhite);
    // 52 % 6 = 4: the closing line reuses the last colour without advancing the cycle, otherwise
    // this would be 5.
    EXPECT_EQ(drawer->cyclePosition, 4);
}

TEST_F(FrameCurveTest, FixedColourDrawsEveryLineInIt)
{
    drawer->algorithm = Algorithm::Integer;
    drawer->colorChoice = ColorChoice::Blue;
    draw(52, 2, 10);
    for (const auto& op : lines())
        ASSERT_EQ(op.color, kBlue);
    EXPECT_EQ(drawer->previewColor, kBlue);
}

TEST_F(FrameCurveTest, HiddenPointsLeaveForeColourAndWidthAlone)
{
    drawer->showPoints = 0;
    draw(52, 26, 15);
    EXPECT_TRUE(preview.opsOf(SurfaceOp::ForeColor).empty());
    EXPECT_TRUE(preview.opsOf(SurfaceOp::Point).empty());
    for (const auto& op : preview.opsOf(SurfaceOp::DrawWidth))
        ASSERT_EQ(op.width, 1);
}

TEST_F(FrameCurveTest, ShownPointsPutAWhiteDotUnderEachLine)
{
    // Both signs are tried because any value other than 0 has to count as shown.
    for (std::int16_t shown : {std::int16_t(-1), std::int16_t(1)}) {
        SCOPED_TRACE(shown);
        preview.ops.clear();
        drawer->showPoints = shown;
        drawer->algorithm = Algorithm::Integer;
        draw(52, 1, 30);

        const auto& ops = preview.ops;
        // One clear, five operations for each of the 12 curve points, and the closing line: 62 in
        // all.
        ASSERT_EQ(ops.size(), 1u + 12u * 5u + 1u);
        EXPECT_EQ(ops[0].kind, SurfaceOp::Clear);
        for (int k = 1; k <= 12; ++k) {
            SCOPED_TRACE(k);
            // Groups of five start after the clear: point 1 at 1, point 2 at 6. The dot comes
            // before the line, so the line is painted over it, and the width must return to 1 in
            // between or the line would be 3 wide.
            const std::size_t at = 1 + std::size_t(k - 1) * 5;
            EXPECT_EQ(ops[at].kind, SurfaceOp::ForeColor);
            EXPECT_EQ(ops[at].color, kWhite);
            EXPECT_EQ(ops[at + 1].kind, SurfaceOp::DrawWidth);
            EXPECT_EQ(ops[at + 1].width, 3);
            EXPECT_EQ(ops[at + 2].kind, SurfaceOp::Point);
            EXPECT_EQ(ops[at + 2].x1, drawer->x[k]);
            EXPECT_EQ(ops[at + 2].y1, drawer->y[k]);
            EXPECT_EQ(ops[at + 3].kind, SurfaceOp::DrawWidth);
            EXPECT_EQ(ops[at + 3].width, 1);
            EXPECT_EQ(ops[at + 4].kind, SurfaceOp::LineWithColor);
            expectLineBetween(ops[at + 4], *drawer, k - 1, k);
        }
        // The closing line brings no dot of its own, since point 1 already has one.
        EXPECT_EQ(ops.back().kind, SurfaceOp::LineWithColor);
        EXPECT_EQ(ops.back().width, 1);
        expectLineBetween(ops.back(), *drawer, 12, 1);
    }
}

// The curve worked out independently: the first term's angle is divided by the complexity before
// its factor, and the factors cross between x and y.
TEST_F(FrameCurveTest, FactorsCrossBetweenTheTerms)
{
    const float amplitude = 30;
    const float complexity = 3.5f;
    const std::uint8_t s = 7;
    drawer->factor1 = 0.62;
    drawer->factor2 = 1.84;
    draw(amplitude, complexity, s);

    const double dividedRadius = 127.0f - amplitude;
    // 3.5 x 360 - 1 = 1259, and 1259 / 7 + 1 = 180 curve points by integer division.
    const int n = int(std::lround(complexity * 360 - 1)) / s + 1;
    ASSERT_EQ(drawer->pointCount, n + 9);
    // Stops before n because that entry already holds the first point of the return path.
    for (int k = 1; k < n; ++k) {
        // The rounded constant is deliberate in the comparison: the results are checked for exact
        // equality after narrowing to float, so a more precise pi or a different order of
        // operations could fail.
        const double t = (1 + (k - 1) * s) * 0.0174533;
        const double x = (dividedRadius * std::cos(t / complexity * 0.62) + amplitude * std::cos(t * 1.84)) / 1.1 + 127;
        const double y = (dividedRadius * std::sin(t / complexity * 1.84) + amplitude * std::sin(t * 0.62)) / 1.1 + 127;
        ASSERT_EQ(drawer->x[k], float(x)) << k;
        ASSERT_EQ(drawer->y[k], float(y)) << k;
    }
}

// Brute force: the smallest step from `step` on at which n plus the closing fits 1..10000.
std::int32_t smallestFittingStep(std::int32_t degrees, std::int32_t step, Algorithm alg)
{
    // The search always ends: as the step grows, the curve shrinks to one point, which fits with
    // either closing. Below one degree there are no curve points and the first step tried is
    // returned.
    const std::int32_t closing = alg == Algorithm::Integer ? 2 : 9;
    for (std::int32_t s = step;; ++s) {
        const std::int32_t n = degrees >= 1 ? (degrees - 1) / s + 1 : 0;
        if (n + closing <= kMaxPoint)
            return s;
    }
}

TEST(FittingStep, IsTheSmallestStepAtWhichTheFrameFits)
{
    struct Case {
        std::int32_t degrees, step;
        Algorithm alg;
        std::int32_t expected;
    };
    // The cases sit on both sides of the limit. For Float, 9991 + 9 = 10000 just fits at step 1,
    // while 9992 needs step 2. 19982 degrees at step 2 give 9991 points and fit; 19983 give 9992
    // and need step 3.
    const Case cases[] = {
        {9991, 1, Algorithm::Float, 1},     {9992, 1, Algorithm::Float, 2},  {9998, 1, Algorithm::Integer, 1},
        {9999, 1, Algorithm::Integer, 2},   {18720, 1, Algorithm::Float, 2}, {18720, 1, Algorithm::Integer, 2},
        {18720, 3, Algorithm::Float, 3},    {0, 5, Algorithm::Float, 5},     {-720, 1, Algorithm::Integer, 1},
        {19983, 1, Algorithm::Float, 3},    {19982, 1, Algorithm::Float, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittingStep(c.degrees, c.step, c.alg), c.expected) << c.degrees << " " << c.step << " " << int(c.alg);

    // The sweep ends at 19120 degrees, where step 2 still fits, so the change from step 2 to 3 is
    // covered only by the table above.
    for (Algorithm alg : {Algorithm::Float, Algorithm::Integer})
        for (std::int32_t degrees = -1; degrees <= 52 * 360 + 400; ++degrees)
            for (std::int32_t step = 1; step <= 30; ++step)
                ASSERT_EQ(fittingStep(degrees, step, alg), smallestFittingStep(degrees, step, alg))
                    << degrees << " " << step << " " << int(alg);
}

TEST_F(FrameCurveTest, OversizedFramesAreThinnedToTheFittingStep)
{
    struct Case {
        Algorithm alg;
        float complexity;
    };
    // Each is too large for step 1. The smallest, 27.8, gives 10008 degrees, and Integer 28.9 is
    // cut to 28, which gives 10080.
    const Case cases[] = {{Algorithm::Float, 27.8f},   {Algorithm::Float, 28},   {Algorithm::Float, 40.5f},
                          {Algorithm::Float, 52},      {Algorithm::Integer, 28.9f}, {Algorithm::Integer, 40},
                          {Algorithm::Integer, 52}};
    for (const auto [alg, complexity] : cases) {
        SCOPED_TRACE(std::to_string(complexity) + " alg " + std::to_string(int(alg)));
        drawer->algorithm = alg;
        drawer->status[0] = kUntouchedStatus;
        draw(52, complexity, 1);

        // Repeats the drawer's own order: truncate for Integer, then multiply in double, then
        // round. Multiplying in float could round differently and lead to another point count.
        const double used = alg == Algorithm::Integer ? std::floor(complexity) : complexity;
        const std::int32_t degrees = std::int32_t(std::nearbyint(used * 360));
        const std::int32_t step = fittingStep(degrees, 1, alg);
        ASSERT_GT(step, 1);
        ASSERT_EQ(step, smallestFittingStep(degrees, 1, alg));
        const int closing = alg == Algorithm::Integer ? 2 : 9;
        ASSERT_EQ(drawer->pointCount, (degrees - 1) / step + 1 + closing);
        ASSERT_LE(drawer->pointCount, kMaxPoint);
        EXPECT_EQ(drawer->status[drawer->pointCount], kStatusLast);
        // Nothing spilled into the entries that follow the arrays' last index.
        EXPECT_EQ(drawer->y[0], 127.0f);
        EXPECT_EQ(drawer->status[0], kUntouchedStatus);
        EXPECT_EQ(drawer->showPoints, 0);

        // The thinned frame is the frame drawn at the fitting step.
        FrameDrawer direct;
        direct.algorithm = alg;
        RecordingPreview otherPreview;
        direct.draw(otherPreview, 52, complexity, std::uint8_t(step));
        ASSERT_EQ(direct.pointCount, drawer->pointCount);
        // Starts at entry 0 and runs through the closing, so the start point and the return path
        // must match as well as the curve.
        for (int i = 0; i <= drawer->pointCount; ++i) {
            ASSERT_EQ(direct.x[i], drawer->x[i]) << i;
            ASSERT_EQ(direct.y[i], drawer->y[i]) << i;
        }
    }
}

} // namespace
} // namespace orvanta::engine
