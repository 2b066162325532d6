#pragma once

#include <string>

#include "engine/form_view.h"
#include "engine/pattern_state.h"
#include "export/ilda_format.h"
#include "export/sequence_host.h"

namespace orvanta::sequence {

// The Save button: asks for a path, then computes, draws and writes every frame of the sequence
// as an ILDA file. The file at the path is replaced only when the whole sequence is written;
// a failure leaves any older file as it was and tells the user why.
void VortelSave(engine::PatternState& state, engine::FormView& view, SequenceHost& host);

// The save without the dialog: writes the sequence in `format` to an already opened output and
// commits it. Gives an empty string on success, else what went wrong.
std::string writeSequence(engine::PatternState& state, engine::FormView& view, SequenceHost& host,
                          OutputFile& out, IldaFormat format = IldaFormat::Indexed);

} // namespace orvanta::sequence
