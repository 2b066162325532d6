#include "export/scanner_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "export/ilda_writer.h"

namespace orvanta::sequence {

namespace {

constexpr int kLeastSubSamples = 4;
constexpr int kMostSubSamples = 32;
// Sub-samples a natural period of the axis is drawn with at least, so that its ringing looks
// round at low rates too.
constexpr double kSubSamplesPerPeriod = 16.0;
// Beyond this exponent e^-x is below the smallest double: the hold has settled completely.
constexpr double kSettledExponent = 700.0;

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

// Reads a big-endian 16-bit field as the signed coordinate it holds.
std::int16_t signed16be(const std::uint8_t* at)
{
    return std::int16_t(std::uint16_t((unsigned(at[0]) << 8) | unsigned(at[1])));
}

// One axis: its error from the input held (x - u) and its velocity.
struct Axis {
    double error = 0;
    double velocity = 0;

    Axis after(const ScanModel::Transition& t) const
    {
        return {t.xx * error + t.xv * velocity, t.vx * error + t.vv * velocity};
    }
};

// Both passes through the frame. For every point of the second pass, `onPoint(k, x, y, state
// at the start of its hold as errors from its input)`; the caller takes what it needs from there.
template <typename OnPoint>
void runScan(const std::vector<IldaPoint>& points, const ScanModel& model, OnPoint onPoint)
{
    if (points.empty())
        return;
    // At rest on the last point.
    double x = points.back().x;
    double y = points.back().y;
    double vx = 0;
    double vy = 0;
    const ScanModel::Transition& hold = model.hold();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double ux = points[k].x;
            const double uy = points[k].y;
            const Axis ax{x - ux, vx};
            const Axis ay{y - uy, vy};
            const Axis ex = ax.after(hold);
            const Axis ey = ay.after(hold);
            x = ux + ex.error;
            y = uy + ey.error;
            vx = ex.velocity;
            vy = ey.velocity;
            if (pass == 1)
                onPoint(k, x, y, ax, ay);
        }
    }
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

std::vector<IldaPoint> ildaPointsOf(const engine::Frame& frame)
{
    // The records as a save writes them, read back: the coordinates are exactly the file's.
    std::vector<std::uint8_t> records;
    appendFrameRecords(records, frame);
    // Format 0: X, Y and Z as big-endian 16-bit fields, then the status and the colour index.
    constexpr std::size_t kXAt = 0, kYAt = 2, kStatusAt = 6, kColorAt = 7;
    std::vector<IldaPoint> points(records.size() / kIldaRecordSize);
    const std::uint8_t* r = records.data();
    for (IldaPoint& p : points) {
        p.x = signed16be(r + kXAt);
        p.y = signed16be(r + kYAt);
        p.status = r[kStatusAt];
        p.colorIndex = r[kColorAt];
        r += kIldaRecordSize;
    }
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
}

ScanPath simulateScan(const engine::Frame& frame, const ScanModel& model)
{
    ScanPath path;
    path.points = ildaPointsOf(frame);
    path.subSamples = model.subSamples();
    path.holdSeconds = model.holdSeconds();
    path.ideal = model.scanner().ideal;
    const std::size_t n = path.points.size();
    const auto s = std::size_t(path.subSamples);
    path.x.resize(n);
    path.y.resize(n);
    path.sampleX.resize(n * s);
    path.sampleY.resize(n * s);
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
            const ScanModel::Transition& t = model.subSample(int(j));
            sx[j] = float(ux + t.xx * ax.error + t.xv * ax.velocity);
            sy[j] = float(uy + t.xx * ay.error + t.xv * ay.velocity);
        }
        sx[s - 1] = float(x);
        sy[s - 1] = float(y);
    });
    return path;
}

namespace {

// Gathers the figures point by point.
class FiguresSum {
public:
    void add(const IldaPoint& p, double x, double y)
    {
        const double d = std::hypot(x - double(p.x), y - double(p.y));
        m_figures.maxDeviation = std::max(m_figures.maxDeviation, d);
        if (p.isLit()) {
            m_figures.maxLitDeviation = std::max(m_figures.maxLitDeviation, d);
            m_litSum += d;
            ++m_lit;
        }
        ++m_figures.points;
    }
    ScanFigures figures() const
    {
        ScanFigures f = m_figures;
        f.meanLitDeviation = m_lit > 0 ? m_litSum / double(m_lit) : 0.0;
        return f;
    }

private:
    ScanFigures m_figures;
    double m_litSum = 0;
    std::int64_t m_lit = 0;
};

} // namespace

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
