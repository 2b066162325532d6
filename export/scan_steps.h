#pragma once

// The scanner model's inner loop, shared by the scan's path, its figures and the laser view that
// draws the path while it is computed. For the scanner model's own files.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/scanner_model.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvanta::sequence::scan_steps {

#if defined(__x86_64__)
[[gnu::target("avx")]] inline void zeroUpperHalves()
{
    _mm256_zeroupper();
}
#endif

// Marks the upper halves of the AVX registers unused. Code that leaves them in use (a library's
// wide loops, as the window's toolkit runs) makes every later scalar floating-point operation
// wait on them: the model's loops then run at a third of their speed. Called before each loop.
inline void leaveWideRegisters()
{
#if defined(__x86_64__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperHalves();
#endif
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

// Where an axis is at sub-sample j of a hold of input u that began in state a.
inline float subSampleAt(const ScanModel& model, int j, double u, const Axis& a)
{
    const ScanModel::Transition& t = model.subSample(j);
    return float(u + t.xx * a.error + t.xv * a.velocity);
}

// Both passes through the frame. For every point of the second pass, `onPoint(k, x, y, ax, ay)`
// with its position at the end of its hold and the state of each axis at the start of it, as
// errors from its input; the caller takes what it needs from there.
template <typename OnPoint>
void runScan(const std::vector<IldaPoint>& points, const ScanModel& model, OnPoint onPoint)
{
    const std::size_t n = points.size();
    if (n == 0)
        return;
    leaveWideRegisters();
    const ScanModel::Transition& hold = model.hold();
    // The state as the error from the input of the point last held, so that the step from one
    // point to the next adds the input's change off the chain of dependent operations. At rest
    // on the last point.
    std::size_t previous = n - 1;
    Axis ex{0, 0};
    Axis ey{0, 0};
    const auto step = [&](std::size_t k) {
        const Axis ax{ex.error + (double(points[previous].x) - double(points[k].x)), ex.velocity};
        const Axis ay{ey.error + (double(points[previous].y) - double(points[k].y)), ey.velocity};
        ex = ax.after(hold);
        ey = ay.after(hold);
        previous = k;
        return std::pair{ax, ay};
    };
    // The first pass: where it ends depends on its last settlingPoints() points alone, to far
    // below a double's precision, so the points before them are not stepped through.
    const std::size_t settling = std::min(n, model.settlingPoints());
    for (std::size_t k = n - settling; k < n; ++k)
        step(k);
    for (std::size_t k = 0; k < n; ++k) {
        const auto [ax, ay] = step(k);
        onPoint(k, double(points[k].x) + ex.error, double(points[k].y) + ey.error, ax, ay);
    }
}

// Gathers a frame's figures point by point.
class FiguresSum {
public:
    void add(const IldaPoint& p, double x, double y)
    {
        const double dx = x - double(p.x);
        const double dy = y - double(p.y);
        const double d = std::sqrt(dx * dx + dy * dy);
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

} // namespace orvanta::sequence::scan_steps
