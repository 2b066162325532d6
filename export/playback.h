#pragma once

#include "engine/form_view.h"
#include "engine/pattern_state.h"
#include "export/sequence_host.h"

namespace orvanta::sequence {

// The Preview/Stop button: toggles Playing, sets the caption, then plays. A click during
// playback arrives inside the running loop's event pumping and stops it there.
void cmdPreviewClick(engine::PatternState& state, engine::FormView& view, SequenceHost& host);

// Draws frames 1..N one after another, pumping events once per frame, until the end or until
// Playing is found false (or the window is closing).
void PreviewPlay(engine::PatternState& state, engine::FormView& view, SequenceHost& host);

} // namespace orvanta::sequence
