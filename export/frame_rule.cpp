#include "export/frame_rule.h"

#include "engine/numeric.h"
#include "envelope/frame_arguments.h"

namespace orvanta::sequence {

std::int32_t frameColumn(std::int32_t i, float frameCount)
{
    // The quotient is rounded to double before it is multiplied by i, and the product is rounded
    // again before its integer part is taken. Those two roundings decide the column at exact
    // multiples: for 30 frames, frame 15 gives 244.99999999999997 and reads column 246, where
    // 490 * i / N would give 247. Keep the two steps as they are.
    const double perFrame = 490.0 / double(frameCount);
    const double position = perFrame * double(i);
    return engine::integerPart<std::int32_t>(position) + 2;
}

FrameArgs frameRule(const engine::PatternState& state, std::int32_t i)
{
    FrameArgs args;
    args.column = frameColumn(i, state.FrameCount);
    const envelope::FrameArguments at = envelope::frameArgumentsAt(state, std::size_t(args.column));
    args.amplitude = at.amplitude;
    args.complexity = at.complexity;
    return args;
}

} // namespace orvanta::sequence
