#include "export/scanner_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "engine/numeric.h"
#include "export/ilda_writer.h"
#include "export/scan_steps.h"

namespace orvanta::sequence {

using scan_steps::Axis;
using scan_steps::FiguresSum;
using scan_steps::runScan;

namespace {

constexpr int kLeastSubSamples = ScanModel::kLeastSubSamples;
constexpr int kMostSubSamples = ScanModel::kMostSubSamples;
// Sub-samples a natural period of the axis is drawn with at least, so that its ringing looks
// round at low rates too.
constexpr double kSubSamplesPerPeriod = 16.0;
// Beyond this exponent e^-x is below the smallest double: the hold has settled completely.
constexpr double kSettledExponent = 700.0;
// After e^-50 (about 2e-22, times a polynomial factor of at most 51 at critical damping) of the
// slowest decay, the state the model started in is far below a double's precision of any
// position: the path has forgotten it.
constexpr double kForgottenExponent = 50.0;
constexpr std::size_t kMaxSettlingPoints = std::size_t(1) << 40;

bool equalWithoutCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

bool isPositive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

int subSamplesFor(const Scanner& scanner, std::int32_t rate)
{
    if (scanner.ideal)
        return kLeastSubSamples;
    const double wanted = std::ceil(kSubSamplesPerPeriod * scanner.naturalHz / double(rate));
    return int(std::clamp(wanted, double(kLeastSubSamples), double(kMostSubSamples)));
}

} // namespace

Scanner scanner30K()
{
    return {"30K", false, 2400.0, 0.7};
}

Scanner scanner12K()
{
    return {"12K", false, 960.0, 0.7};
}

Scanner idealScanner()
{
    return {"Ideal", true, 0.0, 0.0};
}

std::optional<Scanner> scannerNamed(std::string_view name)
{
    for (Scanner s : {scanner30K(), scanner12K(), idealScanner()})
        if (equalWithoutCase(name, s.name))
            return s;
    return std::nullopt;
}

std::optional<Scanner> customScanner(double naturalHz, double damping)
{
    if (!isPositive(naturalHz) || !isPositive(damping))
        return std::nullopt;
    return Scanner{"custom", false, naturalHz, damping};
}

void ildaPointsOf(const engine::Frame& frame, std::vector<IldaPoint>& points)
{
    // The writer's conversion of a coordinate byte, for every byte: the high byte of the 16-bit
    // coordinate, whose low byte the writer leaves 0.
    struct Conversions {
        std::array<std::int16_t, 256> x{};
        std::array<std::int16_t, 256> y{};
    };
    static const Conversions conversions = [] {
        Conversions c;
        for (int b = 0; b < 256; ++b) {
            c.x[std::size_t(b)] = std::int16_t(std::uint16_t(toIldaX(std::uint8_t(b)) << 8));
            c.y[std::size_t(b)] = std::int16_t(std::uint16_t(toIldaY(std::uint8_t(b)) << 8));
        }
        return c;
    }();
    const std::size_t n = frame.x.size() - 1;
    points.resize(n);
    for (std::size_t j = 1; j <= n; ++j) {
        IldaPoint& p = points[j - 1];
        p.x = conversions.x[engine::toNearest<std::uint8_t>(frame.x[j])];
        p.y = conversions.y[engine::toNearest<std::uint8_t>(frame.y[j])];
        p.status = frame.status[j];
        p.colorIndex = frame.color[j];
    }
}

std::vector<IldaPoint> ildaPointsOf(const engine::Frame& frame)
{
    std::vector<IldaPoint> points;
    ildaPointsOf(frame, points);
    return points;
}

ScanModel::Transition ScanModel::transition(double naturalHz, double damping, double t)
{
    // With sigma = zeta omega and M = A + sigma I, M^2 = (sigma^2 - omega^2) I, so
    // exp(A t) = e^(-sigma t) (c I + s M) with, for q = sigma^2 - omega^2:
    //   q < 0 (under-damped, omega_d = sqrt(-q)): c = cos(omega_d t), s = sin(omega_d t) / omega_d;
    //   q = 0 (critically damped):                c = 1,              s = t;
    //   q > 0 (over-damped, gamma = sqrt(q)):     c = cosh(gamma t),  s = sinh(gamma t) / gamma.
    const double omega = 2.0 * std::numbers::pi * naturalHz;
    const double sigma = damping * omega;
    const double decay = sigma * t;
    double ec = 0; // e^(-sigma t) c
    double es = 0; // e^(-sigma t) s
    if (damping < 1.0) {
        const double omegaD = omega * std::sqrt((1.0 - damping) * (1.0 + damping));
        if (decay < kSettledExponent) {
            const double e = std::exp(-decay);
            ec = e * std::cos(omegaD * t);
            es = e * std::sin(omegaD * t) / omegaD;
        }
    } else if (damping == 1.0) {
        if (decay < kSettledExponent) {
            const double e = std::exp(-decay);
            ec = e;
            es = e * t;
        }
    } else {
        const double gamma = omega * std::sqrt((damping - 1.0) * (damping + 1.0));
        if (decay < kSettledExponent) {
            const double e = std::exp(-decay);
            ec = e * std::cosh(gamma * t);
            es = e * std::sinh(gamma * t) / gamma;
        } else {
            // e^(-sigma t) cosh(gamma t) would be 0 times infinity: the slow root alone is left,
            // sigma - gamma = omega / (zeta + sqrt(zeta^2 - 1)) written without cancellation.
            const double slow = omega / (damping + std::sqrt((damping - 1.0) * (damping + 1.0))) * t;
            const double e = slow < kSettledExponent ? 0.5 * std::exp(-slow) : 0.0;
            ec = e;
            es = e / gamma;
        }
    }
    return {ec + sigma * es, es, -omega * omega * es, ec - sigma * es};
}

ScanModel::ScanModel(Scanner scanner, std::int32_t pointsPerSecond)
    : m_scanner(std::move(scanner))
    , m_rate(pointsPerSecond)
{
    if (pointsPerSecond <= 0)
        throw std::invalid_argument("the scan rate must be positive");
    if (!m_scanner.ideal && (!isPositive(m_scanner.naturalHz) || !isPositive(m_scanner.damping)))
        throw std::invalid_argument("a scanner needs a positive natural frequency and damping");
    const int n = subSamplesFor(m_scanner, m_rate);
    m_sub.resize(std::size_t(n));
    // The ideal scanner keeps every transition 0: it is on its input at once.
    if (!m_scanner.ideal) {
        for (int j = 0; j < n; ++j)
            m_sub[std::size_t(j)] = transition(m_scanner.naturalHz, m_scanner.damping,
                                               holdSeconds() * double(j + 1) / double(n));
    }
    m_hold = m_sub.back();
    if (!m_scanner.ideal) {
        // The slowest of the axis's modes decays as e^(-rate t): zeta omega under-damped, the
        // slow root omega / (zeta + sqrt(zeta^2 - 1)) over-damped.
        const double omega = 2.0 * std::numbers::pi * m_scanner.naturalHz;
        const double zeta = m_scanner.damping;
        const double slowest = zeta < 1.0 ? zeta * omega : omega / (zeta + std::sqrt((zeta - 1.0) * (zeta + 1.0)));
        const double points = std::ceil(kForgottenExponent / (slowest * holdSeconds()));
        m_settlingPoints = points < double(kMaxSettlingPoints) ? std::size_t(points) : kMaxSettlingPoints;
    }
}

ScanPath simulateScan(const engine::Frame& frame, const ScanModel& model)
{
    ScanPath path;
    simulateScan(frame, model, path);
    return path;
}

void simulateScan(const engine::Frame& frame, const ScanModel& model, ScanPath& path)
{
    ildaPointsOf(frame, path.points);
    path.subSamples = model.subSamples();
    path.holdSeconds = model.holdSeconds();
    path.ideal = model.scanner().ideal;
    const std::size_t n = path.points.size();
    const auto s = std::size_t(path.subSamples);
    path.x.resize(n);
    path.y.resize(n);
    path.sampleX.resize(n * s);
    path.sampleY.resize(n * s);
    path.startX = 0;
    path.startY = 0;
    runScan(path.points, model, [&](std::size_t k, double x, double y, const Axis& ax, const Axis& ay) {
        if (k == 0) {
            path.startX = double(path.points[0].x) + ax.error;
            path.startY = double(path.points[0].y) + ay.error;
        }
        path.x[k] = x;
        path.y[k] = y;
        const double ux = path.points[k].x;
        const double uy = path.points[k].y;
        float* sx = &path.sampleX[k * s];
        float* sy = &path.sampleY[k * s];
        for (std::size_t j = 0; j + 1 < s; ++j) {
            sx[j] = scan_steps::subSampleAt(model, int(j), ux, ax);
            sy[j] = scan_steps::subSampleAt(model, int(j), uy, ay);
        }
        sx[s - 1] = float(x);
        sy[s - 1] = float(y);
    });
}

ScanFigures scanFiguresOf(const ScanPath& path)
{
    FiguresSum sum;
    for (std::size_t k = 0; k < path.points.size(); ++k)
        sum.add(path.points[k], path.x[k], path.y[k]);
    return sum.figures();
}

ScanFigures scanFigures(const engine::Frame& frame, const ScanModel& model)
{
    const std::vector<IldaPoint> points = ildaPointsOf(frame);
    FiguresSum sum;
    runScan(points, model, [&](std::size_t k, double x, double y, const Axis&, const Axis&) {
        sum.add(points[k], x, y);
    });
    return sum.figures();
}

} // namespace orvanta::sequence
