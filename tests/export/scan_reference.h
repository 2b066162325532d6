#pragma once

// A scanner computed another way, for the tests: each axis's equation
// x'' + 2 zeta omega x' + omega^2 x = omega^2 u stepped with the classical Runge-Kutta method in
// many small steps per point, from the records of a saved frame as an independent reader reads
// them. Nothing of the program's model is used.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/frame.h"
#include "export/ilda_writer.h"
#include "tests/support/ilda_reader.h"

namespace orvanta::testing {

struct ReferenceScan {
    std::vector<IldaRecord> records; // the frame as the file holds it
    std::vector<double> x, y;        // the second pass's position at the end of each hold
    double maxDeviation = 0;
    double maxLitDeviation = 0;
    double meanLitDeviation = 0;
};

// The frame's records as a saved file holds them (format 0).
inline std::vector<IldaRecord> savedRecords(const engine::Frame& frame)
{
    std::vector<std::uint8_t> bytes;
    sequence::appendFrame(bytes, frame, 0, 1);
    sequence::appendEndHeader(bytes);
    return readIlda(bytes).frames.at(0).records;
}

// Steps of at most a hundredth of 1 / omega, and at least 64 a point.
inline ReferenceScan referenceScan(const engine::Frame& frame, double naturalHz, double damping, double rate)
{
    ReferenceScan r;
    r.records = savedRecords(frame);
    const std::size_t n = r.records.size();
    const double omega = 2.0 * std::numbers::pi * naturalHz;
    const int stepsPerPoint = std::max(64, int(std::ceil(100.0 * omega / rate)));
    const double h = 1.0 / rate / stepsPerPoint;
    // x' = v, v' = omega^2 (u - x) - 2 zeta omega v
    const auto step = [&](double& x, double& v, double u) {
        const auto acc = [&](double px, double pv) { return omega * omega * (u - px) - 2.0 * damping * omega * pv; };
        const double k1x = v, k1v = acc(x, v);
        const double k2x = v + 0.5 * h * k1v, k2v = acc(x + 0.5 * h * k1x, v + 0.5 * h * k1v);
        const double k3x = v + 0.5 * h * k2v, k3v = acc(x + 0.5 * h * k2x, v + 0.5 * h * k2v);
        const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
        x += h / 6.0 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6.0 * (k1v + 2 * k2v + 2 * k3v + k4v);
    };
    double x = r.records.back().x, vx = 0;
    double y = r.records.back().y, vy = 0;
    r.x.resize(n);
    r.y.resize(n);
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t k = 0; k < n; ++k) {
            for (int s = 0; s < stepsPerPoint; ++s) {
                step(x, vx, r.records[k].x);
                step(y, vy, r.records[k].y);
            }
            r.x[k] = x;
            r.y[k] = y;
        }
    double litSum = 0;
    int lit = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = std::hypot(r.x[k] - r.records[k].x, r.y[k] - r.records[k].y);
        r.maxDeviation = std::max(r.maxDeviation, d);
        if ((r.records[k].status & 64) == 0) {
            r.maxLitDeviation = std::max(r.maxLitDeviation, d);
            litSum += d;
            ++lit;
        }
    }
    r.meanLitDeviation = lit ? litSum / lit : 0.0;
    return r;
}

} // namespace orvanta::testing
