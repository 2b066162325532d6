#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "envelope/envelope_model.h"

namespace orvanta::envelope {

// One preset of the preset list: presses at the first column of the flat envelopes, both
// division factors and the point step.
struct Preset {
    struct Press {
        Envelope envelope;
        std::int16_t row;
    };
    std::string_view name;
    std::vector<Press> presses; // pressed at the first column, in this order
    std::int16_t factor1Scroll;
    std::int16_t factor2Scroll;
    std::uint8_t pointStep;
};

// The presets in the order of the list.
const std::array<Preset, 6>& presets();

// The design a preset makes of a design: both envelopes reset and pressed, the factors and the
// point step set, everything else kept. The last press values are the presses' own, so the
// preview shows the preset's first frame.
Reset applyPreset(const Design& design, const Preset& preset);

} // namespace orvanta::envelope
