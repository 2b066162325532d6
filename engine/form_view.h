#pragma once

#include "engine/captions.h"
#include "engine/frame.h"
#include "engine/surface.h"

namespace orvanta::engine {

// The preview, the two envelope panels and the captions of the window, as the program logic sees them.
struct FormView {
    FrameDisplay& preview;
    Surface& picAmplitude;
    Surface& picComplex;
    Captions& captions;
};

} // namespace orvanta::engine
