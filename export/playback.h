#pragma once

#include "engine/form_view.h"
#include "engine/pattern_state.h"
#include "export/host.h"

namespace orvanta::sequence {

// The Preview/Stop button: toggles Playing, reports it to the window, then plays. A click during
// playback arrives inside the running loop's event pumping and stops it there.
void cmdPreviewClick(engine::PatternState& state, engine::FormView& view, Host& host);

// Draws frames 1..N one after another, pumping events once per frame, until the end or until
// Playing is found false (or the window is closing).
void PreviewPlay(engine::PatternState& state, engine::FormView& view, Host& host);

} // namespace orvanta::sequence
