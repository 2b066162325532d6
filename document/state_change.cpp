/*
 * An undo step holds two whole document states and hands one or the other to the document to show,
 * so undoing computes nothing from the change itself. States are compared by content, with equal
 * pointers as the quick way out.
 */
#include "document/state_change.h"

#include "document/document.h"

#include <utility>

namespace orvanta::document {

namespace {

bool sameFrame(const engine::Frame* a, const engine::Frame* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->x == b->x && a->y == b->y && a->status == b->status && a->color == b->color
           && a->curvePoints == b->curvePoints && a->lastCurvePoint == b->lastCurvePoint
           && a->lineColor == b->lineColor && a->dots == b->dots && a->closingLine == b->closingLine
           && a->closingColor == b->closingColor;
}

} // namespace

bool showsTheSame(const DocumentState& a, const DocumentState& b)
{
    // Two separate objects can still hold equal designs, so the contents decide; a design on one
    // side only is a difference.
    if (a.design != b.design && (!a.design || !b.design || a.design->design != b.design->design))
        return false;
    if (a.lists.preset != b.lists.preset)
        return false;
    return a.lastPress == b.lastPress && sameFrame(a.frame.get(), b.frame.get());
}

StateChange::StateChange(Document& document, DocumentState before, DocumentState after, Gesture gesture,
                         int gestureNumber)
    : m_document(document)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_gesture(gesture)
    , m_gestureNumber(gestureNumber)
{
}

void StateChange::undo()
{
    m_document.show(m_before);
}

// QUndoStack also calls this when the step is pushed.
void StateChange::redo()
{
    m_document.show(m_after);
}

bool StateChange::mergeWith(const QUndoCommand* other)
{
    // QUndoStack offers only commands with the same id, and none for id -1, so Gesture::None stays
    // unmerged.
    const auto* change = static_cast<const StateChange*>(other);
    if (change->m_gesture != m_gesture || change->m_gestureNumber != m_gestureNumber)
        return false;
    // The state before stays that of the first step: a drag from 10 through 11 to 12 undoes
    // straight to 10.
    m_after = change->m_after;
    return true;
}

} // namespace orvanta::document
