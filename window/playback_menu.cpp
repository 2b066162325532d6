/*
 * Offers a playback's scan rate and loop choice as checkable actions, and keeps a pace in
 * QSettings between runs. The checked actions are the menu's only record of the pace: showPace()
 * sets them, pace() reads them back, and a user's trigger sends the result out through paceChosen.
 * The menu itself neither loads nor stores; the two free functions do that for a caller.
 */
#include "window/playback_menu.h"

#include <QActionGroup>
#include <QSettings>

#include "export/frame_rate.h"

namespace orvanta::window {

namespace {

// The user's settings of the program, in the desktop's place for them.
const QString kOrganization = QStringLiteral("orvanta");
const QString kApplication = QStringLiteral("orvanta");

const QString kRateKey = QStringLiteral("playback/pointsPerSecond");
const QString kLoopKey = QStringLiteral("playback/loop");

bool isOffered(int pointsPerSecond)
{
    // Zero stands for as fast as possible, so it is accepted without a look at the scan rates.
    if (pointsPerSecond == 0)
        return true;
    for (std::int32_t rate : sequence::kCommonScanRates)
        if (rate == pointsPerSecond)
            return true;
    return false;
}

} // namespace

PlaybackMenu::PlaybackMenu(QWidget* parent)
    : QMenu(tr("Playback"), parent)
{
    setObjectName(QStringLiteral("playbackMenu"));
    m_rates = new QActionGroup(this);
    m_rates->setExclusive(true);
    auto addRate = [this](const QString& text, int pointsPerSecond, const char* name) {
        QAction* action = addAction(text);
        action->setObjectName(QLatin1StringView(name));
        action->setCheckable(true);
        // The rate travels in the action's data, where showPace() and pace() find it. A non-zero
        // rate must also be in kCommonScanRates, or storedPlaybackPace() drops it.
        action->setData(pointsPerSecond);
        m_rates->addAction(action);
    };
    addRate(QStringLiteral("12 kpps"), 12000, "playAt12kpps");
    addRate(QStringLiteral("20 kpps"), 20000, "playAt20kpps");
    addRate(QStringLiteral("30 kpps"), 30000, "playAt30kpps");
    addRate(tr("As fast as possible"), 0, "playAsFastAsPossible");
    addSeparator();
    m_loop = addAction(tr("Loop"));
    m_loop->setObjectName(QStringLiteral("playInLoop"));
    m_loop->setCheckable(true);
    showPace({});
    connect(m_rates, &QActionGroup::triggered, this, [this] { emit paceChosen(pace()); });
    connect(m_loop, &QAction::triggered, this, [this] { emit paceChosen(pace()); });
}

void PlaybackMenu::showPace(const sequence::PlaybackPace& pace)
{
    // setChecked() does not emit triggered, so paceChosen stays silent. A rate without an action
    // leaves all rates unchecked, and pace() then returns the default rate.
    for (QAction* action : m_rates->actions())
        action->setChecked(action->data().toInt() == pace.pointsPerSecond);
    m_loop->setChecked(pace.loop);
}

sequence::PlaybackPace PlaybackMenu::pace() const
{
    sequence::PlaybackPace pace;
    if (const QAction* checked = m_rates->checkedAction())
        pace.pointsPerSecond = checked->data().toInt();
    pace.loop = m_loop->isChecked();
    return pace;
}

QList<QAction*> PlaybackMenu::paceActions() const
{
    QList<QAction*> actions = m_rates->actions();
    actions << m_loop;
    return actions;
}

sequence::PlaybackPace storedPlaybackPace()
{
    const QSettings settings(kOrganization, kApplication);
    sequence::PlaybackPace pace;
    bool ok = false;
    const int rate = settings.value(kRateKey).toInt(&ok);
    // A missing key or a text that is no number clears ok; either way the default rate stays.
    if (ok && isOffered(rate))
        pace.pointsPerSecond = rate;
    pace.loop = settings.value(kLoopKey, false).toBool();
    return pace;
}

void storePlaybackPace(const sequence::PlaybackPace& pace)
{
    QSettings settings(kOrganization, kApplication);
    settings.setValue(kRateKey, pace.pointsPerSecond);
    settings.setValue(kLoopKey, pace.loop);
}

} // namespace orvanta::window
