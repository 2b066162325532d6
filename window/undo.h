#pragma once

// Undo and redo of the design.
//
// Every change of the design (a press on a panel, a preset, a division factor, the point step,
// the algorithm, the colour, show points, the frame count) runs inside a DesignChange. The
// outermost one takes a snapshot of what the window shows before the change and another after
// it, and puts the pair on the undo stack as one step. The steps of one drag of a scroll bar or
// the slider, or of one held arrow, merge into one.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QUndoCommand>

#include "engine/color.h"
#include "engine/design.h"

namespace orvanta::window {

class VortelForm;

// The frame on show: the preview's pixels (as runs of equal pixels), the "Points" read-out, and
// the point list with the colour state the frame left.
struct ShownFrame {
    std::vector<std::uint32_t> preview;
    QString points;
    std::int16_t pointCount = 0;
    std::vector<float> pointX, pointY; // entries 0..pointCount
    std::vector<std::uint8_t> pointStatus;
    std::uint8_t curColor = 0;
    engine::Rgb drawColor = 0;

    bool operator==(const ShownFrame&) const = default;
};

// What the window shows of a design: the design itself, its frame, the last press values the
// next redraw starts from, and the three lists. Snapshots taken while no frame was drawn share
// their frame.
struct Snapshot {
    engine::Design design;
    std::uint8_t lastAmp = 0;
    std::uint8_t lastCmp = 0;
    std::shared_ptr<const ShownFrame> frame;
    // Combo1, Combo2, Combo3: the chosen item (-1 for none) and the text in force; the same text
    // shows the same, whatever the index.
    std::array<int, 3> listIndex{};
    std::array<QString, 3> listText{};

    bool operator==(const Snapshot& other) const
    {
        return design == other.design && lastAmp == other.lastAmp && lastCmp == other.lastCmp
               && (frame == other.frame || (frame && other.frame && *frame == *other.frame))
               && listText == other.listText;
    }
};

// How many steps the history keeps; older ones are dropped.
inline constexpr int kUndoLimit = 500;

// Controls whose changes of one gesture merge into one step.
enum class Gesture { None = -1, HScroll1 = 1, HScroll2 = 2, Slider1 = 3 };

// One undo step: the window before and after one change.
class DesignStep : public QUndoCommand {
public:
    using Restore = std::function<void(const Snapshot&)>;
    DesignStep(Restore restore, Snapshot before, Snapshot after, Gesture gesture, int gestureNumber);

    void undo() override;
    void redo() override;
    int id() const override { return int(m_gesture); }
    bool mergeWith(const QUndoCommand* other) override;

private:
    Restore m_restore;
    Snapshot m_before;
    Snapshot m_after;
    Gesture m_gesture;
    int m_gestureNumber;
    bool m_done = true; // pushed after the change was made: the first redo has nothing to do
};

// Marks a change of the design for as long as it lives; nested changes make one step.
class DesignChange {
public:
    explicit DesignChange(VortelForm& form, Gesture gesture = Gesture::None);
    ~DesignChange();
    DesignChange(const DesignChange&) = delete;
    DesignChange& operator=(const DesignChange&) = delete;

private:
    VortelForm& m_form;
    Gesture m_gesture;
};

} // namespace orvanta::window
