#pragma once

// How a projector's galvanometer scanners draw a frame. Each axis is a second-order system
//     x'' + 2 zeta omega x' + omega^2 x = omega^2 u,   omega = 2 pi f,
// with f its natural frequency in Hz and zeta its damping. Its input u is the frame's ILDA
// coordinate of each point, the 16-bit value the saved file holds (blanked points included),
// held for 1 / rate seconds each: a zero-order hold, integrated exactly with the matrix
// exponential of the axis's 2 x 2 state matrix. A projector repeats a frame, so the model starts
// at rest on the frame's last point, draws the frame twice and keeps the second pass. A point's
// simulated position is the model's position at the end of its hold.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame.h"

namespace orvanta::sequence {

// The full scale of an ILDA coordinate: 65,536 units from -32,768 to 32,767.
inline constexpr double kIldaFullScale = 65536.0;

// The scan rates in points per second a scan can be simulated at, and the rate when none is given.
inline constexpr std::int32_t kMinScanRate = 1000;
inline constexpr std::int32_t kMaxScanRate = 100000;
inline constexpr std::int32_t kDefaultScanRate = 30000;

constexpr bool isScanRate(std::int64_t pointsPerSecond)
{
    return pointsPerSecond >= kMinScanRate && pointsPerSecond <= kMaxScanRate;
}

// A scanner's two axes (both alike), or the ideal scanner that stands on every point at once.
struct Scanner {
    std::string name;      // "30K", "12K", "Ideal", or "custom"
    bool ideal = false;
    double naturalHz = 0;  // f; 0 for the ideal scanner
    double damping = 0;    // zeta; 0 for the ideal scanner

    bool operator==(const Scanner&) const = default;
};

// The named scanners. By the ILDA convention a "30K" or "12K" scanner draws the ILDA test
// pattern well at 30,000 or 12,000 points per second at about 8 degrees; 2,400 Hz is the
// small-step bandwidth commonly given for a 30K scanner, and the 12K has the same damping at
// 12/30 of its frequency.
Scanner scanner30K();
Scanner scanner12K();
Scanner idealScanner();

// The scanner of that name ("30K", "12K" or "Ideal", in any case), or nothing.
std::optional<Scanner> scannerNamed(std::string_view name);

// A scanner of the given natural frequency and damping, or nothing unless both are finite
// positive numbers.
std::optional<Scanner> customScanner(double naturalHz, double damping);

// One point of a frame as the saved file holds it.
struct IldaPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t status = 0;
    std::uint8_t colorIndex = 0;

    bool isLit() const { return (status & engine::kStatusBlanked) == 0; }
    bool operator==(const IldaPoint&) const = default;
};

// Points 1..pointCount() of the frame with the coordinates, status and colour index its ILDA
// records hold (the indexed and the true-colour formats write the same coordinates). Throws
// engine::ConversionOverflow as the writer does for a point outside the file's range.
std::vector<IldaPoint> ildaPointsOf(const engine::Frame& frame);
// The same into `points`, whose room serves again; after a throw it holds nothing of use.
void ildaPointsOf(const engine::Frame& frame, std::vector<IldaPoint>& points);

// A scanner stepped at one rate: the state transitions of one axis over a whole hold and over
// the sub-sample times within it, computed once.
class ScanModel {
public:
    // Throws std::invalid_argument for a rate that is not positive, or a scanner that is neither
    // ideal nor of a positive frequency and damping.
    ScanModel(Scanner scanner, std::int32_t pointsPerSecond);

    const Scanner& scanner() const { return m_scanner; }
    std::int32_t rate() const { return m_rate; }
    double holdSeconds() const { return 1.0 / double(m_rate); }
    // Sub-samples a point's hold is drawn with: at least 4, and at least 16 a natural period, at
    // most 32.
    static constexpr int kLeastSubSamples = 4;
    static constexpr int kMostSubSamples = 32;
    int subSamples() const { return int(m_sub.size()); }

    // The state transition of one axis over time t, in the axis's error from its input:
    // (x - u, v) at t = [xx xv; vx vv] (x - u, v) at 0, with v in ILDA units per second.
    struct Transition {
        double xx = 0, xv = 0, vx = 0, vv = 0;
    };
    // Over a whole hold.
    const Transition& hold() const { return m_hold; }
    // Over (j + 1) / subSamples() of a hold, j = 0..subSamples() - 1; the last is hold().
    const Transition& subSample(int j) const { return m_sub[std::size_t(j)]; }
    // Points after which the model has forgotten where it started to far below a double's
    // precision (e^-50 of its slowest decay); 0 for the ideal scanner.
    std::size_t settlingPoints() const { return m_settlingPoints; }

    // exp(A t) for the axis's state matrix A = [0 1; -omega^2 -2 zeta omega]: closed forms for
    // the under-, critically and over-damped axis.
    static Transition transition(double naturalHz, double damping, double t);

private:
    Scanner m_scanner;
    std::int32_t m_rate;
    Transition m_hold;
    std::vector<Transition> m_sub;
    std::size_t m_settlingPoints = 0;
};

// The path of the second pass through a frame. Point k is points[k], k = 0..n - 1 for the
// frame's points 1..n.
struct ScanPath {
    std::vector<IldaPoint> points; // where each point should be, as the file holds it
    std::vector<double> x, y;      // where the scanner is at the end of each point's hold
    // Where the scanner is at the sub-samples of each hold: sample j of point k at
    // k * subSamples + j, at (j + 1) / subSamples of its hold; the last one of a point is its
    // position. The ideal scanner stands on each point for its whole hold.
    int subSamples = 1;
    std::vector<float> sampleX, sampleY;
    // Where the second pass begins: the end of the first.
    double startX = 0, startY = 0;
    double holdSeconds = 0;
    bool ideal = false;
};

// The scanner's path through the frame at the model's rate. Throws as ildaPointsOf does.
ScanPath simulateScan(const engine::Frame& frame, const ScanModel& model);
// The same into `path`, whose room serves again: a view drawn over and over allocates nothing.
void simulateScan(const engine::Frame& frame, const ScanModel& model, ScanPath& path);
// The same for a scanner at a rate, its model made for the one frame (throwing as ScanModel does).
inline ScanPath simulateScan(const engine::Frame& frame, const Scanner& scanner, std::int32_t pointsPerSecond)
{
    return simulateScan(frame, ScanModel(scanner, pointsPerSecond));
}

// How far a frame's points land from where they should: the Euclidean distance in ILDA units
// of each point's simulated position from its coordinates.
struct ScanFigures {
    std::int32_t points = 0;
    double maxDeviation = 0;     // over every point
    double maxLitDeviation = 0;  // over the lit points; 0 without one
    double meanLitDeviation = 0; // over the lit points; 0 without one

    bool operator==(const ScanFigures&) const = default;
};

// The figures of a path.
ScanFigures scanFiguresOf(const ScanPath& path);

// The frame's figures straight from the model, without the sub-samples: the same values as
// scanFiguresOf(simulateScan(frame, model)).
ScanFigures scanFigures(const engine::Frame& frame, const ScanModel& model);
inline ScanFigures scanFigures(const engine::Frame& frame, const Scanner& scanner, std::int32_t pointsPerSecond)
{
    return scanFigures(frame, ScanModel(scanner, pointsPerSecond));
}

// A deviation in percent of the full scale.
inline double deviationPercent(double ildaUnits)
{
    return 100.0 * ildaUnits / kIldaFullScale;
}

} // namespace orvanta::sequence
