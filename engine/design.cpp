#include "engine/design.h"

#include <optional>
#include <utility>

namespace orvanta::engine {

Breakpoints flatEnvelope()
{
    return {{std::int16_t(limits::kFirstColumn), std::int16_t(limits::kFlatRow)},
            {std::int16_t(limits::kLastColumn), std::int16_t(limits::kFlatRow)}};
}

FrameParameters frameParameters(const Design& design)
{
    FrameParameters p;
    p.algorithm = design.algorithm;
    p.factor1 = design.factor1();
    p.factor2 = design.factor2();
    p.color = design.color;
    p.showPoints = design.showPoints;
    // Every colour choice of a design sets the preview colour before the first line, so the
    // colour from before the frame never shows.
    p.previewColor = kRed;
    return p;
}

std::shared_ptr<const Frame> frameOf(const Design& design, float amplitude, float complexity)
{
    // Point 1 of a frame before it is read only by a frame without curve points, which no
    // complexity of 1 or more gives; a design's envelopes never give less.
    std::optional<Frame> frame = computeFrame(frameParameters(design), amplitude, complexity, design.pointStep, {});
    if (!frame)
        return nullptr;
    return std::make_shared<const Frame>(std::move(*frame));
}

std::optional<std::int32_t> frameCountAfter(std::int32_t frameCount, FrameCountStep step)
{
    // The buttons decide on the count as a 32-bit float, as their rule is stated. Every count up
    // to 2^24 is exact there, and so are the sums and differences the decisions compare, so the
    // steps themselves are taken on the integer.
    const float f = float(frameCount);
    if (step == FrameCountStep::More) {
        if (float(f + 100.0f) > float(limits::kMaxFrames))
            return std::nullopt;
        return frameCount + (f < 100.0f ? 10 : 100);
    }
    const std::int32_t down = f > 100.0f ? 100 : 10;
    if (float(f - float(down)) < 2.0f)
        return std::nullopt;
    return frameCount - down;
}

bool isReachableFrameCount(std::int32_t frameCount)
{
    for (std::int32_t f = limits::kMinFrames;;) {
        if (f == frameCount)
            return true;
        const auto next = frameCountAfter(f, FrameCountStep::More);
        if (!next)
            return false;
        f = *next;
    }
}

} // namespace orvanta::engine
