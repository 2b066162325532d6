#include "window/app_icon.h"

#include <cmath>
#include <future>
#include <mutex>
#include <vector>

#include <QPainter>
#include <QPainterPath>

namespace orvanta::window {

QImage appIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    const double s = size;

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 16, 28));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

    // A four-looped figure of the program's own kind: a slow term of radius 127 - A whose angle
    // is divided by the complexity, plus a fast term of radius A turning four times as fast.
    const double amplitude = 40.0;
    const double complexity = 5.0 / 4.0;
    QPainterPath path;
    const int steps = 720;
    for (int k = 0; k <= steps; ++k) {
        const double t = 2.0 * M_PI * 4.0 * k / steps;
        const double x = (127.0 - amplitude) * std::cos(t / complexity) + amplitude * std::cos(t * 4.0);
        const double y = (127.0 - amplitude) * std::sin(t / complexity) + amplitude * std::sin(t * 4.0);
        const QPointF pt(s / 2 + x / 127.0 * s * 0.42, s / 2 - y / 127.0 * s * 0.42);
        if (k == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    QLinearGradient laser(0, 0, s, s);
    laser.setColorAt(0.0, QColor(255, 40, 40));
    laser.setColorAt(0.5, QColor(255, 230, 0));
    laser.setColorAt(1.0, QColor(40, 255, 90));
    p.setPen(QPen(QBrush(laser), size <= 16 ? 1.0 : s / 28.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    return image;
}

namespace {

// The sizes the build gives, the ones the package's icons are drawn at too.
constexpr int kIconSizes[] = {ORVANTA_ICON_SIZES};

// The pictures of the icon: being drawn, then kept. Drawing them all takes milliseconds (the
// large ones' antialiased strokes), as long as a good part of the window's start-up.
struct IconPictures {
    std::mutex mutex;
    std::vector<std::future<QImage>> drawing;
    std::vector<QImage> drawn;
};

IconPictures& iconPictures()
{
    static IconPictures pictures;
    return pictures;
}

} // namespace

void startDrawingAppIcon()
{
    IconPictures& pictures = iconPictures();
    const std::lock_guard lock(pictures.mutex);
    if (!pictures.drawing.empty() || !pictures.drawn.empty())
        return;
    for (int size : kIconSizes)
        pictures.drawing.push_back(std::async(std::launch::async, [size] { return appIconImage(size); }));
}

QIcon appIcon()
{
    IconPictures& pictures = iconPictures();
    const std::lock_guard lock(pictures.mutex);
    if (pictures.drawn.empty()) {
        for (std::future<QImage>& picture : pictures.drawing)
            pictures.drawn.push_back(picture.get());
        pictures.drawing.clear();
        for (std::size_t i = pictures.drawn.size(); i < std::size(kIconSizes); ++i)
            pictures.drawn.push_back(appIconImage(kIconSizes[i]));
    }
    QIcon icon;
    for (const QImage& picture : pictures.drawn)
        icon.addPixmap(QPixmap::fromImage(picture));
    return icon;
}

} // namespace orvanta::window
