#pragma once

// The remote-control address space: every OSC message under /orvanta translated into a typed
// command, checked as a whole before anything acts on it, and the feedback messages that tell a
// controller the values in force. Pure functions of their arguments; whoever owns the design
// applies the commands and keeps the values last sent.
//
//   /orvanta/preset s                 a preset by its English name ("Vertical Wave")
//   /orvanta/algorithm s              "float" or "integer"
//   /orvanta/color s                  "red" ... "magenta", "mixed"
//   /orvanta/showPoints i             0 or 1
//   /orvanta/factor1 f                a division factor, -4..10, taken to the nearest 1/50
//   /orvanta/factor2 f
//   /orvanta/pointStep i              1..30 degrees
//   /orvanta/frames i                 a count the frame-count buttons reach
//   /orvanta/factor1/normalized f     0..1 over the control's range, then its nearest step
//   /orvanta/factor2/normalized f
//   /orvanta/pointStep/normalized f
//   /orvanta/amplitude ii             a press on a panel at column, row (panel pixels)
//   /orvanta/complexity ii
//   /orvanta/play i                   1 plays, 0 stops
//   /orvanta/frame i                  shows frame k (1..the frame count)
//   /orvanta/undo, /orvanta/redo, /orvanta/blackout, /orvanta/refresh
//
// Names are matched without regard to case. Addresses are matched exactly (no OSC pattern
// matching: a controller names each address in full).
//
// Numbers: wherever a number is asked for, the tags i, h, f, d, T and F are all taken (T is 1,
// F is 0), since controllers send floats for buttons and faders. A control of whole numbers
// takes a float only when it is a whole number (1.0 is 1, 1.5 is refused): the point step, the
// frame count, a press and a frame number have no halves to round, and a fader that sends
// fractions has the /normalized addresses, which do round. The factors round to the nearest
// 1/50, halves to the even fiftieth, as the scroll bar's steps go. NaN and infinities are refused.
//
// The commands without a value (undo, redo, blackout, refresh) take no argument or one number:
// a button sends 1 when pressed and 0 when let go, so a non-zero number acts and 0 does nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/choices.h"
#include "envelope/envelope_model.h"
#include "export/osc_packet.h"

namespace orvanta::sequence {

// The prefix of every address.
inline constexpr char kOscRoot[] = "/orvanta";

// Chooses a preset: its index in envelope::presets().
struct OscPreset {
    std::size_t index = 0;
    bool operator==(const OscPreset&) const = default;
};
// Chooses the algorithm.
struct OscAlgorithm {
    engine::Algorithm algorithm = engine::Algorithm::Float;
    bool operator==(const OscAlgorithm&) const = default;
};
// Chooses the colour.
struct OscColor {
    engine::ColorChoice color = engine::ColorChoice::Red;
    bool operator==(const OscColor&) const = default;
};
// Ticks or clears the show-points box.
struct OscShowPoints {
    bool on = false;
    bool operator==(const OscShowPoints&) const = default;
};
// The two division factors.
enum class DivisionFactor { First, Second };
// Sets a division factor's scroll bar (fiftieths, -200..500), from either of its addresses.
struct OscFactor {
    DivisionFactor factor = DivisionFactor::First;
    std::int16_t scroll = 0;
    bool operator==(const OscFactor&) const = default;
};
// Sets the point step (degrees, 1..30), from either of its addresses.
struct OscPointStep {
    std::uint8_t degrees = 1;
    bool operator==(const OscPointStep&) const = default;
};
// Sets the frame count to a count the frame-count buttons reach.
struct OscFrameCount {
    int count = 0;
    bool operator==(const OscFrameCount&) const = default;
};
// A press on an envelope's panel at a breakpoint position, as the mouse's.
struct OscPanelPress {
    envelope::Envelope envelope = envelope::Envelope::Amplitude;
    std::int16_t column = 0;
    std::int16_t row = 0;
    bool operator==(const OscPanelPress&) const = default;
};
// Starts (true) or stops (false) the preview playback.
struct OscPlay {
    bool on = false;
    bool operator==(const OscPlay&) const = default;
};
// Shows frame `number` of the sequence, as stepping does. The number is 1..kMaxFrames here; the
// caller refuses one past the design's frame count.
struct OscShowFrame {
    int number = 1;
    bool operator==(const OscShowFrame&) const = default;
};
struct OscUndo {
    bool operator==(const OscUndo&) const = default;
};
struct OscRedo {
    bool operator==(const OscRedo&) const = default;
};
// Stops the laser output at once, as Escape does.
struct OscBlackout {
    bool operator==(const OscBlackout&) const = default;
};
// Asks for every feedback value to be sent.
struct OscRefresh {
    bool operator==(const OscRefresh&) const = default;
};

// One remote-control command.
using OscCommand = std::variant<OscPreset, OscAlgorithm, OscColor, OscShowPoints, OscFactor, OscPointStep,
                                OscFrameCount, OscPanelPress, OscPlay, OscShowFrame, OscUndo, OscRedo,
                                OscBlackout, OscRefresh>;

// What a message asks for: a command, a refusal with its reason, or neither (a button let go).
struct OscTranslation {
    std::optional<OscCommand> command;
    std::string refusal; // empty unless refused

    bool isRefused() const { return !refusal.empty(); }
};

// Translates one message; anything but a whole, valid message is refused.
OscTranslation translateOscMessage(const OscMessage& message);

// The values a controller is told, as the window shows them.
struct OscValues {
    std::string preset; // the English preset name, or "" when no preset is shown
    engine::Algorithm algorithm = engine::Algorithm::Float;
    engine::ColorChoice color = engine::ColorChoice::Red; // one of the list's seven
    bool showPoints = false;
    std::int16_t factor1Scroll = 0;
    std::int16_t factor2Scroll = 0;
    std::uint8_t pointStep = 1;
    int frames = 0;
    int points = 0;      // the point count of the frame on show
    int frameNumber = 0; // the frame on show, 0 for an edit's frame

    bool operator==(const OscValues&) const = default;
};

// The feedback messages for the values that differ from those last sent, in the order of
// OscValues; every value when nothing was sent yet or a refresh asks for all (lastSent empty).
// The factors go as floats (scroll / 50) on /factorN and the value 0..1 on /factorN/normalized,
// the point step likewise on /pointStep and /pointStep/normalized, so that a fader on either
// address follows; names go as the design file writes them and the English preset names.
std::vector<OscMessage> oscFeedback(const OscValues& now, const std::optional<OscValues>& lastSent);

} // namespace orvanta::sequence
