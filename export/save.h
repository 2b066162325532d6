#pragma once

#include <string>

#include "engine/form_view.h"
#include "engine/pattern_state.h"
#include "export/frames_ahead.h"
#include "export/host.h"
#include "export/ilda_format.h"

namespace orvanta::sequence {

// The Save button: asks for a path and a file type (`format` offered first, then set to the one
// chosen), then computes, shows and writes every frame of the sequence as an ILDA file. The file
// at the path is replaced only when the whole sequence is written; a failure leaves any older
// file as it was and tells the user why. A close asked for while the dialog is open cancels.
void VortelSave(engine::PatternState& state, engine::FormView& view, Host& host, IldaFormat& format);

// The save without the dialog: writes the sequence in `format` to an already opened output and
// commits it. The frames are computed on `threads` threads (one: all on the calling thread); the
// file is the same for any number. Gives an empty string on success, else what went wrong.
std::string writeSequence(engine::PatternState& state, engine::FormView& view, Host& host, OutputFile& out,
                          IldaFormat format = IldaFormat::Indexed, unsigned threads = saveThreads());

} // namespace orvanta::sequence
