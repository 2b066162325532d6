#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QTimer>

#include "engine/frame.h"
#include "engine/surface.h"

namespace orvanta::window {

// A drawing surface on a persistent QImage, shown in a framed widget that repaints itself.
//
// Drawing operations are recorded and rasterised only when the image is looked at: when the
// widget paints (at most at the display's rate) or when image() is called. A clear drops
// everything recorded before it. A frame handed over with showFrame() is kept as the value it is
// and drawn only then, so a loop that shows thousands of frames pays only for the frames that
// reach the screen, while image() always equals what drawing every frame eagerly would give.
//
// On a screen with a device pixel ratio above 1 the same operations are drawn a second time, at
// the screen's resolution, into the picture the widget shows: a pen one client pixel wide is
// as many device pixels wide as the ratio, a dot of width w is w times the ratio across. image()
// stays the client-sized picture, pixel for pixel as at ratio 1.
class SurfaceWidget : public QFrame, public engine::Surface {
    Q_OBJECT

public:
    enum class Border { Flat, Sunken };

    SurfaceWidget(QSize clientSize, QColor background, Border border, QWidget* parent = nullptr);

    float clientWidth() const override;
    float clientHeight() const override;
    void clear() override;
    void setForeColor(engine::Rgb color) override;
    void setDrawWidth(int width) override;
    void line(float x1, float y1, float x2, float y2) override;
    void lineWithColor(float x1, float y1, float x2, float y2, engine::Rgb color) override;
    void point(float x, float y) override;
    void keepImageAsBackground() override;
    void setPointer(engine::Pointer shape) override;

    // Draws a shown frame another way through the surface's own calls; false, having drawn
    // nothing, to have the frame drawn as usual.
    using FramePainter = std::function<bool(engine::Surface&)>;

    // Clears the surface and draws the frame on it, when the image is next looked at.
    void showFrame(std::shared_ptr<const engine::Frame> frame);
    // The same with the frame drawn by the painter, run when the image is next looked at; the pen
    // stays as it was set when the frame was shown. An empty painter draws it as showFrame does.
    void showFrame(std::shared_ptr<const engine::Frame> frame, FramePainter painter);

    // The client image with everything drawn so far.
    const QImage& image();
    // The picture the widget shows: image() itself at a device pixel ratio of 1, otherwise the
    // same drawing at the screen's resolution (its devicePixelRatio() is the screen's).
    const QImage& displayImage();
    engine::Pointer pointer() const { return m_pointer; }
    engine::Rgb foreColor() const { return m_fore; }
    int drawWidth() const { return m_width; }
    // How often the widget has painted itself; repaints follow changes at most at the display's
    // rate, and less often while painting takes long.
    int paintCount() const { return m_paintCount; }

signals:
    // Mouse presses and moves in client pixels (whole numbers). Events on the border or outside
    // the widget are not reported.
    void mouseDown(float x, float y);
    void mouseMove(float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Op {
        enum Kind : std::uint8_t { Line, Dot } kind;
        std::uint8_t width;
        engine::Rgb color;
        float x1, y1, x2, y2;
    };

    // A dot is a set of horizontal runs around its centre pixel, one per row.
    struct DotRun {
        int dy, dx0, dx1;
    };

    // True when a pointer position lies on a client pixel, not on the border or beyond it.
    bool onClientArea(const QPointF& position) const;
    void record(const Op& op);
    void drawShownFrame();
    void drawFrameInOnePass(const engine::Frame& frame);
    void rasterise();
    void applyClear();
    void drawPending();
    class Pass;
    class FrameDrawing;
    void scheduleRepaint();
    // The image's pixel rows, taken once for a drawing pass.
    struct Pixels {
        QRgb* bits;
        qsizetype stride; // pixels from one row to the next
        int width, height;
    };
    static Pixels pixelsOf(QImage& image);
    // The dot shape of one width, built when the width changes.
    struct DotShape {
        int width = 0; // 0 before the first dot
        std::vector<DotRun> runs;
    };
    static const std::vector<DotRun>& dotRuns(DotShape& shape, int width);
    void fillDot(const Pixels& pixels, float x, float y, int width, QRgb color);
    static void fillRuns(const Pixels& pixels, int cx, int cy, const std::vector<DotRun>& runs, QRgb color);
    void thinLine(const Pixels& pixels, double ax, double ay, double bx, double by, QRgb color);
    // Brings the display picture in line with the widget's device pixel ratio: none at 1,
    // otherwise one of the client size times the ratio.
    void followPixelRatio();

    QImage m_image;
    QImage m_background; // kept background picture, null when none
    QImage m_display; // the drawing at the screen's resolution, null at a device pixel ratio of 1
    QImage m_displayBackground; // the kept background at that resolution, null when none
    QColor m_backColor;
    std::vector<Op> m_pending;
    std::shared_ptr<const engine::Frame> m_frame; // shown, not drawn yet; drawn before m_pending
    FramePainter m_framePainter; // draws the shown frame another way, if any
    engine::Rgb m_frameFore = 0; // the pen the shown frame is drawn with
    int m_frameWidth = 1;
    bool m_clearPending = false;
    engine::Rgb m_fore = 0;
    int m_width = 1;
    engine::Pointer m_pointer = engine::Pointer::Arrow;
    QTimer m_repaintTimer;
    QElapsedTimer m_sinceRepaint;
    qint64 m_lastPaintNs = 0; // how long the last paint took
    int m_paintCount = 0;
    DotShape m_dotShape;
    DotShape m_displayDotShape;
};

} // namespace orvanta::window
