#pragma once

// Designs the export tests save, and the frames and bytes a save of one of them must give.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/design.h"
#include "engine/limits.h"
#include "envelope/envelope_model.h"
#include "envelope/presets.h"
#include "export/frames_ahead.h"
#include "export/ilda_format.h"
#include "export/ilda_writer.h"

namespace orvanta::testing {

namespace limits = engine::limits;

// An envelope with a breakpoint every `every` columns from the first column to the last, on the
// row that `rowAt` gives for its column.
inline engine::Breakpoints envelopeOfRows(const std::function<int(int)>& rowAt, int every = 1)
{
    engine::Breakpoints breakpoints;
    for (int c = limits::kFirstColumn; c <= limits::kLastColumn; c += every)
        breakpoints.push_back({std::int16_t(c), std::int16_t(rowAt(c))});
    if (breakpoints.back().column != limits::kLastColumn)
        breakpoints.push_back({std::int16_t(limits::kLastColumn), std::int16_t(rowAt(limits::kLastColumn))});
    return breakpoints;
}

// The small sequence of the golden files: ten frames of 14 points (Integer algorithm,
// complexity 1, step 30), amplitudes from 45 to 94 (rows 10 + column % 50), mixed colours.
inline engine::Design goldenDesign()
{
    engine::Design d;
    d.amplitude = envelopeOfRows([](int c) { return 10 + c % 50; });
    d.complexity = envelopeOfRows([](int) { return 102; });
    d.algorithm = engine::Algorithm::Integer;
    d.pointStep = 30;
    d.color = engine::ColorChoice::Mixed;
    d.frameCount = 10;
    return d;
}

// Envelopes that zigzag, so that neighbouring frames differ: amplitudes 5..101, complexities
// 2..32, about 700 points a frame at the start-up step 15.
inline engine::Design shapedDesign(std::int32_t frameCount = 60)
{
    engine::Design d;
    d.amplitude = envelopeOfRows([](int c) { return 3 + (c * 37) % 97; }, 5);
    d.complexity = envelopeOfRows([](int c) { return 40 + (c * 23) % 61; }, 7);
    d.frameCount = frameCount;
    return d;
}

// A preset applied to the start-up design.
inline engine::Design presetDesign(std::string_view name)
{
    for (const envelope::Preset& p : envelope::presets())
        if (p.name == name)
            return envelope::applyPreset(engine::Design{}, p).design.design;
    return {};
}

inline std::shared_ptr<const envelope::SampledDesign> sharedSampled(const engine::Design& design)
{
    return std::make_shared<const envelope::SampledDesign>(envelope::sampled(design));
}

// The file a save on one thread writes when `designAt(i)` is in force for frame i.
inline std::vector<std::uint8_t> expectedFile(const std::function<const envelope::SampledDesign&(std::int32_t)>& designAt,
                                              std::int32_t frames, sequence::IldaFormat format)
{
    std::vector<std::uint8_t> bytes;
    for (std::int32_t i = 1; i <= frames; ++i)
        sequence::appendSequenceFrame(bytes, designAt(i), i, format);
    sequence::appendEndHeader(bytes, format);
    return bytes;
}

} // namespace orvanta::testing
