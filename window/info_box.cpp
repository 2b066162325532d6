#include "window/info_box.h"

#include <QLabel>

#include "window/points_tooltip.h"
#include "window/readout_label.h"

namespace orvanta::window {

InfoBox::InfoBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Info"), parent)
{
    setObjectName(QStringLiteral("infoBox"));
    auto place = [](QWidget* w, const char* name, int x, int y, int width) {
        w->setObjectName(QLatin1StringView(name));
        w->setGeometry(x, y, width, 17);
    };
    m_frameCaption = new QLabel(QStringLiteral("Frame"), this);
    place(m_frameCaption, "frameCaption", 8, 16, 65);
    m_frameNumber = new ReadoutLabel(QStringLiteral("1"), this);
    place(m_frameNumber, "frameNumber", 88, 16, 33);
    m_pointsCaption = new QLabel(QStringLiteral("Points"), this);
    place(m_pointsCaption, "pointsCaption", 8, 32, 73);
    m_pointCount = new ReadoutLabel(QString(), this);
    place(m_pointCount, "pointCount", 88, 32, 33);
}

void InfoBox::showFrameNumber(int frame)
{
    m_frameNumber->setText(QString::number(frame));
}

void InfoBox::showPointCount(int pointCount)
{
    m_pointCount->setText(QString::number(pointCount));
    // A playback or a save shows thousands of frames of one count: the tooltip is made again
    // only when the count or the locale changes.
    const QLocale locale;
    if (pointCount == m_toolTipCount && locale == m_toolTipLocale)
        return;
    m_toolTipCount = pointCount;
    m_toolTipLocale = locale;
    m_pointCount->setToolTip(pointsToolTip(pointCount, locale));
    m_pointsCaption->setToolTip(m_pointCount->toolTip());
}

} // namespace orvanta::window
