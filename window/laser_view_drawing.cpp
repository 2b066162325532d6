#include "window/laser_view_drawing.h"

#include <exception>
#include <utility>

#include "engine/limits.h"
#include "export/laser_view.h"

namespace orvanta::window {

SurfaceWidget::FramePainter laserViewPainter(std::shared_ptr<const engine::Frame> frame,
                                             std::shared_ptr<const sequence::ScanModel> model)
{
    if (!model || model->scanner().ideal)
        return nullptr;
    return [frame = std::move(frame), model = std::move(model)](engine::Surface& surface) {
        // Through the surface's own calls: the path's many short lines go faster so than drawn
        // one by one while the model steps.
        try {
            sequence::drawLaserView(*frame, *model, surface);
            return true;
        } catch (const std::exception&) {
            // A point beyond the file's range has no laser view: nothing was drawn yet, and the
            // frame is drawn as the preview draws it.
            return false;
        }
    };
}

QImage previewPicture(std::shared_ptr<const engine::Frame> frame, std::shared_ptr<const sequence::ScanModel> laserView)
{
    // The window's preview, not shown: the same surface draws the same pixels.
    SurfaceWidget preview(QSize(engine::limits::kPreviewSize, engine::limits::kPreviewSize), Qt::black,
                          SurfaceWidget::Border::Sunken);
    auto painter = laserViewPainter(frame, std::move(laserView));
    preview.showFrame(std::move(frame), std::move(painter));
    return preview.image();
}

} // namespace orvanta::window
