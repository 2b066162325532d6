#pragma once

#include <string_view>

namespace orvanta::engine {

// The text-showing controls the program logic writes to.
enum class Caption {
    Label3,     // amplitude breakpoint count
    Label4,     // complexity breakpoint count
    Label9,     // "Points" read-out
    Label10,    // "Frame" read-out
    Label13,    // amplitude panel pointer read-out
    Label14,    // complexity panel pointer read-out
    Label17,    // first division factor
    Label18,    // second division factor
    Text1,      // frame count
    cmdPreview, // Preview/Stop button
};

// Where the logic puts captions; the window maps each one to its control.
class Captions {
public:
    virtual ~Captions() = default;
    virtual void setCaption(Caption control, std::string_view text) = 0;
};

} // namespace orvanta::engine
