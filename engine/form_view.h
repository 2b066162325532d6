#pragma once

#include <cstdint>
#include <string>

#include "engine/frame.h"
#include "engine/surface.h"

namespace orvanta::engine {

// The two envelopes, each with its panel.
enum class Envelope { Amplitude, Complexity };

// What the program logic reports to the window and asks of it. The logic reports values; the
// window words them and puts them into its controls.
class Form {
public:
    virtual ~Form() = default;

    // The number of breakpoints the envelope has now.
    virtual void showBreakpointCount(Envelope envelope, std::int16_t count) = 0;
    // The read-out of the pointer over the envelope's panel ("X: 120  Y: 52").
    virtual void showPointerReadout(Envelope envelope, const std::string& readout) = 0;
    // The frame (1-based) a playback or a save has come to.
    virtual void showFrameNumber(std::int32_t frame) = 0;
    // Whether a playback runs now.
    virtual void showPlaying(bool playing) = 0;

    // The lock-out procedures around a playback and a save.
    virtual void DisableControlsForPreview() = 0;
    virtual void DisableControlsForSaving() = 0;
    virtual void EnableControls() = 0;
    // True once the user has asked to close the window; running loops end after their frame.
    virtual bool closeRequested() const = 0;
};

// The preview, the two envelope panels and the window itself, as the program logic sees them.
struct FormView {
    FrameDisplay& preview;
    Surface& picAmplitude;
    Surface& picComplex;
    Form& form;
};

} // namespace orvanta::engine
