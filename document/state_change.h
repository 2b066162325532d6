#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QString>
#include <QUndoCommand>

#include "engine/frame.h"
#include "envelope/envelope_model.h"

namespace orvanta::document {

// What one of the three lists (algorithm, colour, preset) shows: the chosen item, -1 for none,
// and the text in force.
struct ListChoice {
    int index = -1;
    QString text;
};
using ListChoices = std::array<ListChoice, 3>;

// What the window shows of a design: the design with its samples, the last press values the next
// redraw starts from, the frame on the preview and the three lists. States share their frame and
// design until one of them changes.
struct WindowState {
    std::shared_ptr<const envelope::SampledDesign> design;
    envelope::LastPress lastPress;
    std::shared_ptr<const engine::Frame> frame;
    ListChoices lists;
    // The envelope column the frame stands for: the column of the last press.
    int column = engine::limits::kFirstColumn;
};

// True when both states show the same: the same design, last press values and frame, and the
// same texts in the lists, whatever item is chosen.
bool showsTheSame(const WindowState& a, const WindowState& b);

// The controls whose changes of one gesture (one drag, one held arrow or key) merge into one step.
enum class Gesture { None = -1, Factor1 = 1, Factor2 = 2, PointStep = 3 };

// How many steps the history keeps; older ones are dropped.
inline constexpr int kUndoLimit = 500;

// One undo step: the window's state before and after one change; undo and redo show them.
class StateChange : public QUndoCommand {
public:
    using Show = std::function<void(const WindowState&)>;
    StateChange(Show show, WindowState before, WindowState after, Gesture gesture, int gestureNumber);

    void undo() override;
    void redo() override;
    int id() const override { return int(m_gesture); }
    bool mergeWith(const QUndoCommand* other) override;

private:
    Show m_show;
    WindowState m_before;
    WindowState m_after;
    Gesture m_gesture;
    int m_gestureNumber;
};

} // namespace orvanta::document
