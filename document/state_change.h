#pragma once

#include <memory>

#include <QUndoCommand>

#include "engine/frame.h"
#include "envelope/envelope_model.h"

namespace orvanta::document {

// What the three lists show, as the document's values: the algorithm and colour lists show the
// design's algorithm and colour, with an item chosen once the user chose one or a design was
// opened (before that the list only reads the start design's); the preset list names the preset
// last applied while no edit since changed what it set.
struct ListChoices {
    bool algorithmChosen = false;
    bool colorChosen = false;
    int preset = -1; // the index in envelope::presets(); -1 for none
};

// The design on show: the design with its samples, the last press values the next redraw starts
// from, the frame of the design on the preview and what the lists show. States share their frame
// and design until one of them changes.
struct DocumentState {
    std::shared_ptr<const envelope::SampledDesign> design;
    envelope::LastPress lastPress;
    std::shared_ptr<const engine::Frame> frame;
    ListChoices lists;
    // The envelope column the frame stands for: the column of the last press.
    int column = engine::limits::kFirstColumn;
    // The frame is the redraw from the last press values, not the frame at the column.
    bool redrawn = false;
};

// True when both states show the same: the same design, last press values, frame and preset,
// whatever item of the algorithm and colour lists is chosen.
bool showsTheSame(const DocumentState& a, const DocumentState& b);

// The controls whose changes of one gesture (one drag, one held arrow or key) merge into one step.
enum class Gesture { None = -1, Factor1ScrollBar = 1, Factor2ScrollBar = 2, PointStepSlider = 3 };

// How many steps the history keeps; older ones are dropped.
inline constexpr int kUndoLimit = 500;

class Document;

// One undo step: the document's state before and after one change, which undo and redo put back.
// The steps of one gesture (the same gesture and gesture number) merge into one.
class StateChange : public QUndoCommand {
public:
    StateChange(Document& document, DocumentState before, DocumentState after, Gesture gesture, int gestureNumber);

    void undo() override;
    void redo() override;
    int id() const override { return int(m_gesture); }
    bool mergeWith(const QUndoCommand* other) override;

private:
    Document& m_document;
    DocumentState m_before;
    DocumentState m_after;
    Gesture m_gesture;
    int m_gestureNumber;
};

} // namespace orvanta::document
