#pragma once

#include <string>

#include "engine/form_view.h"
#include "engine/pattern_state.h"
#include "export/frames_ahead.h"
#include "export/host.h"

namespace orvanta::sequence {

// The Save button: asks for a path, then computes, draws and writes every frame of the sequence
// as an ILDA file. The file at the path is replaced only when the whole sequence is written;
// a failure leaves any older file as it was and tells the user why.
void VortelSave(engine::PatternState& state, engine::FormView& view, Host& host);

// The save without the dialog: writes the sequence to an already opened output and commits it.
// The frames are computed on `threads` threads (one: all on the calling thread); the file is
// the same for any number. Gives an empty string on success, else what went wrong.
std::string writeSequence(engine::PatternState& state, engine::FormView& view, Host& host,
                          OutputFile& out, unsigned threads = saveThreads());

} // namespace orvanta::sequence
