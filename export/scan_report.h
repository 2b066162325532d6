#pragma once

// The scan report of a design's sequence: for every frame in order, how far the scanner's path
// lands from the frame's points, one JSON object a line.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "envelope/envelope_model.h"
#include "export/scanner_model.h"

namespace orvanta::sequence {

// The report line of one frame (numbered from 1), without its line end: frame, points, rate,
// scanner, naturalHz, damping, maxDeviation, maxLitDeviation, meanLitDeviation. Numbers are
// written in the C locale's form, each double as the shortest text that reads back as the same
// double; the ideal scanner's naturalHz and damping are null.
std::string scanReportLine(std::int32_t frame, const ScanFigures& figures, const ScanModel& model);

// Takes report lines, each with its line end, several at a time; returns false to stop the
// report (the output failed).
using ScanReportSink = std::function<bool(std::string_view lines)>;

// Writes the report line of every frame of the design's sequence (frameAt), in order, computing
// the frames on `threads` threads (one: on the calling thread alone; the lines are the same for
// any number). Returns an empty text when every line was written, else what went wrong: the
// lines of the frames before a frame that cannot be computed are written, and none after it.
std::string writeScanReport(const envelope::SampledDesign& design, const ScanModel& model, unsigned threads,
                            const ScanReportSink& sink);

// The same into a stream; a stream that fails stops the report.
std::string writeScanReport(const envelope::SampledDesign& design, const ScanModel& model, unsigned threads,
                            std::ostream& out);

} // namespace orvanta::sequence
