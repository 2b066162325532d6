/*
 * Records design changes as pairs of snapshots and plays them back through a QUndoStack. A
 * DesignChange calls beginDesignChange and endDesignChange on the form; the end pushes a
 * DesignStep, whose undo and redo hand a snapshot to restoreSnapshot. A depth counter folds nested
 * changes together, and m_restoring keeps a restore from recording itself. setUpUndo must run
 * before the first change ends, since it makes the stack, and startHistory must follow once the
 * window shows its opening design.
 */
#include "window/undo.h"

#include <algorithm>
#include <cstring>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QUndoStack>

#include "window/input_guards.h"
#include "window/points_tooltip.h"
#include "window/vortel_form.h"

namespace orvanta::window {

namespace {

// Counts the gestures on one control: a press of a mouse button or of a key starts a new one;
// the moves of a drag, the repeats of a held arrow button and a held key's repeats belong to it.
class GestureCounter : public QObject {
public:
    GestureCounter(QObject* parent, int& number)
        : QObject(parent)
        , m_number(number)
    {
    }

protected:
    // An event filter sees the event before the control does, so the number is already raised when
    // the control reports its new value.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a quick pair arrives as a double click, not as a press, and each
        // wheel event counts as a gesture of its own.
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            ++m_number;
            break;
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                ++m_number;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The form's own slot in m_gestureNumbers, which endDesignChange reads.
    int& m_number;
};

// The preview is mostly background with a few lines of a few colours: runs of equal pixels keep a
// step small and are quick to make and to undo.
std::vector<std::uint32_t> packImage(const QImage& image)
{
    // Four pixels A A A B become 3, A, 1, B. Length and pixel carry over from row to row, so a run
    // may span several rows. The rows are read as 32-bit pixels, so the image must have such a
    // format; an image without pixels gives an empty list.
    std::vector<std::uint32_t> runs; // pairs of run length and pixel
    const int width = image.width();
    const int height = image.height();
    std::uint32_t length = 0;
    QRgb pixel = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* end = row + width;
        for (const QRgb* at = row; at != end;) {
            if (length == 0 || *at != pixel) {
                if (length > 0) {
                    runs.push_back(length);
                    runs.push_back(pixel);
                }
                pixel = *at;
                length = 0;
            }
            const QRgb* next = std::find_if(at, end, [pixel](QRgb p) { return p != pixel; });
            length += std::uint32_t(next - at);
            at = next;
        }
    }
    if (length > 0) {
        runs.push_back(length);
        runs.push_back(pixel);
    }
    return runs;
}

QImage unpackImage(const std::vector<std::uint32_t>& runs, QSize size)
{
    // The black fill stays wherever the runs cover less than the size asked for.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The image's rows are contiguous 32-bit pixels (a width of whole pixels needs no padding).
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const std::size_t total = std::size_t(size.width()) * std::size_t(size.height());
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
        // Clips a run to the space left: at 2 by 2 pixels, runs of 3 and 5 fill 3 and then 1, so a
        // size smaller than the packed one cannot write past the image.
        const std::size_t n = std::min<std::size_t>(runs[i], total - at);
        std::fill(pixels + at, pixels + at + n, runs[i + 1]);
        at += n;
    }
    return image;
}

} // namespace

DesignStep::DesignStep(Restore restore, Snapshot before, Snapshot after, Gesture gesture, int gestureNumber)
    : m_restore(std::move(restore))
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_gesture(gesture)
    , m_gestureNumber(gestureNumber)
{
}

void DesignStep::undo()
{
    m_restore(m_before);
    m_done = false;
}

void DesignStep::redo()
{
    // QUndoStack::push calls redo at once, while the window already shows the result. Only after
    // an undo has cleared m_done is there something to restore.
    if (!m_done)
        m_restore(m_after);
    m_done = true;
}

bool DesignStep::mergeWith(const QUndoCommand* other)
{
    // QUndoStack asks for a merge only when both ids are equal and not -1, so a step of
    // Gesture::None stays on its own. The gesture number then tells one drag from the next on the
    // same control.
    const auto* step = static_cast<const DesignStep*>(other);
    if (step->m_gesture != m_gesture || step->m_gestureNumber != m_gestureNumber)
        return false;
    // Keeping m_before and taking the newer m_after joins the steps: a drag from 50 through 51 and
    // 52 to 53 undoes straight to 50. The stack deletes the merged command.
    m_after = step->m_after;
    return true;
}

DesignChange::DesignChange(VortelForm& form, Gesture gesture)
    : m_form(form)
    , m_gesture(gesture)
{
    m_form.beginDesignChange();
}

DesignChange::~DesignChange()
{
    m_form.endDesignChange(m_gesture);
}

void VortelForm::setUpUndo()
{
    m_undoStack = new QUndoStack(this);
    m_undoStack->setUndoLimit(kUndoLimit);
    m_undoAction = new QAction(QStringLiteral("Undo"), this);
    m_undoAction->setShortcuts(QKeySequence::Undo);
    m_redoAction = new QAction(QStringLiteral("Redo"), this);
    // Ctrl+Shift+Z and Ctrl+Y redo wherever the desktop's own redo key is something else.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        if (!redoKeys.contains(key))
            redoKeys << key;
    m_redoAction->setShortcuts(redoKeys);
    for (QAction* action : {m_undoAction, m_redoAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(m_undoAction, &QAction::triggered, this, &VortelForm::undo);
    connect(m_redoAction, &QAction::triggered, this, &VortelForm::redo);

    // The enum value is the index into m_gestureNumbers, so slot 0 stays unused.
    const std::pair<QWidget*, Gesture> gestures[] = {
        {HScroll1, Gesture::HScroll1}, {HScroll2, Gesture::HScroll2}, {Slider1, Gesture::Slider1}};
    for (auto [control, gesture] : gestures)
        control->installEventFilter(new GestureCounter(control, m_gestureNumbers[std::size_t(gesture)]));
}

void VortelForm::startHistory()
{
    // Whatever the start-up recorded is dropped, so undo cannot go back past the opening design.
    // m_lists needs this first value because beginDesignChange takes the old list choice from it.
    m_undoStack->clear();
    const Snapshot now = snapshot();
    m_lists = {now.listIndex, now.listText};
}

void VortelForm::undo()
{
    // The panels are locked while a preview plays or a file is saved, and so is the history.
    if (!isBusy())
        m_undoStack->undo();
}

void VortelForm::redo()
{
    if (!isBusy())
        m_undoStack->redo();
}

void VortelForm::beginDesignChange()
{
    // endDesignChange has the same test, so a change opened and closed during a restore leaves the
    // depth untouched.
    if (m_restoring)
        return;
    if (m_changeDepth++ > 0)
        return;
    m_before = snapshot();
    // A list has already taken its new item when it reports the choice; before it, it showed the
    // item the last change left.
    m_before.listIndex = m_lists.index;
    m_before.listText = m_lists.text;
}

void VortelForm::endDesignChange(Gesture gesture)
{
    if (m_restoring)
        return;
    // Inner changes end here. The outermost one supplies the gesture, so a scroll bar moved by a
    // button's handler belongs to the button's step.
    if (--m_changeDepth > 0)
        return;
    Snapshot after = snapshot();
    // Updated even when no step follows, so the next change starts from the lists as they are now.
    m_lists = {after.listIndex, after.listText};
    if (after == m_before)
        return;
    // Gesture::None is -1 and must not be used as an index.
    const int number = gesture == Gesture::None ? 0 : m_gestureNumbers[std::size_t(gesture)];
    m_undoStack->push(new DesignStep([this](const Snapshot& s) { restoreSnapshot(s); }, std::move(m_before),
                                     std::move(after), gesture, number));
}

Snapshot VortelForm::snapshot()
{
    Snapshot s;
    s.design = design();
    s.lastAmp = m_state.LastAmp;
    s.lastCmp = m_state.LastCmp;
    // Packing the preview is the costly part, so the frame is taken again only when m_framesShown
    // has moved since the last one. Otherwise the snapshots share one ShownFrame, which also makes
    // comparing them a pointer test.
    if (!m_shownFrame || m_shownFrameNumber != m_framesShown) {
        auto frame = std::make_shared<ShownFrame>();
        frame->preview = packImage(picPreview->image());
        frame->points = Label9->text();
        frame->pointCount = m_state.PointCount;
        // The lists hold entry 0 as well, hence the extra one: a count of 120 copies 121 entries.
        // The clamp keeps the range from turning negative or passing kMaxPoint.
        const auto end = std::ptrdiff_t(std::clamp<int>(m_state.PointCount, 0, engine::kMaxPoint)) + 1;
        frame->pointX.assign(m_state.PointX.begin(), m_state.PointX.begin() + end);
        frame->pointY.assign(m_state.PointY.begin(), m_state.PointY.begin() + end);
        frame->pointStatus.assign(m_state.PointStatus.begin(), m_state.PointStatus.begin() + end);
        frame->curColor = m_state.CurColor;
        frame->drawColor = m_state.DrawColor;
        m_shownFrame = std::move(frame);
        m_shownFrameNumber = m_framesShown;
    }
    s.frame = m_shownFrame;
    const std::array<QComboBox*, 3> lists{Combo1, Combo2, Combo3};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        s.listIndex[i] = lists[i]->currentIndex();
        s.listText[i] = choiceText(lists[i]);
    }
    return s;
}

void VortelForm::restoreSnapshot(const Snapshot& s)
{
    // Set before any control is touched, so handlers that run because of the restore record no
    // step.
    m_restoring = true;
    showDesign(s.design);
    m_state.LastAmp = s.lastAmp;
    m_state.LastCmp = s.lastCmp;
    if (s.frame) {
        const ShownFrame& f = *s.frame;
        picPreview->showImage(
            unpackImage(f.preview, QSize(int(picPreview->clientWidth()), int(picPreview->clientHeight()))));
        m_state.PointCount = f.pointCount;
        Label9->setText(f.points);
        Label9->setToolTip(pointsToolTip(m_state.PointCount, QLocale()));
        Label8->setToolTip(Label9->toolTip());
        // Only the saved entries are written; those beyond the frame's point count keep what they
        // held.
        std::copy(f.pointX.begin(), f.pointX.end(), m_state.PointX.begin());
        std::copy(f.pointY.begin(), f.pointY.end(), m_state.PointY.begin());
        std::copy(f.pointStatus.begin(), f.pointStatus.end(), m_state.PointStatus.begin());
        m_state.CurColor = f.curColor;
        m_state.DrawColor = f.drawColor;
        // The frame on show is this one until the next frame is drawn.
        m_shownFrame = s.frame;
        // A restore does not raise m_framesShown, so the next snapshot reuses this frame instead
        // of packing the preview again.
        m_shownFrameNumber = m_framesShown;
    }
    const std::array<QComboBox*, 3> lists{Combo1, Combo2, Combo3};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // Setting the index and the text would otherwise emit the list's change signals.
        const QSignalBlocker block(lists[i]);
        lists[i]->setCurrentIndex(s.listIndex[i]);
        lists[i]->setEditText(s.listText[i]);
    }
    // The next change takes its earlier list choice from here, so it has to match what was just
    // restored.
    m_lists = {s.listIndex, s.listText};
    m_restoring = false;
}

} // namespace orvanta::window
