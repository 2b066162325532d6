// Showing the document: its state in the panels, the controls and the lists, and the frame on
// show in the preview, the Info box and the live output.

#include <exception>
#include <optional>

#include "document/document.h"
#include "document/laser_view_choice.h"
#include "document/laser_output.h"
#include "document/playback.h"
#include "document/save_task.h"
#include "window/envelope_editor.h"
#include "window/info_box.h"
#include "window/main_window.h"
#include "window/laser_control.h"
#include "window/laser_view_drawing.h"
#include "window/surface_widget.h"

namespace orvanta::window {

void MainWindow::showState(const document::DocumentState& state)
{
    const engine::Design& design = state.design->design;
    m_amplitudeEditor->showEnvelope(design.amplitude);
    m_complexityEditor->showEnvelope(design.complexity);
    m_controls->showDesign(design);
    m_controls->showLists(design, state.lists);
}

void MainWindow::showFrame(std::shared_ptr<const engine::Frame> frame, int number, bool queued)
{
    m_infoBox->showFrameNumber(number);
    if (m_laser && queued)
        m_laser->output().queueFrame(frame);
    else if (m_laser)
        m_laser->output().setFrame(frame);
    showOnPreview(std::move(frame));
}

void MainWindow::showOnPreview(std::shared_ptr<const engine::Frame> frame)
{
    const std::shared_ptr<const sequence::ScanModel>& model = m_laserView->model();
    std::optional<double> deviation;
    if (model) {
        try {
            deviation = sequence::deviationPercent(sequence::scanFigures(*frame, *model).maxLitDeviation);
        } catch (const std::exception&) {
            // A point beyond the file's range: the frame has no laser view, and the preview draws
            // it as without one.
        }
    }
    m_infoBox->showPointCount(frame->pointCount(), deviation);
    auto painter = laserViewPainter(frame, deviation ? model : nullptr);
    m_preview->showFrame(std::move(frame), std::move(painter));
}

void MainWindow::undo()
{
    // The panels are locked while a preview plays or a file is saved, and so is the history.
    if (!isBusy())
        m_document->undo();
}

void MainWindow::redo()
{
    if (!isBusy())
        m_document->redo();
}

} // namespace orvanta::window
