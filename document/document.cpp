#include "document/document.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QFile>
#include <QFileInfo>

#include "document/recent_designs.h"
#include "document/system_path.h"
#include "engine/numeric.h"
#include "envelope/presets.h"
#include "export/frame_rule.h"

namespace orvanta::document {

namespace {

namespace limits = engine::limits;

// The frame of the design for the arguments, or `otherwise` when they give none.
std::shared_ptr<const engine::Frame> frameOr(const engine::Design& design, envelope::FrameArguments args,
                                             std::shared_ptr<const engine::Frame> otherwise)
{
    try {
        if (auto frame = engine::frameOf(design, args.amplitude, args.complexity))
            return frame;
    } catch (const engine::ConversionOverflow&) {
        // A frame too large for its degree count is not drawn: the preview keeps what it shows.
    }
    return otherwise;
}

std::shared_ptr<const envelope::SampledDesign> shared(envelope::SampledDesign design)
{
    return std::make_shared<const envelope::SampledDesign>(std::move(design));
}

// The state with the frame redrawn from its last press values.
DocumentState redrawn(DocumentState state)
{
    state.frame = frameOr(state.design->design, envelope::redrawArguments(state.lastPress), state.frame);
    state.redrawn = true;
    return state;
}

} // namespace

envelope::FrameArguments openingFrameArguments(const envelope::SampledDesign& design, const DesignRead& read)
{
    const int column = std::clamp(read.column, limits::kFirstColumn, limits::kLastColumn);
    if (!read.previewRedrawn)
        return envelope::frameArgumentsAt(design, std::size_t(column));
    return envelope::redrawArguments(read.lastPress.value_or(envelope::lastPressAt(design, std::size_t(column))));
}

Document::Document(const engine::Design& start, QObject* parent)
    : QObject(parent)
    , m_startDesign(start)
{
    m_undoStack.setUndoLimit(kUndoLimit);
    connect(&m_undoStack, &QUndoStack::cleanChanged, this, &Document::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &Document::fileChangedOnDisk);
    DocumentState state;
    state.design = shared(envelope::sampled(start));
    // The first frame is the one at the envelopes' first column; the next redraw starts from the
    // last press values of flat envelopes.
    const envelope::FrameArguments first = envelope::frameArgumentsAt(*state.design, std::size_t(limits::kFirstColumn));
    state.frame = engine::frameOf(state.design->design, first.amplitude, first.complexity);
    show(state);
}

Document::~Document()
{
    disconnect(&m_undoStack, nullptr, this, nullptr);
    disconnect(&m_watcher, nullptr, this, nullptr);
}

DocumentState Document::edited(const std::function<void(engine::Design&)>& edit) const
{
    DocumentState after = m_state;
    envelope::SampledDesign design = *m_state.design;
    edit(design.design);
    after.design = shared(std::move(design));
    return after;
}

void Document::push(DocumentState after, Gesture gesture, int gestureNumber, bool listsAsGiven)
{
    // The preset list names a preset only while the design is what the preset made of it; a
    // preset and an opened design bring their own lists.
    const engine::Design& was = m_state.design->design;
    const engine::Design& now = after.design->design;
    if (!listsAsGiven
        && (was.amplitude != now.amplitude || was.complexity != now.complexity
            || was.factor1Scroll != now.factor1Scroll || was.factor2Scroll != now.factor2Scroll
            || was.pointStep != now.pointStep || m_state.lastPress != after.lastPress))
        after.lists.preset = -1;
    if (showsTheSame(m_state, after)) {
        show(after);
        return;
    }
    m_undoStack.push(new StateChange(*this, m_state, std::move(after), gesture, gestureNumber));
}

void Document::show(const DocumentState& state)
{
    const bool newDesign = state.design != m_state.design;
    m_state = state;
    emit stateChanged(m_state);
    if (newDesign)
        emit designChanged(m_state.design);
    // An edit puts its own frame on show; while held the next frame of the sequence shows it.
    if (!m_held && (state.frame != m_onShow || m_numberOnShow != 0))
        showSequenceFrame(state.frame, 0);
}

void Document::showSequenceFrame(std::shared_ptr<const engine::Frame> frame, int number, bool queued)
{
    m_onShow = frame;
    m_numberOnShow = number;
    ++m_framesShown;
    emit frameShown(std::move(frame), number, queued);
}

void Document::showFrameOfSequence(int number)
{
    if (number == m_numberOnShow)
        return;
    try {
        showSequenceFrame(sequence::frameAt(*m_state.design, number), number);
    } catch (const std::exception&) {
        // A frame too large for its degree count, or past the sequence: nothing new goes on show.
    }
}

int Document::columnOnShow() const
{
    if (m_numberOnShow > 0)
        return sequence::frameColumn(m_numberOnShow, design().frameCount);
    return m_state.column;
}

void Document::press(envelope::Envelope envelope, float x, float y)
{
    auto pressed = envelope::press(*m_state.design, m_state.lastPress, envelope, x, y);
    if (!pressed)
        return;
    DocumentState after = m_state;
    after.design = shared(std::move(pressed->design));
    after.lastPress = pressed->lastPress;
    after.column = std::clamp(int(std::nearbyint(x)), limits::kFirstColumn, limits::kLastColumn);
    after.frame = frameOr(after.design->design, pressed->frame, m_state.frame);
    after.redrawn = false;
    push(std::move(after));
}

void Document::applyPreset(int index)
{
    const auto& presets = envelope::presets();
    if (index < 0 || index >= int(presets.size()))
        return;
    envelope::Reset preset = envelope::applyPreset(design(), presets[std::size_t(index)]);
    DocumentState after = m_state;
    after.design = shared(std::move(preset.design));
    after.lastPress = preset.lastPress;
    after.column = limits::kFirstColumn;
    after.lists.preset = index;
    // A preset ends with the frame its last press values redraw.
    push(redrawn(std::move(after)), Gesture::None, 0, true);
}

void Document::setFactor(Gesture gesture, int scroll, int gestureNumber)
{
    push(redrawn(edited([gesture, scroll](engine::Design& d) {
             (gesture == Gesture::Factor1ScrollBar ? d.factor1Scroll : d.factor2Scroll) = std::int16_t(scroll);
         })),
         gesture, gestureNumber);
}

void Document::setPointStep(int step, int gestureNumber)
{
    push(redrawn(edited([step](engine::Design& d) { d.pointStep = std::uint8_t(step); })), Gesture::PointStepSlider,
         gestureNumber);
}

void Document::setShowPoints(bool shown)
{
    push(redrawn(edited([shown](engine::Design& d) { d.showPoints = shown; })));
}

void Document::chooseAlgorithm(int index)
{
    DocumentState after =
        edited([index](engine::Design& d) { d.algorithm = index == 0 ? engine::Algorithm::Float : engine::Algorithm::Integer; });
    after.lists.algorithmChosen = true;
    push(redrawn(std::move(after)));
}

void Document::chooseColor(int index)
{
    DocumentState after = edited([index](engine::Design& d) { d.color = engine::ColorChoice(index); });
    after.lists.colorChosen = true;
    push(redrawn(std::move(after)));
}

void Document::stepFrameCount(engine::FrameCountStep step)
{
    if (const auto count = engine::frameCountAfter(design().frameCount, step))
        push(edited([count](engine::Design& d) { d.frameCount = *count; }));
}

void Document::setFrameCount(int count)
{
    if (count >= limits::kMinFrames && count <= limits::kMaxFrames && engine::isReachableFrameCount(count))
        push(edited([count](engine::Design& d) { d.frameCount = count; }));
}

void Document::applyDesign(const engine::Design& design, int column, const PreviewRedraw& redraw)
{
    column = std::clamp(column, limits::kFirstColumn, limits::kLastColumn);
    const std::size_t at = std::size_t(column);
    DocumentState after = m_state;
    after.design = shared(envelope::sampled(design));
    // The preview shows the frame at the column, and the next redraw starts from it, unless the
    // file kept other last press values and the redraw from them.
    after.lastPress = redraw.lastPress.value_or(envelope::lastPressAt(*after.design, at));
    after.column = column;
    after.redrawn = redraw.redrawn;
    const envelope::FrameArguments shown = redraw.redrawn ? envelope::redrawArguments(after.lastPress)
                                                          : envelope::frameArgumentsAt(*after.design, at);
    after.frame = frameOr(design, shown, m_state.frame);
    after.lists = {true, true, -1};
    push(std::move(after), Gesture::None, 0, true);
}

PreviewRedraw Document::previewRedraw() const
{
    // Kept only where they say more than the column does: a file of a design whose preview
    // shows the frame at its column, redrawn from the values at the column, reads the same.
    const int column = columnOnShow();
    const envelope::LastPress atColumn = envelope::lastPressAt(*m_state.design, std::size_t(column));
    PreviewRedraw redraw;
    if (m_state.lastPress != atColumn)
        redraw.lastPress = m_state.lastPress;
    redraw.redrawn = m_numberOnShow == 0 && m_state.redrawn
                     && !(envelope::redrawArguments(m_state.lastPress)
                          == envelope::frameArgumentsAt(*m_state.design, std::size_t(column)));
    return redraw;
}

QString Document::open(const QString& path)
{
    FileStamp stamp;
    const DesignRead read = readDesignFile(path, &stamp);
    if (!read.design)
        return read.problem;
    applyDesign(*read.design, read.column, {read.lastPress, read.previewRedrawn});
    setPath(path, stamp);
    return {};
}

QString Document::save(const QString& path, sequence::OutputFiles& files)
{
    const QString problem = writeDesignFile(files, path, design(), columnOnShow(), previewRedraw());
    if (problem.isEmpty())
        setPath(path, fileStamp(path));
    return problem;
}

void Document::renew()
{
    applyDesign(m_startDesign);
    m_path.clear();
    watchFile(std::nullopt);
    m_undoStack.setClean();
    emit fileChanged();
}

void Document::restore(const DesignRead& read, const QString& path)
{
    if (!read.design)
        return;
    applyDesign(*read.design, read.column, {read.lastPress, read.previewRedrawn});
    m_path = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    // What the ended window had read of the file is not known: the file as it is now is the one
    // the next save writes over without asking.
    watchFile(fileStamp(m_path));
    // Modified even where the copy shows what the start design shows.
    m_undoStack.resetClean();
    emit fileChanged();
}

void Document::setPath(const QString& path, std::optional<FileStamp> stamp)
{
    m_path = QFileInfo(path).absoluteFilePath();
    watchFile(stamp);
    m_undoStack.setClean();
    RecentDesigns::add(m_path);
    emit fileChanged();
}

bool Document::fileChangedElsewhere() const
{
    if (m_path.isEmpty() || !m_stamp)
        return false;
    const std::optional<FileStamp> now = fileStamp(m_path);
    return now && *now != *m_stamp;
}

void Document::watchFile(std::optional<FileStamp> stamp)
{
    m_stamp = stamp;
    m_changedOnDisk = false;
    if (const QStringList watched = m_watcher.files(); !watched.isEmpty())
        m_watcher.removePaths(watched);
    // The watch names the file as Qt spells names: one that is not UTF-8 goes unwatched (the
    // question before Save still compares it).
    if (!m_path.isEmpty() && stamp && QFile::encodeName(m_path) == systemPath(m_path))
        m_watcher.addPath(m_path);
}

void Document::fileChangedOnDisk()
{
    // A file replaced by a rename (as every save here and most editors' saves do) is watched
    // no longer: its successor at the path is.
    if (!m_path.isEmpty() && !m_watcher.files().contains(m_path) && fileStamp(m_path))
        m_watcher.addPath(m_path);
    const bool changed = fileChangedElsewhere();
    if (changed == m_changedOnDisk)
        return;
    m_changedOnDisk = changed;
    emit fileChanged();
}

} // namespace orvanta::document
