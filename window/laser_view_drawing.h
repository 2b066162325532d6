#pragma once

#include <memory>

#include <QImage>

#include "engine/frame.h"
#include "export/scanner_model.h"
#include "window/surface_widget.h"

namespace orvanta::window {

// The painter that draws a frame shown on a surface as the model's scanner draws it
// (sequence::drawLaserView); empty for no model and for the ideal scanner, which draw the frame
// as the surface itself does. A frame the model cannot take is drawn that way too.
SurfaceWidget::FramePainter laserViewPainter(std::shared_ptr<const engine::Frame> frame,
                                             std::shared_ptr<const sequence::ScanModel> model);

// The preview's picture of the frame, as the window's preview draws it and "Save preview as PNG"
// writes it, with the model its laser view (none: the preview as it is without); needs a
// QApplication (the offscreen platform will do).
QImage previewPicture(std::shared_ptr<const engine::Frame> frame,
                      std::shared_ptr<const sequence::ScanModel> laserView = nullptr);

} // namespace orvanta::window
