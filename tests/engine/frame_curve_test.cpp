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
using testing::PointList;
using testing::RecordingCaptions;
using testing::RecordingPreview;
using testing::RecordingSurface;
using testing::SurfaceOp;

constexpr std::uint8_t kUntouchedStatus = 77;
constexpr std::array<Rgb, 6> kCycle{kRed, kGreen, kBlue, kWhite, kYellow, kMagenta};

// A point list with the start-up parameters, a preview and the captions.
class FrameCurveTest : public ::testing::Test {
protected:
    void SetUp() override { state->PointStatus[0] = kUntouchedStatus; }

    void draw(float amplitude, float complexity, std::uint8_t step)
    {
        state->draw(preview, amplitude, complexity, step);
    }
    std::vector<SurfaceOp> lines() const { return preview.opsOf(SurfaceOp::LineWithColor); }

    std::unique_ptr<PointList> state = std::make_unique<PointList>();
    RecordingCaptions captions;
    RecordingPreview preview{captions};
};

void expectLineBetween(const SurfaceOp& op, const PointList& s, int from, int to)
{
    EXPECT_EQ(op.x1, s.PointX[from]);
    EXPECT_EQ(op.y1, s.PointY[from]);
    EXPECT_EQ(op.x2, s.PointX[to]);
    EXPECT_EQ(op.y2, s.PointY[to]);
}

TEST_F(FrameCurveTest, StartUpFrameWithTheFloatAlgorithm)
{
    state->AlgMode = Algorithm::Float;
    draw(52, 26, 15);

    ASSERT_EQ(state->PointCount, 633);
    EXPECT_EQ(captions.text(Caption::PointCount), "633");
    EXPECT_EQ(captions.count(Caption::PointCount), 1);

    EXPECT_NEAR(state->PointX[0], 242.4545, 1e-4);
    EXPECT_EQ(state->PointY[0], 127.0f);
    EXPECT_NEAR(state->PointX[1], 242.447, 5e-4);
    EXPECT_NEAR(state->PointY[1], 127.871, 5e-4);
    EXPECT_NEAR(state->PointX[2], 240.619, 5e-4);
    EXPECT_NEAR(state->PointY[2], 140.762, 5e-4);
    EXPECT_NEAR(state->PointX[624], 241.188, 5e-4);
    EXPECT_NEAR(state->PointY[624], 116.221, 5e-4);
    EXPECT_NEAR(state->PointX[633], state->PointX[1], 1e-4);
    EXPECT_NEAR(state->PointY[633], state->PointY[1], 1e-4);

    EXPECT_EQ(state->PointStatus[0], kUntouchedStatus);
    for (int i = 1; i <= 633; ++i) {
        const std::uint8_t expected = i < 624 ? kStatusLit : i < 633 ? kStatusBlanked : kStatusLast;
        ASSERT_EQ(state->PointStatus[i], expected) << "index " << i;
    }

    ASSERT_FALSE(preview.ops.empty());
    EXPECT_EQ(preview.ops.front().kind, SurfaceOp::Clear);
    EXPECT_EQ(preview.opsOf(SurfaceOp::Clear).size(), 1u);
    // The return path is not drawn: one line per curve point, each from the point before.
    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 624u);
    for (int k = 1; k < 624; ++k) {
        SCOPED_TRACE(k);
        expectLineBetween(drawn[k - 1], *state, k - 1, k);
        EXPECT_EQ(drawn[k - 1].color, kRed);
        EXPECT_EQ(drawn[k - 1].width, 1);
    }
    // Index 624 now holds the first return point, not the last curve point the line went to.
    EXPECT_EQ(drawn[623].x1, state->PointX[623]);
    EXPECT_GT(std::abs(drawn[623].x2 - state->PointX[624]) + std::abs(drawn[623].y2 - state->PointY[624]), 0.01f);
}

TEST_F(FrameCurveTest, StartUpFrameWithTheIntegerAlgorithmClosesOnPointOne)
{
    state->AlgMode = Algorithm::Integer;
    draw(52, 26, 15);

    ASSERT_EQ(state->PointCount, 626);
    EXPECT_EQ(captions.text(Caption::PointCount), "626");
    for (int i : {625, 626}) {
        EXPECT_EQ(state->PointX[i], state->PointX[1]);
        EXPECT_EQ(state->PointY[i], state->PointY[1]);
    }
    for (int i = 1; i <= 625; ++i)
        ASSERT_EQ(state->PointStatus[i], kStatusLit) << "index " << i;
    EXPECT_EQ(state->PointStatus[626], kStatusLast);
    EXPECT_EQ(state->PointStatus[0], kUntouchedStatus);

    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 625u);
    for (int k = 1; k <= 624; ++k)
        expectLineBetween(drawn[k - 1], *state, k - 1, k);
    expectLineBetween(drawn[624], *state, 624, 1);
}

struct CountCase {
    const char* name;
    Algorithm alg;
    float complexity;
    std::uint8_t step;
    int curvePoints; // n
};

class FramePointCount : public FrameCurveTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(FramePointCount, GivesTheCurvePointsAndTheClosing)
{
    const CountCase& c = GetParam();
    state->AlgMode = c.alg;
    draw(52, c.complexity, c.step);

    const int closing = c.alg == Algorithm::Integer ? 2 : 9;
    const int count = c.curvePoints + closing;
    ASSERT_EQ(state->PointCount, count);
    EXPECT_EQ(captions.text(Caption::PointCount), std::to_string(count));
    EXPECT_EQ(state->PointStatus[count], kStatusLast);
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
    state->AlgMode = Algorithm::Float;
    state->ColorSel = ColorChoice::Mixed;
    draw(52, 26, 15);
    state->AlgMode = GetParam().alg;
    state->CurColor = 3;
    const PointList before = *state;
    preview.ops.clear();

    draw(40, GetParam().complexity, 7);

    EXPECT_EQ(state->PointCount, before.PointCount);
    EXPECT_EQ(state->PointX, before.PointX);
    EXPECT_EQ(state->PointY, before.PointY);
    EXPECT_EQ(state->PointStatus, before.PointStatus);
    EXPECT_EQ(state->CurColor, before.CurColor);
    EXPECT_EQ(state->DrawColor, before.DrawColor);
    EXPECT_TRUE(preview.ops.empty());
    EXPECT_EQ(captions.count(Caption::PointCount), 1);
}

INSTANTIATE_TEST_SUITE_P(Frames, RefusedFrame,
                         ::testing::Values(RefusedCase{"FloatZero", Algorithm::Float, 0.0f},
                                           RefusedCase{"FloatNegativeZero", Algorithm::Float, -0.0f},
                                           RefusedCase{"IntegerHalf", Algorithm::Integer, 0.5f},
                                           RefusedCase{"IntegerJustBelowOne", Algorithm::Integer, 0.99f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameCurveTest, MixedColoursRestartAtRedForEveryFrame)
{
    state->ColorSel = ColorChoice::Mixed;
    state->CurColor = 3;
    draw(52, 26, 15);

    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 624u);
    for (std::size_t k = 1; k <= drawn.size(); ++k)
        ASSERT_EQ(drawn[k - 1].color, kCycle[(k - 1) % 6]) << "line " << k;
}

TEST_F(FrameCurveTest, IntegerClosingLineRepeatsTheLastColour)
{
    state->AlgMode = Algorithm::Integer;
    state->ColorSel = ColorChoice::Mixed;
    draw(52, 1, 7); // 52 curve points: the last line is the 52nd colour of the cycle, white

    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 53u);
    EXPECT_EQ(drawn[51].color, kWhite);
    EXPECT_EQ(drawn[52].color, kWhite);
    EXPECT_EQ(state->CurColor, 4);
}

TEST_F(FrameCurveTest, FixedColourDrawsEveryLineInIt)
{
    state->AlgMode = Algorithm::Integer;
    state->ColorSel = ColorChoice::Blue;
    draw(52, 2, 10);
    for (const auto& op : lines())
        ASSERT_EQ(op.color, kBlue);
    EXPECT_EQ(state->DrawColor, kBlue);
}

TEST_F(FrameCurveTest, HiddenPointsLeaveForeColourAndWidthAlone)
{
    state->ShowPoints = 0;
    draw(52, 26, 15);
    EXPECT_TRUE(preview.opsOf(SurfaceOp::ForeColor).empty());
    EXPECT_TRUE(preview.opsOf(SurfaceOp::Point).empty());
    for (const auto& op : preview.opsOf(SurfaceOp::DrawWidth))
        ASSERT_EQ(op.width, 1);
}

TEST_F(FrameCurveTest, ShownPointsPutAWhiteDotUnderEachLine)
{
    for (std::int16_t shown : {std::int16_t(-1), std::int16_t(1)}) {
        SCOPED_TRACE(shown);
        preview.ops.clear();
        state->ShowPoints = shown;
        state->AlgMode = Algorithm::Integer;
        draw(52, 1, 30);

        const auto& ops = preview.ops;
        ASSERT_EQ(ops.size(), 1u + 12u * 5u + 1u);
        EXPECT_EQ(ops[0].kind, SurfaceOp::Clear);
        for (int k = 1; k <= 12; ++k) {
            SCOPED_TRACE(k);
            const std::size_t at = 1 + std::size_t(k - 1) * 5;
            EXPECT_EQ(ops[at].kind, SurfaceOp::ForeColor);
            EXPECT_EQ(ops[at].color, kWhite);
            EXPECT_EQ(ops[at + 1].kind, SurfaceOp::DrawWidth);
            EXPECT_EQ(ops[at + 1].width, 3);
            EXPECT_EQ(ops[at + 2].kind, SurfaceOp::Point);
            EXPECT_EQ(ops[at + 2].x1, state->PointX[k]);
            EXPECT_EQ(ops[at + 2].y1, state->PointY[k]);
            EXPECT_EQ(ops[at + 3].kind, SurfaceOp::DrawWidth);
            EXPECT_EQ(ops[at + 3].width, 1);
            EXPECT_EQ(ops[at + 4].kind, SurfaceOp::LineWithColor);
            expectLineBetween(ops[at + 4], *state, k - 1, k);
        }
        EXPECT_EQ(ops.back().kind, SurfaceOp::LineWithColor);
        EXPECT_EQ(ops.back().width, 1);
        expectLineBetween(ops.back(), *state, 12, 1);
    }
}

// The curve worked out independently: the first term's angle is divided by C before its
// factor, and the factors cross between x and y.
TEST_F(FrameCurveTest, FactorsCrossBetweenTheTerms)
{
    const float A = 30;
    const float C = 3.5f;
    const std::uint8_t s = 7;
    state->Factor1 = 0.62;
    state->Factor2 = 1.84;
    draw(A, C, s);

    const double R = 127.0f - A;
    const int n = int(std::lround(C * 360 - 1)) / s + 1;
    ASSERT_EQ(state->PointCount, n + 9);
    for (int k = 1; k < n; ++k) {
        const double t = (1 + (k - 1) * s) * 0.0174533;
        const double x = (R * std::cos(t / C * 0.62) + A * std::cos(t * 1.84)) / 1.1 + 127;
        const double y = (R * std::sin(t / C * 1.84) + A * std::sin(t * 0.62)) / 1.1 + 127;
        ASSERT_EQ(state->PointX[k], float(x)) << k;
        ASSERT_EQ(state->PointY[k], float(y)) << k;
    }
}

// Brute force: the smallest step from `step` on at which n plus the closing fits 1..10000.
std::int32_t smallestFittingStep(std::int32_t L, std::int32_t step, Algorithm alg)
{
    const std::int32_t closing = alg == Algorithm::Integer ? 2 : 9;
    for (std::int32_t s = step;; ++s) {
        const std::int32_t n = L >= 1 ? (L - 1) / s + 1 : 0;
        if (n + closing <= kMaxPoint)
            return s;
    }
}

TEST(FittingStep, IsTheSmallestStepAtWhichTheFrameFits)
{
    struct Case {
        std::int32_t L, step;
        Algorithm alg;
        std::int32_t expected;
    };
    const Case cases[] = {
        {9991, 1, Algorithm::Float, 1},     {9992, 1, Algorithm::Float, 2},  {9998, 1, Algorithm::Integer, 1},
        {9999, 1, Algorithm::Integer, 2},   {18720, 1, Algorithm::Float, 2}, {18720, 1, Algorithm::Integer, 2},
        {18720, 3, Algorithm::Float, 3},    {0, 5, Algorithm::Float, 5},     {-720, 1, Algorithm::Integer, 1},
        {19983, 1, Algorithm::Float, 3},    {19982, 1, Algorithm::Float, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittingStep(c.L, c.step, c.alg), c.expected) << c.L << " " << c.step << " " << int(c.alg);

    for (Algorithm alg : {Algorithm::Float, Algorithm::Integer})
        for (std::int32_t L = -1; L <= 52 * 360 + 400; ++L)
            for (std::int32_t step = 1; step <= 30; ++step)
                ASSERT_EQ(fittingStep(L, step, alg), smallestFittingStep(L, step, alg))
                    << L << " " << step << " " << int(alg);
}

TEST_F(FrameCurveTest, OversizedFramesAreThinnedToTheFittingStep)
{
    struct Case {
        Algorithm alg;
        float complexity;
    };
    const Case cases[] = {{Algorithm::Float, 27.8f}, {Algorithm::Float, 28}, {Algorithm::Float, 40.5f}, {Algorithm::Float, 52},
                          {Algorithm::Integer, 28.9f}, {Algorithm::Integer, 40}, {Algorithm::Integer, 52}};
    for (const auto [alg, complexity] : cases) {
        SCOPED_TRACE(std::to_string(complexity) + " alg " + std::to_string(int(alg)));
        state->AlgMode = alg;
        state->PointStatus[0] = kUntouchedStatus;
        draw(52, complexity, 1);

        const double C = alg == Algorithm::Integer ? std::floor(complexity) : complexity;
        const std::int32_t L = std::int32_t(std::nearbyint(C * 360));
        const std::int32_t step = fittingStep(L, 1, alg);
        ASSERT_GT(step, 1);
        ASSERT_EQ(step, smallestFittingStep(L, 1, alg));
        const int closing = alg == Algorithm::Integer ? 2 : 9;
        ASSERT_EQ(state->PointCount, (L - 1) / step + 1 + closing);
        ASSERT_LE(state->PointCount, kMaxPoint);
        EXPECT_EQ(state->PointStatus[state->PointCount], kStatusLast);
        // Nothing spilled into the entries that follow the arrays' last index.
        EXPECT_EQ(state->PointY[0], 127.0f);
        EXPECT_EQ(state->PointStatus[0], kUntouchedStatus);
        EXPECT_EQ(state->ShowPoints, 0);

        // The thinned frame is the frame drawn at the fitting step.
        PointList direct;
        direct.AlgMode = alg;
        RecordingPreview otherPreview;
        direct.draw(otherPreview, 52, complexity, std::uint8_t(step));
        ASSERT_EQ(direct.PointCount, state->PointCount);
        for (int i = 0; i <= state->PointCount; ++i) {
            ASSERT_EQ(direct.PointX[i], state->PointX[i]) << i;
            ASSERT_EQ(direct.PointY[i], state->PointY[i]) << i;
        }
    }
}

} // namespace
} // namespace orvanta::engine
