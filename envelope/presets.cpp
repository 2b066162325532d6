/*
 * Builds a design from a table entry by replaying its presses, in order, on freshly reset
 * envelopes, then overwriting both factors and the point step.
 */
#include "envelope/presets.h"

#include <utility>

namespace orvanta::envelope {

const std::array<Preset, 6>& presets()
{
    using E = Envelope;
    static const std::array<Preset, 6> list{{
        {"Default", {}, 50, 50, 15},
        {"Star", {{E::Complexity, 101}}, -75, 76, 2},
        {"Vertical Wave", {{E::Complexity, 99}}, 0, 50, 5},
        {"Horizontal wave", {{E::Complexity, 99}}, 50, 0, 5},
        {"Square", {{E::Complexity, 98}, {E::Amplitude, 90}}, 50, -52, 10},
        {"Quellin", {{E::Complexity, 39}, {E::Amplitude, 39}}, 51, 48, 15},
    }};
    return list;
}

Reset applyPreset(const Design& design, const Preset& preset)
{
    // An envelope the preset does not press, such as Star's amplitude, keeps the flat row and last
    // press value from this reset.
    Reset r = resetEnvelopes(design);
    for (const Preset::Press& p : preset.presses) {
        // A press on the first column always lands: it moves the envelope's first breakpoint.
        if (auto pressed = press(r.design, r.lastPress, p.envelope, float(engine::limits::kFirstColumn), float(p.row))) {
            // Both results feed the next press, so Square ends with last press values complexity
            // 104 - 98 = 6 and amplitude 104 - 90 = 14.
            r.design = std::move(pressed->design);
            r.lastPress = pressed->lastPress;
        }
    }
    r.design.design.factor1Scroll = preset.factor1Scroll;
    r.design.design.factor2Scroll = preset.factor2Scroll;
    r.design.design.pointStep = preset.pointStep;
    return r;
}

} // namespace orvanta::envelope
