#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QLocale>
#include <QString>

namespace orvanta::window {

// The frame count after a click on the "+" (index 0) or "--" (any other index) button,
// or nothing when the step would leave 10..32000. "+" steps by 100 from 100 on, "--" only
// above 100, so 100 goes up to 200 and down to 90.
std::optional<float> frameCountAfter(float frameCount, int index);

// A division factor as its label shows it: the locale's decimal separator, no trailing zeros.
QString factorText(double factor, const QLocale& locale = QLocale());

// One preset of the preset list.
struct Preset {
    enum class Panel { Amplitude, Complexity };
    struct Press {
        Panel panel;
        std::int16_t y;
    };
    const char* name;
    std::vector<Press> presses; // pressed at column 2, in this order
    std::int16_t hscroll1;
    std::int16_t hscroll2;
    std::int32_t slider;
};

// The presets in the order of the list.
const std::array<Preset, 6>& presets();

// The About text: name, author and contact address, one per line.
QString aboutText();

} // namespace orvanta::window
