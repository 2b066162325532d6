/*
 * Fills the box's two read-outs and builds the tooltip that the point count shares with its
 * caption. Numbers pass through a QLocale, so digits and separators follow the user's settings.
 * The box remembers the count, locale and deviation behind its current tooltip and rebuilds the
 * text only when one of them differs.
 */
#include "window/info_box.h"

#include <QCoreApplication>
#include <QLabel>

#include "export/frame_rate.h"
#include "window/readout_label.h"

namespace orvanta::window {

QString pointsToolTip(int pointCount, const QLocale& locale)
{
    const QString count = locale.toString(pointCount);
    const QString points = pointCount == 1 ? InfoBox::tr("%1 point").arg(count)
                                           : InfoBox::tr("%1 points").arg(count);
    // Without points there is no frame rate to work out, so the text stops at the count.
    if (pointCount <= 0)
        return points;
    const auto& rates = sequence::kCommonScanRates;
    // For 633 points at 12000 points a second, 12000 / 633 is about 18.96, shown as 19.
    auto fps = [&](std::size_t k) { return locale.toString(sequence::framesPerSecond(pointCount, rates[k])); };
    auto kpps = [&](std::size_t k) { return locale.toString(rates[k] / 1000); };
    // The arguments go in together in one pass, so text already inserted is not searched for place
    // markers again.
    return InfoBox::tr("%1: %2, %3 and %4 frames per second at %5, %6 and %7 kpps")
        .arg(points, fps(0), fps(1), fps(2), kpps(0), kpps(1), kpps(2));
}

// Two decimals are always written: 0.347 gives 0.35 in an English locale. The lone percent sign in
// the pattern has no digit after it, so arg() leaves it alone.
QString scanDeviationText(double percent, const QLocale& locale)
{
    return InfoBox::tr("Laser view: a lit point lands up to %1 % of the full scale from its place")
        .arg(locale.toString(percent, 'f', 2));
}

QLocale readoutLocale()
{
    QLocale locale;
    // The flag is added to the locale's other number options, which stay as they are. 1234 is then
    // written without a separator.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

InfoBox::InfoBox(QWidget* parent)
    : QGroupBox(tr("Info"), parent)
{
    setObjectName(QStringLiteral("infoBox"));
    auto place = [](QWidget* w, const char* name, int x, int y, int width) {
        w->setObjectName(QLatin1StringView(name));
        w->setGeometry(x, y, width, 17);
    };
    m_frameCaption = new QLabel(tr("Frame"), this);
    place(m_frameCaption, "frameCaption", 8, 16, 65);
    m_frameNumber = new ReadoutLabel(QString(), this);
    place(m_frameNumber, "frameNumber", 88, 16, 33);
    m_pointsCaption = new QLabel(tr("Points"), this);
    place(m_pointsCaption, "pointsCaption", 8, 32, 73);
    m_pointCount = new ReadoutLabel(QString(), this);
    place(m_pointCount, "pointCount", 88, 32, 33);
    m_frameNumber->setCaption(m_frameCaption->text());
    m_pointCount->setCaption(m_pointsCaption->text());
}

void InfoBox::showFrameNumber(int frame)
{
    // Zero or a negative number empties the field.
    m_frameNumber->setText(frame > 0 ? readoutLocale().toString(frame) : QString());
}

void InfoBox::showPointCount(int pointCount, std::optional<double> litDeviationPercent)
{
    // A playback or a save shows thousands of frames of one count: the tooltip is made again
    // only when the count or the locale changes.
    const QLocale locale = readoutLocale();
    m_pointCount->setText(locale.toString(pointCount));
    // The stored count starts at -1, so the first real count always builds a tooltip. The
    // deviation counts too: switching it on or off changes the text even for the same frame.
    if (pointCount == m_toolTipCount && locale == m_toolTipLocale && litDeviationPercent == m_toolTipDeviation)
        return;
    m_toolTipCount = pointCount;
    m_toolTipLocale = locale;
    m_toolTipDeviation = litDeviationPercent;
    QString toolTip = pointsToolTip(pointCount, locale);
    if (litDeviationPercent)
        toolTip += QLatin1Char('\n') + scanDeviationText(*litDeviationPercent, locale);
    m_pointCount->setToolTip(toolTip);
    m_pointsCaption->setToolTip(m_pointCount->toolTip());
}

} // namespace orvanta::window
