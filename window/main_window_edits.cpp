// The edits of the design: each computes the state after it with the core's functions and pushes
// it as one undo step.

#include <algorithm>
#include <cmath>

#include <QUndoStack>

#include "engine/numeric.h"
#include "envelope/frame_arguments.h"
#include "envelope/presets.h"
#include "window/envelope_editor.h"
#include "window/info_box.h"
#include "document/laser_output.h"
#include "window/main_window.h"
#include "document/save_task.h"
#include "window/surface_widget.h"

namespace orvanta::window {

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

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

const engine::Design& MainWindow::design() const
{
    return m_state.design->design;
}

document::WindowState MainWindow::edited(const std::function<void(engine::Design&)>& edit) const
{
    document::WindowState after = m_state;
    envelope::SampledDesign design = *m_state.design;
    edit(design.design);
    after.design = shared(std::move(design));
    after.lists = m_controls->lists();
    return after;
}

document::WindowState MainWindow::redrawn(document::WindowState state)
{
    state.frame = frameOr(state.design->design, envelope::redrawArguments(state.lastPress), state.frame);
    return state;
}

void MainWindow::push(document::WindowState after, document::Gesture gesture, bool listsAsGiven)
{
    // The preset list names a preset only while the design is what the preset made of it; a
    // preset and an opened design bring their own lists.
    const envelope::SampledDesign& was = *m_state.design;
    const envelope::SampledDesign& now = *after.design;
    if (!listsAsGiven
        && (was.design.amplitude != now.design.amplitude || was.design.complexity != now.design.complexity
            || was.design.factor1Scroll != now.design.factor1Scroll
            || was.design.factor2Scroll != now.design.factor2Scroll || was.design.pointStep != now.design.pointStep
            || m_state.lastPress != after.lastPress))
        after.lists[2] = ParameterControls::noPreset();
    if (document::showsTheSame(m_state, after)) {
        showState(after);
        return;
    }
    m_undoStack->push(new document::StateChange([this](const document::WindowState& state) { showState(state); }, m_state, std::move(after),
                                      gesture, m_controls->gestureNumber(gesture)));
}

void MainWindow::editDesign(const std::function<void(engine::Design&)>& edit)
{
    push(edited(edit));
}

void MainWindow::showState(const document::WindowState& state)
{
    const document::WindowState before = std::exchange(m_state, state);
    m_amplitudeEditor->showEnvelope(state.design->design.amplitude);
    m_complexityEditor->showEnvelope(state.design->design.complexity);
    m_controls->showDesign(state.design->design);
    m_controls->showLists(state.lists);
    // An edit puts its own frame on the preview; during a playback or a save the next frame of
    // the sequence shows the change.
    if (!isBusy() && (state.frame != m_onShow || m_numberOnShow != 0))
        showFrame(state.frame, 0);
    if (m_save && state.design != before.design)
        m_save->setDesign(state.design);
}

void MainWindow::showFrame(std::shared_ptr<const engine::Frame> frame, int number, bool queued)
{
    m_onShow = frame;
    m_numberOnShow = number;
    m_infoBox->showFrameNumber(number);
    m_infoBox->showPointCount(frame->pointCount());
    ++m_framesShown;
    if (m_laser && queued)
        m_laser->queueFrame(frame);
    else if (m_laser)
        m_laser->setFrame(frame);
    m_preview->showFrame(std::move(frame));
}

void MainWindow::press(envelope::Envelope envelope, float x, float y)
{
    auto pressed = envelope::press(*m_state.design, m_state.lastPress, envelope, x, y);
    if (!pressed)
        return;
    document::WindowState after = m_state;
    after.design = shared(std::move(pressed->design));
    after.lastPress = pressed->lastPress;
    after.column = std::clamp(int(std::nearbyint(x)), limits::kFirstColumn, limits::kLastColumn);
    after.frame = frameOr(after.design->design, pressed->frame, m_state.frame);
    after.lists = m_controls->lists();
    push(std::move(after));
}

void MainWindow::choosePreset(int index)
{
    const auto& presets = envelope::presets();
    if (index < 0 || index >= int(presets.size()))
        return;
    envelope::Reset preset = envelope::applyPreset(design(), presets[std::size_t(index)]);
    document::WindowState after = m_state;
    after.design = shared(std::move(preset.design));
    after.lastPress = preset.lastPress;
    after.column = limits::kFirstColumn;
    after.lists = m_controls->lists();
    // A preset ends with the frame its last press values redraw.
    push(redrawn(std::move(after)), document::Gesture::None, true);
}

void MainWindow::setFactor(document::Gesture gesture, int scroll)
{
    push(redrawn(edited([gesture, scroll](engine::Design& d) {
             (gesture == document::Gesture::Factor1 ? d.factor1Scroll : d.factor2Scroll) = std::int16_t(scroll);
         })),
         gesture);
}

void MainWindow::setPointStep(int step)
{
    push(redrawn(edited([step](engine::Design& d) { d.pointStep = std::uint8_t(step); })), document::Gesture::PointStep);
}

void MainWindow::stepFrameCount(engine::FrameCountStep step)
{
    if (const auto count = engine::frameCountAfter(design().frameCount, step))
        editDesign([count](engine::Design& d) { d.frameCount = *count; });
}

void MainWindow::applyDesign(const engine::Design& design, int column)
{
    column = std::clamp(column, limits::kFirstColumn, limits::kLastColumn);
    const std::size_t at = std::size_t(column);
    document::WindowState after = m_state;
    after.design = shared(envelope::sampled(design));
    // The preview shows the frame at the column, and the next redraw starts from it.
    after.lastPress = envelope::lastPressAt(*after.design, at);
    after.column = column;
    after.frame = frameOr(design, envelope::frameArgumentsAt(*after.design, at), m_state.frame);
    after.lists = {document::ListChoice{design.algorithm, latin1(limits::kAlgorithmNames.at(design.algorithm))},
                   document::ListChoice{design.color, latin1(limits::kColorNames.at(design.color))},
                   ParameterControls::noPreset()};
    push(std::move(after), document::Gesture::None, true);
}

void MainWindow::undo()
{
    // The panels are locked while a preview plays or a file is saved, and so is the history.
    if (!isBusy())
        m_undoStack->undo();
}

void MainWindow::redo()
{
    if (!isBusy())
        m_undoStack->redo();
}

} // namespace orvanta::window
