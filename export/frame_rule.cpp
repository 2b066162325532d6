#include "export/frame_rule.h"

#include <stdexcept>
#include <string>

#include "engine/numeric.h"
#include "envelope/frame_arguments.h"

namespace orvanta::sequence {

std::int32_t frameColumn(std::int32_t i, std::int32_t frameCount)
{
    // The rule divides by the count as a 32-bit float (exact for every count up to 2^24).
    // The quotient is rounded to double before it is multiplied by i, and the product is rounded
    // again before its integer part is taken. Those two roundings decide the column at exact
    // multiples: for 30 frames, frame 15 gives 244.99999999999997 and reads column 246, where
    // 490 * i / N would give 247. Keep the two steps as they are.
    const double perFrame = 490.0 / double(float(frameCount));
    const double position = perFrame * double(i);
    return engine::integerPart<std::int32_t>(position) + 2;
}

FrameArgs frameRule(const envelope::SampledDesign& design, std::int32_t i)
{
    FrameArgs args;
    args.column = frameColumn(i, design.design.frameCount);
    const envelope::FrameArguments at = envelope::frameArgumentsAt(design, std::size_t(args.column));
    args.amplitude = at.amplitude;
    args.complexity = at.complexity;
    return args;
}

std::int32_t sequenceLength(const engine::Design& design)
{
    return engine::toNearest<std::int16_t>(double(design.frameCount));
}

std::shared_ptr<const engine::Frame> frameAt(const envelope::SampledDesign& design, std::int32_t i)
{
    const FrameArgs args = frameRule(design, i);
    auto frame = engine::frameOf(design.design, args.amplitude, args.complexity);
    if (!frame)
        throw std::domain_error("frame " + std::to_string(i) + " has no points");
    return frame;
}

} // namespace orvanta::sequence
