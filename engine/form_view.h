#pragma once

#include "engine/captions.h"
#include "engine/surface.h"

namespace orvanta::engine {

// The three drawing surfaces and the captions of the window, as the program logic sees them.
struct FormView {
    Surface& picPreview;
    Surface& picAmplitude;
    Surface& picComplex;
    Captions& captions;
};

} // namespace orvanta::engine
