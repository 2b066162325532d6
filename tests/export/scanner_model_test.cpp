#include "export/scanner_model.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/colors.h"
#include "engine/frame.h"
#include "engine/numeric.h"
#include "export/ilda_writer.h"
#include "tests/export/given_points.h"
#include "tests/export/scan_reference.h"
#include "tests/support/ilda_reader.h"

namespace orvanta::sequence {
namespace {

using testing::frameOf;
using testing::GivenPoints;

constexpr double kPi = std::numbers::pi;

// The start-up frame: A 52, C 26, step 15, 633 points.
engine::Frame startUpFrame()
{
    engine::FrameParameters p;
    p.previewColor = engine::kRed;
    return *engine::computeFrame(p, 52.0f, 26.0f, 15, {});
}

// Points 1..n at (x(k), y(k)) in preview pixels, all lit, coloured red.
template <typename X, typename Y>
engine::Frame frameOfPoints(int n, X x, Y y)
{
    GivenPoints list;
    for (int k = 1; k <= n; ++k) {
        list.x.push_back(float(x(k)));
        list.y.push_back(float(y(k)));
        list.status.push_back(engine::kStatusLit);
    }
    return frameOf(list);
}

// The unit step response of x'' + 2 zeta omega x' + omega^2 x = omega^2 u at time t.
double stepResponse(double naturalHz, double zeta, double t)
{
    const double w = 2 * kPi * naturalHz;
    if (zeta < 1) {
        const double wd = w * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w * t) * (std::cos(wd * t) + zeta * w / wd * std::sin(wd * t));
    }
    if (zeta == 1)
        return 1 - std::exp(-w * t) * (1 + w * t);
    const double g = w * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * w + g, r2 = -zeta * w - g;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

TEST(ScannerModel, NamedScannersMatchWithoutRegardToCaseAndOthersAreRefused)
{
    struct Row {
        const char* name;
        std::optional<Scanner> scanner;
    };
    const Row rows[] = {
        {"30K", Scanner{"30K", false, 2400, 0.7}}, {"30k", scanner30K()},     {"12K", Scanner{"12K", false, 960, 0.7}},
        {"12k", scanner12K()},                     {"Ideal", idealScanner()}, {"IDEAL", idealScanner()},
        {"ideal", idealScanner()},                 {"", std::nullopt},        {"30", std::nullopt},
        {"30K ", std::nullopt},                    {" 12K", std::nullopt},    {"20K", std::nullopt},
        {"custom", std::nullopt},                  {"30KK", std::nullopt},    {"Idea", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scannerNamed(row.name), row.scanner);
    }
    EXPECT_TRUE(idealScanner().ideal);
}

TEST(ScannerModel, CustomScannersNeedAPositiveFrequencyAndDamping)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(customScanner(1500, 0.5), (Scanner{"custom", false, 1500, 0.5}));
    EXPECT_TRUE(customScanner(1e-3, 40).has_value());
    for (auto [hz, zeta] : {std::pair{0.0, 0.7}, {-2400.0, 0.7}, {nan, 0.7}, {inf, 0.7}, {2400.0, 0.0},
                            {2400.0, -0.7}, {2400.0, nan}, {2400.0, inf}}) {
        SCOPED_TRACE(::testing::Message() << hz << " Hz, damping " << zeta);
        EXPECT_FALSE(customScanner(hz, zeta).has_value());
    }
    EXPECT_THROW(ScanModel(scanner30K(), 0), std::invalid_argument);
    EXPECT_THROW(ScanModel(scanner30K(), -30000), std::invalid_argument);
    EXPECT_THROW(ScanModel((Scanner{"custom", false, 0, 0.7}), 30000), std::invalid_argument);
}

TEST(ScannerModel, InputIsTheSavedFilesCoordinatesInBothFormats)
{
    GivenPoints list;
    // Both ends of both axes (255 is held at +127 on X), the centre, halves to even, blanked.
    list.set({{0, 0, 0}, {255, 255, 0}, {127, 127, 64}, {126.5f, 127.5f, 0}, {3.49f, 200.51f, 64}, {40, 90, 192}});
    list.colorChoice = engine::ColorChoice::Mixed;
    const engine::Frame frame = frameOf(list);
    const std::vector<IldaPoint> expected{{-32512, 32512, 0, 0},  {32512, -32768, 0, 24}, {0, 0, 64, 40},
                                          {-256, -256, 0, 56},    {-31744, -18944, 64, 16}, {-22272, 9472, 192, 48}};
    EXPECT_EQ(ildaPointsOf(frame), expected);
    // Every coordinate byte and every half between two, on both axes, as both formats write them.
    GivenPoints everyByte;
    for (int k = 0; k <= 510; ++k) {
        everyByte.x.push_back(float(k) / 2);
        everyByte.y.push_back(255.0f - float(k) / 2);
        everyByte.status.push_back(k % 3 ? engine::kStatusLit : engine::kStatusBlanked);
    }
    everyByte.colorChoice = engine::ColorChoice::Mixed;
    for (const engine::Frame& f : {frame, frameOf(everyByte)}) {
        const std::vector<IldaPoint> points = ildaPointsOf(f);
        for (IldaFormat format : {IldaFormat::Indexed, IldaFormat::TrueColor}) {
            std::vector<std::uint8_t> bytes;
            appendFrame(bytes, f, 0, 1, format);
            appendEndHeader(bytes, format);
            const auto records = testing::readIlda(bytes, int(format)).frames.at(0).records;
            ASSERT_EQ(records.size(), points.size());
            for (std::size_t k = 0; k < points.size(); ++k) {
                ASSERT_EQ(records[k].x, points[k].x) << k;
                ASSERT_EQ(records[k].y, points[k].y) << k;
                ASSERT_EQ(records[k].status, points[k].status) << k;
                if (format == IldaFormat::Indexed) {
                    ASSERT_EQ(records[k].color, points[k].colorIndex) << k;
                }
            }
        }
    }
    GivenPoints outside;
    outside.set({{10, 10, 0}, {255.6f, 10, 0}});
    EXPECT_THROW(ildaPointsOf(frameOf(outside)), engine::ConversionOverflow);
}

// A step from the left edge to the right edge held for n points, after n points on the left edge
// (the frame's last point, where the model starts at rest): the second pass's first n positions
// are the step response at the hold ends.
TEST(ScannerModel, StepResponseIsTheClosedFormAtEveryHoldEnd)
{
    const int n = 1000;
    const std::int32_t rate = 100000;
    const engine::Frame frame = frameOfPoints(2 * n, [&](int k) { return k <= n ? 255 : 0; }, [](int) { return 127; });
    const double from = -32512, to = 32512;
    for (auto [hz, zeta] : {std::pair{2400.0, 0.7}, {960.0, 0.7}, {2400.0, 0.3}, {2400.0, 0.999999}, {2400.0, 1.0},
                            {2400.0, 1.000001}, {3000.0, 2.0}}) {
        SCOPED_TRACE(::testing::Message() << hz << " Hz, damping " << zeta);
        const ScanPath path = simulateScan(frame, ScanModel(*customScanner(hz, zeta), rate));
        for (int k = 1; k <= n; ++k) {
            const double expected = from + (to - from) * stepResponse(hz, zeta, double(k) / rate);
            ASSERT_NEAR(path.x[std::size_t(k - 1)], expected, 1e-6) << "point " << k;
            ASSERT_DOUBLE_EQ(path.y[std::size_t(k - 1)], 0.0);
        }
    }
}

TEST(ScannerModel, StepOvershootsAndPeaksAsAnUnderdampedSystemDoes)
{
    const int n = 1000;
    const std::int32_t rate = 100000;
    const double T = 1.0 / rate;
    const engine::Frame frame = frameOfPoints(2 * n, [&](int k) { return k <= n ? 255 : 0; }, [](int) { return 127; });
    for (auto [hz, zeta] : {std::pair{2400.0, 0.7}, {960.0, 0.7}, {2400.0, 0.3}}) {
        SCOPED_TRACE(::testing::Message() << hz << " Hz, damping " << zeta);
        const ScanPath path = simulateScan(frame, ScanModel(*customScanner(hz, zeta), rate));
        int peak = 0;
        for (int k = 1; k < n; ++k)
            if (path.x[std::size_t(k)] > path.x[std::size_t(peak)])
                peak = k;
        const double overshoot = (path.x[std::size_t(peak)] - 32512) / 65024;
        const double omega = 2 * kPi * hz;
        const double peakTime = kPi / (omega * std::sqrt(1 - zeta * zeta));
        // The peak falls between two hold ends; it is flat there, so the nearest one is within a
        // part in a thousand of it.
        EXPECT_NEAR(overshoot, std::exp(-kPi * zeta / std::sqrt(1 - zeta * zeta)), 1e-3);
        EXPECT_NEAR(double(peak + 1) * T, peakTime, T);
    }
}

// A steady circle: x and y each go round a sine of m turns per frame. With the frame repeated the
// second pass is periodic, so each axis's output at the circle's frequency is the input's there
// times the response at the hold ends G; it is compared with G from the closed-form step
// response, and with the transfer function H(j Omega) = omega^2 / (omega^2 - Omega^2 + 2 j zeta
// omega Omega) for a staircase of holds: its fundamental is sinc(Omega T / 2) of the sine, half a
// hold ahead of the hold ends.
TEST(ScannerModel, SteadyCircleHasTheGainAndPhaseOfTheTransferFunction)
{
    using Complex = std::complex<double>;
    for (auto [hz, zeta, rate, perTurn] : {std::tuple{2400.0, 0.7, 30000, 40}, {960.0, 0.7, 12000, 24},
                                           {2400.0, 0.7, 30000, 16}, {1500.0, 1.5, 20000, 50}}) {
        SCOPED_TRACE(::testing::Message() << hz << " Hz, damping " << zeta << ", " << perTurn << " points a turn");
        const int turns = 6;
        const int n = turns * perTurn;
        const double radius = 100;
        const engine::Frame frame = frameOfPoints(
            n, [&](int k) { return 127 + radius * std::cos(2 * kPi * k / perTurn); },
            [&](int k) { return 127 + radius * std::sin(2 * kPi * k / perTurn); });
        const ScanPath path = simulateScan(frame, ScanModel(*customScanner(hz, zeta), rate));

        const double T = 1.0 / rate;
        const double Omega = 2 * kPi * rate / perTurn;
        // G from the step response: the response at the hold ends to one hold of 1 is
        // s(kT) - s((k - 1)T), k >= 1.
        Complex g = 0;
        for (int k = 1; k < 20000; ++k)
            g += (stepResponse(hz, zeta, k * T) - stepResponse(hz, zeta, (k - 1) * T))
                 * std::polar(1.0, -Omega * (k - 1) * T);
        const double w = 2 * kPi * hz;
        const Complex h = w * w / Complex(w * w - Omega * Omega, 2 * zeta * w * Omega);
        const double hold = std::sin(Omega * T / 2) / (Omega * T / 2);

        const auto atCircle = [&](auto value) {
            Complex sum = 0;
            for (int k = 0; k < n; ++k)
                sum += value(k) * std::polar(1.0, -2 * kPi * turns * (k + 1) / n);
            return sum;
        };
        for (bool yAxis : {false, true}) {
            const Complex in = atCircle([&](int k) { return double(yAxis ? path.points[std::size_t(k)].y : path.points[std::size_t(k)].x); });
            const Complex out = atCircle([&](int k) { return yAxis ? path.y[std::size_t(k)] : path.x[std::size_t(k)]; });
            const Complex measured = out / in;
            EXPECT_NEAR(std::abs(measured), std::abs(g), 1e-9);
            EXPECT_NEAR(std::arg(measured), std::arg(g), 1e-9);
            // Up to the staircase's images beyond the rate, which the scanner all but removes.
            EXPECT_NEAR(std::abs(measured), std::abs(h) * hold, 2e-3 * std::abs(h));
            EXPECT_NEAR(std::arg(measured), std::arg(h) + Omega * T / 2, 2e-3);
        }
    }
}

TEST(ScannerModel, AVeryFastScannerStandsOnEveryPoint)
{
    const engine::Frame frame = startUpFrame();
    for (auto [hz, zeta] : {std::pair{2e5, 0.7}, {1e7, 1.0}, {1e8, 3.0}, {1e12, 0.7}, {1e12, 5.0}}) {
        SCOPED_TRACE(::testing::Message() << hz << " Hz, damping " << zeta);
        const ScanFigures f = scanFigures(frame, ScanModel(*customScanner(hz, zeta), 30000));
        EXPECT_EQ(f.points, 633);
        EXPECT_LT(f.maxDeviation, 1e-3);
        EXPECT_GE(f.maxDeviation, 0.0);
        EXPECT_LE(f.maxLitDeviation, f.maxDeviation);
    }
    const ScanPath ideal = simulateScan(frame, ScanModel(idealScanner(), 30000));
    EXPECT_EQ(scanFiguresOf(ideal), (ScanFigures{633, 0, 0, 0}));
    EXPECT_TRUE(ideal.ideal);
    // The 30K scanner is far from the ideal on this frame: its circles of 24 points lag.
    const ScanFigures real = scanFigures(frame, ScanModel(scanner30K(), 30000));
    EXPECT_GT(real.meanLitDeviation, 1000.0);
}

TEST(ScannerModel, FiguresAgreeWithAFineStepIntegration)
{
    GivenPoints jumps; // lit corners and a blanked jump, and the Float return path's statuses
    jumps.set({{20, 20, 0}, {20, 20, 0}, {230, 20, 0}, {230, 230, 0}, {20, 230, 64}, {20, 20, 64}, {127, 127, 0},
               {127, 127, 192}});
    const engine::Frame frames[] = {startUpFrame(), frameOf(jumps)};
    for (const engine::Frame& frame : frames) {
        for (auto [hz, zeta, rate] : {std::tuple{2400.0, 0.7, 30000}, {960.0, 0.7, 20000}, {1500.0, 1.0, 12000},
                                      {800.0, 2.5, 30000}, {3000.0, 0.2, 1000}}) {
            SCOPED_TRACE(::testing::Message() << frame.pointCount() << " points, " << hz << " Hz, damping " << zeta
                                              << ", " << rate << " points a second");
            const ScanModel model(*customScanner(hz, zeta), rate);
            const testing::ReferenceScan reference = testing::referenceScan(frame, hz, zeta, rate);
            const ScanPath path = simulateScan(frame, model);
            ASSERT_EQ(path.x.size(), reference.x.size());
            for (std::size_t k = 0; k < path.x.size(); ++k) {
                ASSERT_NEAR(path.x[k], reference.x[k], 1e-3) << k;
                ASSERT_NEAR(path.y[k], reference.y[k], 1e-3) << k;
            }
            const ScanFigures f = scanFigures(frame, model);
            EXPECT_NEAR(f.maxDeviation, reference.maxDeviation, 1e-3);
            EXPECT_NEAR(f.maxLitDeviation, reference.maxLitDeviation, 1e-3);
            EXPECT_NEAR(f.meanLitDeviation, reference.meanLitDeviation, 1e-3);
            EXPECT_EQ(f, scanFiguresOf(path));
        }
    }
}

TEST(ScannerModel, FramesWithoutLitPointsHaveNoLitDeviation)
{
    GivenPoints dark;
    dark.set({{10, 10, 64}, {240, 200, 64}, {30, 60, 192}});
    const ScanFigures f = scanFigures(frameOf(dark), ScanModel(scanner12K(), 30000));
    EXPECT_EQ(f.points, 3);
    EXPECT_GT(f.maxDeviation, 1000.0);
    EXPECT_EQ(f.maxLitDeviation, 0.0);
    EXPECT_EQ(f.meanLitDeviation, 0.0);
}

TEST(ScannerModel, SubSamplesLieOnThePathWithinEachHold)
{
    const engine::Frame frame = startUpFrame();
    for (auto [scanner, rate, subSamples] :
         {std::tuple{scanner30K(), 30000, 4}, {scanner12K(), 12000, 4}, {scanner30K(), 4000, 10}, {scanner30K(), 1000, 32}}) {
        SCOPED_TRACE(::testing::Message() << scanner.name << " at " << rate);
        const ScanModel model(scanner, rate);
        const ScanPath path = simulateScan(frame, model);
        ASSERT_EQ(path.subSamples, subSamples);
        const auto s = std::size_t(subSamples);
        ASSERT_EQ(path.sampleX.size(), path.x.size() * s);
        // The sub-samples are the path at shorter holds: the last is the point's position, and a
        // model at subSamples times the rate, each point repeated, passes through all of them.
        GivenPoints repeated;
        for (std::size_t j = 1; j < frame.x.size(); ++j)
            for (std::size_t r = 0; r < s; ++r) {
                repeated.x.push_back(frame.x[j]);
                repeated.y.push_back(frame.y[j]);
                repeated.status.push_back(frame.status[j]);
            }
        const ScanPath fine = simulateScan(frameOf(repeated), ScanModel(scanner, rate * std::int32_t(s)));
        for (std::size_t k = 0; k < path.x.size(); ++k) {
            ASSERT_FLOAT_EQ(path.sampleX[k * s + s - 1], float(path.x[k]));
            for (std::size_t j = 0; j < s; ++j) {
                ASSERT_NEAR(path.sampleX[k * s + j], fine.x[k * s + j], 0.05) << k << " " << j;
                ASSERT_NEAR(path.sampleY[k * s + j], fine.y[k * s + j], 0.05) << k << " " << j;
            }
        }
        EXPECT_NEAR(path.startX, fine.startX, 1e-6);
    }
}

} // namespace
} // namespace orvanta::sequence
