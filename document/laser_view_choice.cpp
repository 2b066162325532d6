/*
 * Reads and writes the laser view's choice in the settings, and keeps the scan model that follows
 * from the choice and the rate. LaserView does not touch the settings itself; loading and storing
 * are left to its caller. Its setters compare, assign, remake the model and then signal, so a slot
 * finds the new model in place.
 */
#include "document/laser_view_choice.h"

#include <algorithm>
#include <optional>

#include <QSettings>

namespace orvanta::document {

namespace {

const QString kOnKey = QStringLiteral("laserView/on");
const QString kScannerKey = QStringLiteral("laserView/scanner");
const QString kCustomHzKey = QStringLiteral("laserView/customHz");
const QString kCustomDampingKey = QStringLiteral("laserView/customDamping");
// A value stored under kScannerKey, not a key itself.
const QString kCustomName = QStringLiteral("custom");

} // namespace

std::int32_t laserViewRate(const sequence::PlaybackPace& pace)
{
    // The pace's own rate is passed on unclamped; LaserView brings it into range.
    return pace.pointsPerSecond > 0 ? pace.pointsPerSecond : sequence::kDefaultScanRate;
}

LaserViewChoice storedLaserViewChoice()
{
    const QSettings settings(QStringLiteral("orvanta"), QStringLiteral("orvanta"));
    LaserViewChoice choice;
    choice.on = settings.value(kOnKey, false).toBool();
    bool hzOk = false;
    bool dampingOk = false;
    const double hz = settings.value(kCustomHzKey).toDouble(&hzOk);
    const double damping = settings.value(kCustomDampingKey).toDouble(&dampingOk);
    // A missing or unreadable number clears its flag, so half a pair is dropped and the defaults
    // 2400 and 0.7 stay.
    const std::optional<sequence::Scanner> custom =
        hzOk && dampingOk ? sequence::customScanner(hz, damping) : std::nullopt;
    if (custom) {
        choice.customHz = hz;
        choice.customDamping = damping;
    }
    const QString name = settings.value(kScannerKey).toString();
    // Without a usable pair, "custom" is looked up like another name; if nothing is found, the
    // default scanner stays.
    if (name == kCustomName && custom)
        choice.scanner = *custom;
    else if (const auto named = sequence::scannerNamed(name.toStdString()))
        choice.scanner = *named;
    return choice;
}

void storeLaserViewChoice(const LaserViewChoice& choice)
{
    QSettings settings(QStringLiteral("orvanta"), QStringLiteral("orvanta"));
    settings.setValue(kOnKey, choice.on);
    const bool named = sequence::scannerNamed(choice.scanner.name).has_value();
    settings.setValue(kScannerKey, named ? QString::fromStdString(choice.scanner.name) : kCustomName);
    // Stored for a named scanner too, so the custom one can be offered again. A custom scanner is
    // rebuilt from these two numbers, so they must match it.
    settings.setValue(kCustomHzKey, choice.customHz);
    settings.setValue(kCustomDampingKey, choice.customDamping);
}

LaserView::LaserView(const LaserViewChoice& choice, std::int32_t rate, QObject* parent)
    : QObject(parent)
    , m_choice(choice)
    , m_rate(std::clamp(rate, sequence::kMinScanRate, sequence::kMaxScanRate))
{
    makeModel();
}

void LaserView::setChoice(const LaserViewChoice& choice)
{
    // Compares the custom numbers as well, so a change in them alone signals although the model is
    // kept.
    if (choice == m_choice)
        return;
    m_choice = choice;
    makeModel();
    emit changed();
}

void LaserView::setRate(std::int32_t pointsPerSecond)
{
    // Clamped before comparing, so two different rates above the maximum count as no change.
    const std::int32_t rate = std::clamp(pointsPerSecond, sequence::kMinScanRate, sequence::kMaxScanRate);
    if (rate == m_rate)
        return;
    m_rate = rate;
    makeModel();
    // While the view is off the new rate is just remembered; switching on builds the model with
    // it.
    if (m_choice.on)
        emit changed();
}

void LaserView::makeModel()
{
    if (!m_choice.on) {
        m_model.reset();
        return;
    }
    // A new object replaces the old one, so whoever still holds the earlier model can go on using
    // it unchanged.
    if (!m_model || m_model->scanner() != m_choice.scanner || m_model->rate() != m_rate)
        m_model = std::make_shared<const sequence::ScanModel>(m_choice.scanner, m_rate);
}

} // namespace orvanta::document
