/*
 * Computes a frame from the state, stores it there, then hands the same frame to the preview.
 */
#include "engine/frame_curve.h"

#include <memory>
#include <optional>
#include <utility>

namespace orvanta::engine {

void ClickVortelDraw(PatternState& state, FrameDisplay& preview, float ClickSAmplitude, float ClickSComplex,
                     std::uint8_t ClickSStep)
{
    std::optional<Frame> frame = computeFrame(FrameParameters::of(state), ClickSAmplitude, ClickSComplex,
                                              ClickSStep, {state.PointX[1], state.PointY[1]});
    if (!frame)
        return;
    auto shown = std::make_shared<const Frame>(std::move(*frame));
    // Must come before showFrame: the move there can leave shown null, and this line dereferences
    // it.
    storeFrame(state, *shown);
    preview.showFrame(std::move(shown));
}

} // namespace orvanta::engine
