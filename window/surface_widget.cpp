#include "window/surface_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include <QMouseEvent>
#include <QtMath>
#include <QPaintEvent>
#include <QPainter>

#include "engine/limits.h"

namespace orvanta::window {

namespace {

// Repaints follow changes at most this often, about the rate of a display.
constexpr qint64 kRepaintIntervalMs = 16;

// A repaint that takes long is followed by a pause of this many times its length, so that
// painting dense frames takes at most about a twentieth of the window thread while a playback
// or a save shows thousands of them (a 10000-point frame with dots is shown about 15 times a
// second).
constexpr qint64 kPauseAfterPaint = 19;

// Recorded operations beyond this many are rasterised at once, so a surface that is drawn on
// for a long time without a clear or a look at its image does not grow without bound.
constexpr std::size_t kMaxPending = 1 << 16;

// Lines reaching further than this beyond the client area are cut back to it before they go
// to the painter, so coordinates of any size are harmless; nearer lines are drawn as given.
constexpr float kFarMargin = 1024.0f;

QRgb toQRgb(engine::Rgb c)
{
    return qRgb(engine::redOf(c), engine::greenOf(c), engine::blueOf(c));
}

// floor() for a value well within the range of int, without a call into the maths library.
int floorToInt(float v)
{
    const int i = int(v);
    return float(i) > v ? i - 1 : i;
}

bool isFinite(float a, float b, float c, float d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Cuts the segment to the rectangle [x0, x1] x [y0, y1] (Cohen-Sutherland); false when nothing
// is left. A cut end is interpolated from the other end, so a line from inside to a point far away
// keeps its direction exactly and an upright or level line keeps its column or row.
bool clipSegment(float& ax, float& ay, float& bx, float& by, double x0, double y0, double x1, double y1)
{
    double a[2] = {ax, ay};
    double b[2] = {bx, by};
    const auto outcode = [&](const double* p) {
        return (p[0] < x0 ? 1 : 0) | (p[0] > x1 ? 2 : 0) | (p[1] < y0 ? 4 : 0) | (p[1] > y1 ? 8 : 0);
    };
    int codeA = outcode(a);
    int codeB = outcode(b);
    for (int round = 0; round < 8; ++round) {
        if ((codeA | codeB) == 0) {
            ax = float(a[0]);
            ay = float(a[1]);
            bx = float(b[0]);
            by = float(b[1]);
            return true;
        }
        if ((codeA & codeB) != 0)
            return false;
        const bool cutA = codeA != 0;
        double* p = cutA ? a : b;
        const double* q = cutA ? b : a;
        const int code = cutA ? codeA : codeB;
        // q lies on the inner side of the edge p is beyond, so the divisor is never zero
        if (code & (4 | 8)) {
            const double edge = (code & 4) ? y0 : y1;
            p[0] = q[0] + (p[0] - q[0]) * ((edge - q[1]) / (p[1] - q[1]));
            p[1] = edge;
        } else {
            const double edge = (code & 1) ? x0 : x1;
            p[1] = q[1] + (p[1] - q[1]) * ((edge - q[0]) / (p[0] - q[0]));
            p[0] = edge;
        }
        (cutA ? codeA : codeB) = outcode(p);
    }
    return false;
}

} // namespace

SurfaceWidget::SurfaceWidget(QSize clientSize, QColor background, Border border, QWidget* parent)
    : QFrame(parent)
    , m_image(clientSize, QImage::Format_RGB32)
    , m_backColor(background)
{
    if (border == Border::Sunken) {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        setMidLineWidth(0);
    }
    const int frame = frameWidth();
    setFixedSize(clientSize.width() + 2 * frame, clientSize.height() + 2 * frame);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_image.fill(m_backColor);
    followPixelRatio();

    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] { update(contentsRect()); });
}

float SurfaceWidget::clientWidth() const
{
    return float(m_image.width());
}

float SurfaceWidget::clientHeight() const
{
    return float(m_image.height());
}

void SurfaceWidget::clear()
{
    m_frame.reset();
    m_framePainter = nullptr;
    m_pending.clear();
    m_clearPending = true;
    scheduleRepaint();
}

void SurfaceWidget::setForeColor(engine::Rgb color)
{
    m_fore = color & 0xffffffu;
}

void SurfaceWidget::setDrawWidth(int width)
{
    // Recorded widths are bytes; wider pens than that have no use on surfaces of this size.
    m_width = std::clamp(width, 1, 255);
}

void SurfaceWidget::line(float x1, float y1, float x2, float y2)
{
    lineWithColor(x1, y1, x2, y2, m_fore);
}

void SurfaceWidget::lineWithColor(float x1, float y1, float x2, float y2, engine::Rgb color)
{
    if (!isFinite(x1, y1, x2, y2))
        return;
    record({Op::Line, std::uint8_t(m_width), color & 0xffffffu, x1, y1, x2, y2});
}

void SurfaceWidget::point(float x, float y)
{
    if (!isFinite(x, y, x, y))
        return;
    record({Op::Dot, std::uint8_t(m_width), m_fore, x, y, x, y});
}

void SurfaceWidget::keepImageAsBackground()
{
    rasterise();
    m_background = m_image;
    m_displayBackground = m_display;
}

void SurfaceWidget::setPointer(engine::Pointer shape)
{
    m_pointer = shape;
    setCursor(shape == engine::Pointer::Cross ? Qt::CrossCursor : Qt::ArrowCursor);
}

void SurfaceWidget::showFrame(std::shared_ptr<const engine::Frame> frame)
{
    clear();
    m_frame = std::move(frame);
    m_frameFore = m_fore;
    m_frameWidth = m_width;
    // The pen as drawing the frame leaves it: white after its dots, width 1 after its lines.
    if (m_frame->curvePoints > 0) {
        if (m_frame->dots)
            m_fore = engine::kWhite;
        m_width = 1;
    }
}

void SurfaceWidget::showFrame(std::shared_ptr<const engine::Frame> frame, FramePainter painter)
{
    showFrame(std::move(frame));
    m_framePainter = std::move(painter);
}

const QImage& SurfaceWidget::image()
{
    rasterise();
    return m_image;
}

const QImage& SurfaceWidget::displayImage()
{
    rasterise();
    return m_display.isNull() ? m_image : m_display;
}

void SurfaceWidget::followPixelRatio()
{
    const qreal ratio = devicePixelRatioF();
    if (ratio <= 1.0) {
        m_display = QImage();
        m_displayBackground = QImage();
        return;
    }
    if (!m_display.isNull() && m_display.devicePixelRatio() == ratio)
        return;
    // What was drawn before the ratio changed is shown enlarged until it is drawn again.
    const QSize size(qCeil(m_image.width() * ratio), qCeil(m_image.height() * ratio));
    const auto enlarged = [&](const QImage& picture) {
        if (picture.isNull())
            return QImage();
        QImage result = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .convertToFormat(QImage::Format_RGB32);
        result.setDevicePixelRatio(ratio);
        return result;
    };
    m_display = enlarged(m_image);
    m_displayBackground = enlarged(m_background);
}

void SurfaceWidget::record(const Op& op)
{
    if (m_frame)
        drawShownFrame();
    // The first operation since the image was last brought up to date asks for the repaint that
    // shows it and all that follow.
    const bool first = m_pending.empty();
    m_pending.push_back(op);
    if (m_pending.size() >= kMaxPending)
        rasterise();
    if (first)
        scheduleRepaint();
}

void SurfaceWidget::scheduleRepaint()
{
    if (m_repaintTimer.isActive() || !isVisible())
        return;
    const qint64 interval = std::max(kRepaintIntervalMs, kPauseAfterPaint * m_lastPaintNs / 1000000);
    const qint64 since = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : interval;
    m_repaintTimer.start(int(std::max<qint64>(0, interval - since)));
}

// Pixel rule: a point (x, y) lies on the pixel (floor(x), floor(y)), whose square
// [x, x + 1) x [y, y + 1) contains it; at whole numbers that is the pixel a line end covers. A dot of width w takes the pixels whose offset (i, j) from that centre pixel
// lies in the circle of diameter w: (2i - e)^2 + (2j - e)^2 <= w^2, with e = 0 for odd widths
// and e = 1 for even ones (their centre sits on the corner below and right of the centre pixel).
// Width 1 is the one pixel, 3 the 3x3 block, 5 the 5x5 block without its corners.
const std::vector<SurfaceWidget::DotRun>& SurfaceWidget::dotRuns(DotShape& shape, int width)
{
    if (width == shape.width)
        return shape.runs;
    std::vector<DotRun>& runs = shape.runs;
    runs.clear();
    const int e = (width % 2 == 0) ? 1 : 0;
    const int reach = width / 2;
    for (int j = -reach + e; j <= reach; ++j) {
        const int v = 2 * j - e;
        int lo = 1;
        int hi = 0;
        for (int i = -reach + e; i <= reach; ++i) {
            const int u = 2 * i - e;
            if (u * u + v * v <= width * width) {
                lo = std::min(lo, i);
                hi = std::max(hi, i);
            }
        }
        if (lo <= hi)
            runs.push_back({j, lo, hi});
    }
    shape.width = width;
    return runs;
}

SurfaceWidget::Pixels SurfaceWidget::pixelsOf(QImage& image)
{
    return {reinterpret_cast<QRgb*>(image.bits()), image.bytesPerLine() / qsizetype(sizeof(QRgb)), image.width(),
            image.height()};
}

void SurfaceWidget::fillDot(const Pixels& pixels, float x, float y, int width, QRgb color)
{
    const int w = pixels.width;
    const int h = pixels.height;
    // Far-off dots are dropped before their centre becomes an int.
    if (!(x > -float(width) - 1.0f && x < float(w + width) + 1.0f && y > -float(width) - 1.0f
          && y < float(h + width) + 1.0f))
        return;
    fillRuns(pixels, floorToInt(x), floorToInt(y), dotRuns(m_dotShape, width), color);
}

void SurfaceWidget::fillRuns(const Pixels& pixels, int cx, int cy, const std::vector<DotRun>& runs, QRgb color)
{
    const int w = pixels.width;
    const int h = pixels.height;
    for (const DotRun& run : runs) {
        const int py = cy + run.dy;
        if (py < 0 || py >= h)
            continue;
        const int x0 = std::max(cx + run.dx0, 0);
        const int x1 = std::min(cx + run.dx1, w - 1);
        if (x0 > x1)
            continue;
        QRgb* row = pixels.bits + py * pixels.stride;
        for (int px = x0; px <= x1; ++px)
            row[px] = color;
    }
}

namespace {

// Pens by colour and width, for the lines wider than one pixel.
class PenCache {
public:
    const QPen& penFor(engine::Rgb color, int width)
    {
        for (const CachedPen& p : m_pens)
            if (p.color == color && p.width == width)
                return p.pen;
        if (m_pens.size() >= 16)
            m_pens.erase(m_pens.begin());
        const Qt::PenCapStyle cap = width == 1 ? Qt::RoundCap : Qt::FlatCap;
        m_pens.push_back({color, width, QPen(QColor::fromRgb(toQRgb(color)), width, Qt::SolidLine, cap, Qt::RoundJoin)});
        return m_pens.back().pen;
    }

private:
    struct CachedPen {
        engine::Rgb color;
        int width;
        QPen pen;
    };
    std::vector<CachedPen> m_pens;
};

// Cuts a line reaching far beyond the image back to the image and its margin; false when nothing
// of it is left.
bool cutFarLine(float& ax, float& ay, float& bx, float& by, QSize size)
{
    const float x0 = -kFarMargin;
    const float y0 = -kFarMargin;
    const float x1 = float(size.width()) + kFarMargin;
    const float y1 = float(size.height()) + kFarMargin;
    const bool far = std::min(ax, bx) < x0 || std::max(ax, bx) > x1 || std::min(ay, by) < y0 || std::max(ay, by) > y1;
    return !far || clipSegment(ax, ay, bx, by, x0, y0, x1, y1);
}

} // namespace

void SurfaceWidget::applyClear()
{
    if (!m_clearPending)
        return;
    if (m_background.isNull())
        m_image.fill(m_backColor);
    else
        m_image = m_background;
    if (!m_display.isNull()) {
        if (m_displayBackground.isNull())
            m_display.fill(m_backColor);
        else
            m_display = m_displayBackground;
    }
    m_clearPending = false;
}

void SurfaceWidget::rasterise()
{
    followPixelRatio();
    drawShownFrame();
    applyClear();
    if (m_pending.empty())
        return;
    drawPending();
    m_pending.clear();
}

namespace {

// Cuts a line to min..max on one axis: p, q are the two ends on that axis, pOther, qOther on the
// other one. False when nothing of the line is left.
bool cutAxis(double& p, double& q, double& pOther, double& qOther, double min, double max)
{
    if (p < min) {
        if (q <= min)
            return false;
        pOther += (qOther - pOther) / (q - p) * (min - p);
        p = min;
    } else if (p > max) {
        if (q >= max)
            return false;
        pOther += (qOther - pOther) / (q - p) * (max - p);
        p = max;
    }
    if (q < min) {
        qOther += (qOther - pOther) / (q - p) * (min - q);
        q = min;
    } else if (q > max) {
        qOther += (qOther - pOther) / (q - p) * (max - q);
        q = max;
    }
    return true;
}

} // namespace

// The pixels of a line one pixel wide, as QPainter's raster engine sets them for a solid pen
// without antialiasing on an image clipped to its own rectangle, so that drawing here or through
// a painter gives the same picture. The ends are taken to 1/64 of a pixel, truncated towards
// zero; the line is stepped along its longer axis, one pixel per row or column, with the slope
// in 16.16 fixed point, reaching half a pixel beyond each end (the round cap of a thin pen). A
// line whose ends are the same point is the pixel nearest to it.
namespace {

// Steps a thin line with ends (x1, y1), (x2, y2) in 1/64 pixel along its longer axis, the major
// one (rows when it is upright, columns otherwise), from its end with the smaller major
// coordinate, one pixel a step, with the slope in 16.16 fixed point, reaching half a pixel beyond
// each end. The two cases differ only in which axis is which, so they share one loop, without
// branches that a figure's lines of every direction would mispredict.
template <bool Inside>
inline void stepThinLine(QRgb* const bits, const qsizetype stride, const int w, const int h, int x1, int y1, int x2,
                         int y2, const QRgb color)
{
    // d * 65536 / across truncated towards zero, as the integer division gives it: |d| <= |across|,
    // so the quotient is at most 65536 and its distance from the next whole number, when it is not
    // one, at least 1 / |across|, far more than the rounding of a double division.
    const auto slope = [](int d, int across) { return int(double(d) * 65536.0 / double(across)); };
    const bool upright = std::abs(x2 - x1) < std::abs(y2 - y1);
    int major1 = upright ? y1 : x1;
    int major2 = upright ? y2 : x2;
    int minor1 = upright ? x1 : y1;
    int minor2 = upright ? x2 : y2;
    if (major1 == major2)
        return; // both ends on one point to 1/64 of a pixel
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    const int step = slope(minor2 - minor1, major2 - major1);
    int minor = minor1 * 1024;
    major1 -= 32;
    minor -= step >> 1;
    major2 += 32;
    int major = (major1 + 32) >> 6;
    const int end = (major2 + 32) >> 6;
    minor += (((major * 64) + (step > 0 ? 32 : 0) - major1) * step) >> 6;
    const qsizetype majorStride = upright ? stride : 1;
    const qsizetype minorStride = upright ? 1 : stride;
    if (major == end)
        return;
    const unsigned majorLimit = unsigned(upright ? h : w);
    const unsigned minorLimit = unsigned(upright ? w : h);
    qsizetype line = major * majorStride; // where the pixels of the current row or column start
    do {
        const int across = minor >> 16;
        if (Inside || (unsigned(major) < majorLimit && unsigned(across) < minorLimit))
            bits[line + across * minorStride] = color;
        minor += step;
        line += majorStride;
    } while (++major < end);
}

// The thin line into rows of pixels, w x h of them. Inside: both ends lie in [1, w - 2] x
// [1, h - 2], so that no pixel of the line, which reaches half a pixel beyond its ends, lies
// outside the image: nothing is cut or tested.
template <bool Inside>
inline void drawThinLine(QRgb* const bits, const qsizetype stride, const int w, const int h, double ax, double ay,
                         double bx, double by, const QRgb color)
{
    const auto put = [&](int x, int y) {
        if (Inside || (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h)))
            bits[y * stride + x] = color;
    };
    // Ends inside are floats of at least 1, which QPointF's fuzzy comparison finds equal only when
    // they are.
    if (Inside ? ax == bx && ay == by : QPointF(ax, ay) == QPointF(bx, by)) {
        put(qRound(ax), qRound(ay));
        return;
    }
    // A line is first cut to one pixel beyond the image on every side.
    const double lo = -1.0;
    const double right = double(w) + 1.0;
    const double bottom = double(h) + 1.0;
    if (!Inside && (!cutAxis(ax, bx, ay, by, lo, right) || !cutAxis(ay, by, ax, bx, lo, bottom)))
        return;
    stepThinLine<Inside>(bits, stride, w, h, int(ax * 64.0), int(ay * 64.0), int(bx * 64.0), int(by * 64.0), color);
}

} // namespace

void SurfaceWidget::thinLine(const Pixels& pixels, double ax, double ay, double bx, double by, QRgb color)
{
    drawThinLine<false>(pixels.bits, pixels.stride, pixels.width, pixels.height, ax, ay, bx, by, color);
}

// One drawing pass over the image. Lines one pixel wide are set straight into the image
// (thinLine). Wider ones go to a QPainter, begun at the first of them, without antialiasing: a
// wider line is its flat-ended body with a dot of its width on each end.
//
// With a display picture the same operation is drawn there too, at its device pixel ratio r: a
// point (x, y) of the client sits at ((x + 1/2) r, (y + 1/2) r), the middle of the pixel it lies
// on in the image, so that level and upright lines at whole numbers cover exactly the device
// pixels of their image pixels. Lines go through a painter with pens r times as wide (a round
// cap on thin ones, as in the image); dots follow the image's dot rule at width w r.
class SurfaceWidget::Pass {
public:
    explicit Pass(SurfaceWidget& surface)
        : m_surface(surface)
        , m_size(surface.m_image.size())
        , m_pixels(pixelsOf(surface.m_image))
        , m_ratio(surface.m_display.isNull() ? 0.0 : surface.m_display.devicePixelRatio())
        , m_insideRight(float(m_pixels.width - 2))
        , m_insideBottom(float(m_pixels.height - 2))
    {
        if (m_ratio > 0.0)
            m_displayPixels = pixelsOf(surface.m_display);
    }
    ~Pass()
    {
        if (m_painter.isActive())
            m_painter.end();
        if (m_displayPainter.isActive())
            m_displayPainter.end();
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void draw(const Op& op)
    {
        const QRgb color = toQRgb(op.color);
        if (op.kind == Op::Dot) {
            m_surface.fillDot(m_pixels, op.x1, op.y1, op.width, color);
            displayDot(op.x1, op.y1, op.width, color);
            return;
        }
        float ax = op.x1, ay = op.y1, bx = op.x2, by = op.y2;
        // A thin line with both ends well inside the image, the most common by far (the laser
        // view's path is tens of thousands of them), needs neither a cut nor a test per pixel:
        // drawn as the one-pass frame drawing draws its lines inside.
        if (op.width == 1 && m_ratio <= 0.0 && ax >= 1.0f && bx >= 1.0f && ay >= 1.0f && by >= 1.0f
            && ax <= m_insideRight && bx <= m_insideRight && ay <= m_insideBottom && by <= m_insideBottom) {
            drawThinLine<true>(m_pixels.bits, m_pixels.stride, m_pixels.width, m_pixels.height, ax, ay, bx, by, color);
            return;
        }
        if (!cutFarLine(ax, ay, bx, by, m_size))
            return;
        if (m_ratio > 0.0)
            displayLine(ax, ay, bx, by, op.width, op.color);
        if (op.width == 1) {
            m_surface.thinLine(m_pixels, ax, ay, bx, by, color);
            return;
        }
        if (!m_painter.isActive()) {
            m_painter.begin(&m_surface.m_image);
            m_painter.setRenderHint(QPainter::Antialiasing, false);
            m_painter.setClipRect(m_surface.m_image.rect());
        }
        if (op.color != m_penColor || op.width != m_penWidth) {
            m_penColor = op.color;
            m_penWidth = op.width;
            m_painter.setPen(m_pens.penFor(m_penColor, m_penWidth));
        }
        const QLineF line(ax, ay, bx, by);
        m_painter.drawLines(&line, 1);
        m_surface.fillDot(m_pixels, op.x1, op.y1, op.width, color);
        m_surface.fillDot(m_pixels, op.x2, op.y2, op.width, color);
        displayDot(op.x1, op.y1, op.width, color);
        displayDot(op.x2, op.y2, op.width, color);
    }

private:
    void displayLine(double ax, double ay, double bx, double by, int width, engine::Rgb color)
    {
        if (QPointF(ax, ay) == QPointF(bx, by)) {
            if (width == 1) {
                // the image's nearest pixel, all of its device pixels
                const double x = qRound(ax);
                const double y = qRound(ay);
                const QPoint topLeft(qRound(x * m_ratio), qRound(y * m_ratio));
                const QPoint end(qRound((x + 1) * m_ratio), qRound((y + 1) * m_ratio));
                const Pixels& p = m_displayPixels;
                for (int py = std::max(topLeft.y(), 0); py < std::min(end.y(), p.height); ++py)
                    for (int px = std::max(topLeft.x(), 0); px < std::min(end.x(), p.width); ++px)
                        p.bits[py * p.stride + px] = toQRgb(color);
            }
            return;
        }
        if (!m_displayPainter.isActive()) {
            m_displayPainter.begin(&m_surface.m_display);
            m_displayPainter.setRenderHint(QPainter::Antialiasing, false);
            // The painter works in client pixels and scales them, pen widths too, by the ratio.
            m_displayPainter.setClipRect(QRectF(QPointF(0, 0), QSizeF(m_surface.m_display.size()) / m_ratio));
        }
        if (color != m_displayPenColor || width != m_displayPenWidth) {
            m_displayPenColor = color;
            m_displayPenWidth = width;
            m_displayPainter.setPen(m_pens.penFor(color, width));
        }
        const QLineF line(ax + 0.5, ay + 0.5, bx + 0.5, by + 0.5);
        m_displayPainter.drawLines(&line, 1);
    }

    void displayDot(float x, float y, int width, QRgb color)
    {
        if (m_ratio <= 0.0)
            return;
        const Pixels& p = m_displayPixels;
        const int deviceWidth = std::max(1, qRound(width * m_ratio));
        // An odd dot is centred on the middle of its pixel, an even one on the corner below and
        // right of it.
        const double shift = width % 2 == 0 ? 1.0 : 0.5;
        const double dx = (double(x) + shift) * m_ratio;
        const double dy = (double(y) + shift) * m_ratio;
        if (!(dx > -deviceWidth - 1.0 && dx < p.width + deviceWidth + 1.0 && dy > -deviceWidth - 1.0
              && dy < p.height + deviceWidth + 1.0))
            return;
        const bool even = deviceWidth % 2 == 0;
        const int cx = even ? int(std::lround(dx)) - 1 : int(std::floor(dx));
        const int cy = even ? int(std::lround(dy)) - 1 : int(std::floor(dy));
        SurfaceWidget::fillRuns(p, cx, cy, SurfaceWidget::dotRuns(m_surface.m_displayDotShape, deviceWidth), color);
    }

    SurfaceWidget& m_surface;
    QSize m_size;
    Pixels m_pixels;
    double m_ratio; // the display picture's device pixel ratio, 0 without one
    float m_insideRight, m_insideBottom; // the largest line ends that lie wholly inside
    Pixels m_displayPixels{};
    QPainter m_painter;
    QPainter m_displayPainter;
    PenCache m_pens;
    engine::Rgb m_penColor = 0;
    int m_penWidth = 0; // 0: no pen set yet
    engine::Rgb m_displayPenColor = 0;
    int m_displayPenWidth = 0;
};

// A shown frame drawn straight into the image as engine::drawFrame goes, each operation at once
// as recording and rasterising it would draw it.
class SurfaceWidget::FrameDrawing final : public engine::Surface {
public:
    FrameDrawing(SurfaceWidget& surface, engine::Rgb fore, int width)
        : m_surface(surface)
        , m_fore(fore)
        , m_width(width)
    {
    }
    float clientWidth() const override { return m_surface.clientWidth(); }
    float clientHeight() const override { return m_surface.clientHeight(); }
    void clear() override
    {
        m_pass.reset();
        m_surface.m_clearPending = true;
        m_surface.applyClear();
    }
    void setForeColor(engine::Rgb color) override { m_fore = color & 0xffffffu; }
    void setDrawWidth(int width) override { m_width = std::clamp(width, 1, 255); }
    void line(float x1, float y1, float x2, float y2) override { lineWithColor(x1, y1, x2, y2, m_fore); }
    void lineWithColor(float x1, float y1, float x2, float y2, engine::Rgb color) override
    {
        if (isFinite(x1, y1, x2, y2))
            pass().draw({Op::Line, std::uint8_t(m_width), color & 0xffffffu, x1, y1, x2, y2});
    }
    void point(float x, float y) override
    {
        if (isFinite(x, y, x, y))
            pass().draw({Op::Dot, std::uint8_t(m_width), m_fore, x, y, x, y});
    }
    void keepImageAsBackground() override {}
    void setPointer(engine::Pointer) override {}

private:
    Pass& pass()
    {
        if (!m_pass)
            m_pass.emplace(m_surface);
        return *m_pass;
    }

    SurfaceWidget& m_surface;
    std::optional<Pass> m_pass;
    engine::Rgb m_fore;
    int m_width;
};

void SurfaceWidget::drawPending()
{
    Pass pass(*this);
    for (const Op& op : m_pending)
        pass.draw(op);
}

void SurfaceWidget::drawShownFrame()
{
    if (!m_frame)
        return;
    // Shown with a clear that dropped everything recorded before it, the frame is drawn straight
    // into the image, with the pen it was shown with.
    const std::shared_ptr<const engine::Frame> frame = std::move(m_frame);
    m_frame.reset();
    if (const FramePainter painter = std::move(m_framePainter)) {
        m_framePainter = nullptr;
        // Through the surface's own calls, recorded and rasterised next. The pen stays as it was
        // set when the frame was shown.
        const engine::Rgb fore = m_fore;
        const int width = m_width;
        if (painter(*this)) {
            m_fore = fore;
            m_width = width;
            return;
        }
    }
    // At a device pixel ratio above 1, and for a frame whose only line is its closing line (drawn
    // with the pen the frame was shown with), operation by operation as drawFrame goes.
    if (!m_display.isNull() || frame->curvePoints == 0) {
        FrameDrawing drawing(*this, m_frameFore, m_frameWidth);
        engine::drawFrame(*frame, drawing);
        return;
    }
    m_clearPending = true;
    applyClear();
    drawFrameInOnePass(*frame);
}

namespace {

// A dot wholly inside the image, set straight into it: the 3 x 3 block, or the dot's runs.
template <class Runs>
inline void setDotInside(QRgb* bits, qsizetype stride, int cx, int cy, const Runs& runs, QRgb color)
{
    if constexpr (engine::kFrameDotWidth == 3) {
        QRgb* row = bits + (cy - 1) * stride + cx - 1;
        for (int j = 0; j < 3; ++j, row += stride)
            row[0] = row[1] = row[2] = color;
    } else {
        for (const auto& run : runs) {
            QRgb* row = bits + (cy + run.dy) * stride + cx;
            for (int dx = run.dx0; dx <= run.dx1; ++dx)
                row[dx] = color;
        }
    }
}

} // namespace

// The frame as drawFrame draws it, pixel for pixel, in one pass over its points: each dot is set
// straight into the image (without clipping when it lies wholly inside), each line is a thin
// line, as the operations they stand for would draw them.
void SurfaceWidget::drawFrameInOnePass(const engine::Frame& frame)
{
    static_assert(engine::kFrameLineWidth == 1, "the frame's lines are thin lines");
    const Pixels pixels = pixelsOf(m_image);
    const std::vector<DotRun>& runs = dotRuns(m_dotShape, engine::kFrameDotWidth);
    const QRgb dotColor = toQRgb(engine::kFrameDotColor);
    const int reach = engine::kFrameDotWidth / 2;
    // floor() of a coordinate brought into [-margin, size + margin]: in double, adding the margin
    // is exact, and truncating a positive number is its floor.
    const double margin = engine::kFrameDotWidth + 2;
    const auto floorWithin = [margin](float v, int size) {
        return int(std::clamp(double(v), -margin, size + margin) + margin) - int(margin);
    };
    const auto dot = [&](float x, float y) {
        if (!isFinite(x, y, x, y))
            return;
        const int cx = floorWithin(x, pixels.width);
        const int cy = floorWithin(y, pixels.height);
        if (cx >= reach && cy >= reach && cx < pixels.width - reach && cy < pixels.height - reach)
            setDotInside(pixels.bits, pixels.stride, cx, cy, runs, dotColor);
        else
            fillDot(pixels, x, y, engine::kFrameDotWidth, dotColor);
    };
    const int w = pixels.width;
    const int h = pixels.height;
    const float nearLeft = -kFarMargin;
    const float nearRight = float(w) + kFarMargin;
    const float nearBottom = float(h) + kFarMargin;
    const float insideRight = float(w - 2);
    const float insideBottom = float(h - 2);
    const auto line = [&](engine::FramePoint a, engine::FramePoint b, engine::Rgb color) {
        if (!isFinite(a.x, a.y, b.x, b.y))
            return;
        const bool near = a.x >= nearLeft && b.x >= nearLeft && a.y >= nearLeft && b.y >= nearLeft
                          && a.x <= nearRight && b.x <= nearRight && a.y <= nearBottom && b.y <= nearBottom;
        if (!near && !cutFarLine(a.x, a.y, b.x, b.y, QSize(w, h)))
            return;
        const bool inside = a.x >= 1.0f && b.x >= 1.0f && a.y >= 1.0f && b.y >= 1.0f && a.x <= insideRight
                            && b.x <= insideRight && a.y <= insideBottom && b.y <= insideBottom;
        if (inside)
            drawThinLine<true>(pixels.bits, pixels.stride, w, h, a.x, a.y, b.x, b.y, toQRgb(color));
        else
            drawThinLine<false>(pixels.bits, pixels.stride, w, h, a.x, a.y, b.x, b.y, toQRgb(color));
    };
    const std::int32_t n = frame.curvePoints;
    engine::FramePoint from = frame.curvePoint(0);
    for (std::int32_t k = 1; k <= n; ++k) {
        const engine::FramePoint to =
            k == n ? frame.lastCurvePoint : engine::FramePoint{frame.x[std::size_t(k)], frame.y[std::size_t(k)]};
        if (frame.dots)
            dot(to.x, to.y);
        line(from, to, frame.lineColor[std::size_t(k - 1)]);
        from = to;
    }
    if (frame.closingLine)
        line(from, {frame.x[1], frame.y[1]}, frame.closingColor);
}

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    QElapsedTimer cost;
    cost.start();
    rasterise();
    QPainter painter(this);
    drawFrame(&painter);
    const QRect client = contentsRect();
    const QRect dirty = event->rect() & client;
    if (!dirty.isEmpty()) {
        const QRect source = dirty.translated(-client.topLeft());
        if (m_display.isNull()) {
            painter.drawImage(dirty, m_image, source);
        } else {
            const qreal r = m_display.devicePixelRatio();
            painter.drawImage(QRectF(dirty), m_display,
                              QRectF(source.x() * r, source.y() * r, source.width() * r, source.height() * r));
        }
    }
    m_lastPaintNs = cost.nsecsElapsed();
    m_sinceRepaint.start();
    ++m_paintCount;
}

bool SurfaceWidget::onClientArea(const QPointF& position) const
{
    const QPoint pixel(int(std::floor(position.x())), int(std::floor(position.y())));
    return contentsRect().contains(pixel);
}

void SurfaceWidget::mousePressEvent(QMouseEvent* event)
{
    // The border is no part of the drawing: presses and moves on it do nothing.
    if (!onClientArea(event->position()))
        return;
    const QPointF p = event->position() - QPointF(contentsRect().topLeft());
    emit mouseDown(float(std::floor(p.x())), float(std::floor(p.y())));
}

void SurfaceWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!onClientArea(event->position()))
        return;
    const QPointF p = event->position() - QPointF(contentsRect().topLeft());
    emit mouseMove(float(std::floor(p.x())), float(std::floor(p.y())));
}

} // namespace orvanta::window
