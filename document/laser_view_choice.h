#pragma once

#include <cstdint>
#include <memory>

#include <QObject>

#include "export/playback_schedule.h"
#include "export/scanner_model.h"

namespace orvanta::document {

// The rate the laser view draws at for a playback pace: the pace's own, 30 kpps for as fast as
// possible.
std::int32_t laserViewRate(const sequence::PlaybackPace& pace);

// What the user chose for the laser view: whether the preview shows it, the scanner it shows, and
// the custom scanner last set, which the custom choice offers again.
struct LaserViewChoice {
    bool on = false;
    sequence::Scanner scanner = sequence::scanner30K();
    double customHz = 2400.0;
    double customDamping = 0.7;

    bool operator==(const LaserViewChoice&) const = default;
};

// The choice kept for the next start of the program, and keeping one; stored values that do not
// make a scanner give the default scanner.
LaserViewChoice storedLaserViewChoice();
void storeLaserViewChoice(const LaserViewChoice& choice);

// The laser view of the preview: the user's choice and the rate it draws at, and the scanner
// model both give.
class LaserView : public QObject {
    Q_OBJECT

public:
    explicit LaserView(const LaserViewChoice& choice, std::int32_t rate, QObject* parent = nullptr);

    const LaserViewChoice& choice() const { return m_choice; }
    void setChoice(const LaserViewChoice& choice);
    std::int32_t rate() const { return m_rate; }
    // A rate outside kMinScanRate..kMaxScanRate is taken as the nearest one inside.
    void setRate(std::int32_t pointsPerSecond);
    bool isOn() const { return m_choice.on; }
    // The model the preview draws with; null while the laser view is off.
    const std::shared_ptr<const sequence::ScanModel>& model() const { return m_model; }

signals:
    // The choice or the rate changed: the preview's frame is to be drawn again.
    void changed();

private:
    void makeModel();

    LaserViewChoice m_choice;
    std::int32_t m_rate;
    std::shared_ptr<const sequence::ScanModel> m_model;
};

} // namespace orvanta::document
