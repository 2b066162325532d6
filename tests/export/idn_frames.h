#pragma once

// Frames for the IDN tests: the start-up design's frame, the heaviest one, and a small one made by
// hand whose points show the blanking.

#include <memory>

#include "engine/design.h"
#include "engine/frame.h"
#include "envelope/envelope_model.h"
#include "export/frame_rule.h"

namespace orvanta::sequence::testing {

// The start-up design's frame: flat envelopes, step 15, Float, red; 633 points.
inline std::shared_ptr<const engine::Frame> typicalFrame()
{
    return frameAt(envelope::sampled(engine::Design{}), 1);
}

// The same at step 1 with dots and mixed colours: 9369 points.
inline std::shared_ptr<const engine::Frame> heavyFrame()
{
    engine::Design design;
    design.pointStep = 1;
    design.showPoints = true;
    design.color = engine::ColorChoice::Mixed;
    return frameAt(envelope::sampled(design), 1);
}

// A frame of the design at another point step, for a frame that differs from typicalFrame().
inline std::shared_ptr<const engine::Frame> frameAtStep(std::uint8_t step)
{
    engine::Design design;
    design.pointStep = step;
    return frameAt(envelope::sampled(design), 1);
}

// Three points: a lit green one at the centre, a blanked one whose colour index is blue, the last
// one (blanked too) at the corner.
inline engine::Frame smallFrame()
{
    engine::Frame frame;
    frame.x = {127.0f, 127.0f, 200.0f, 0.0f};
    frame.y = {127.0f, 127.0f, 12.0f, 255.0f};
    frame.status = {0, engine::kStatusLit, engine::kStatusBlanked, engine::kStatusLast};
    frame.color = {0, 24, 40, 56};
    return frame;
}

} // namespace orvanta::sequence::testing
