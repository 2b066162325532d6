#pragma once

#include <optional>

#include <QGroupBox>
#include <QLocale>

class QLabel;

namespace orvanta::window {

class ReadoutLabel;

// The user's locale as the read-outs write numbers: its digits, without digit grouping, so that
// the largest counts fit their fields.
QLocale readoutLocale();

// The tooltip of the "Points" read-out: the frame's point count and how often a second a laser
// scanner shows the frame at the common scan rates, with the numbers written as `locale` writes
// them, for example "633 points: 19, 32 and 47 frames per second at 12, 20 and 30 kpps".
QString pointsToolTip(int pointCount, const QLocale& locale);

// The sentence the tooltip adds with the laser view on: the largest deviation of a lit point of
// the frame from its place, in percent of the full scale, written as `locale` writes numbers.
QString scanDeviationText(double percent, const QLocale& locale);

// The "Info" box: the frame a playback or a save has come to, and the point count of the frame
// on the preview, whose tooltip gives the frame rates at the common scan rates.
class InfoBox : public QGroupBox {
    Q_OBJECT

public:
    explicit InfoBox(QWidget* parent);

    // The frame (1-based) of the sequence on show; 0 shows none.
    void showFrameNumber(int frame);
    // The point count of the frame on show and, with the laser view on, the largest deviation of
    // a lit point in percent of the full scale.
    void showPointCount(int pointCount, std::optional<double> litDeviationPercent = std::nullopt);

private:
    QLabel* m_frameCaption = nullptr;
    ReadoutLabel* m_frameNumber = nullptr;
    QLabel* m_pointsCaption = nullptr;
    ReadoutLabel* m_pointCount = nullptr;
    int m_toolTipCount = -1;  // the point count the tooltip was made for
    std::optional<double> m_toolTipDeviation; // the deviation it was made for
    QLocale m_toolTipLocale; // and the locale it was made in
};

} // namespace orvanta::window
