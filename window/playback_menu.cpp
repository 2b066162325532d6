/*
 * Offers the playback's pace and the preview's laser view as checkable actions, with the value
 * each rate or named scanner stands for kept in the action's data. A click runs through the
 * triggered signals to paceChosen or laserViewChosen, which carry the whole new choice and not
 * just the part that changed. The show functions set the checks with setChecked, which does not
 * emit triggered, so showing a choice reports nothing. The pace is read back from the checks,
 * while the laser view is held in m_laserView and the checks follow it. Two free functions keep
 * the pace in the settings between runs.
 */
#include "window/playback_menu.h"

#include <QActionGroup>
#include <QDialog>
#include <QSettings>

#include "export/frame_rate.h"
#include "window/scanner_dialog.h"

namespace orvanta::window {

namespace {

// The user's settings of the program, in the desktop's place for them.
const QString kOrganization = QStringLiteral("orvanta");
const QString kApplication = QStringLiteral("orvanta");

const QString kRateKey = QStringLiteral("playback/pointsPerSecond");
const QString kLoopKey = QStringLiteral("playback/loop");

// Guards the rate read from the settings. 0 stands for as fast as possible, so it passes without
// being a scan rate. A rate added to the menu must also be in kCommonScanRates, or it is dropped
// at the next start.
bool isOffered(int pointsPerSecond)
{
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
    // Qt changes the check before it emits triggered, so pace() already reads the new state here.
    // Choosing the rate that is already checked triggers too, so the reported pace can equal the
    // last one.
    connect(m_rates, &QActionGroup::triggered, this, [this] { emit paceChosen(pace()); });
    connect(m_loop, &QAction::triggered, this, [this] { emit paceChosen(pace()); });
    addSeparator();
    addLaserView();
}

void PlaybackMenu::addLaserView()
{
    m_laserViewToggle = addAction(tr("Laser view"));
    m_laserViewToggle->setObjectName(QStringLiteral("laserView"));
    m_laserViewToggle->setCheckable(true);
    m_laserViewToggle->setStatusTip(tr("Shows the frame as the scanners draw it at the playback's rate"));
    m_scannerMenu = addMenu(tr("Scanner"));
    m_scannerMenu->setObjectName(QStringLiteral("scannerMenu"));
    m_scanners = new QActionGroup(this);
    m_scanners->setExclusive(true);
    // Each named scanner's action holds its name (scannerNamed); "12K" and "30K" read the same in
    // every language, as on the command line.
    struct Named {
        QString text;
        const char* scanner;
        const char* objectName;
    };
    for (const Named& named : {Named{tr("Ideal"), "Ideal", "laserViewIdeal"}, Named{QStringLiteral("12K"), "12K", "laserView12K"},
                               Named{QStringLiteral("30K"), "30K", "laserView30K"}}) {
        QAction* action = m_scannerMenu->addAction(named.text);
        action->setObjectName(QLatin1StringView(named.objectName));
        action->setData(QLatin1StringView(named.scanner));
        action->setCheckable(true);
        m_scanners->addAction(action);
    }
    m_customScanner = m_scannerMenu->addAction(tr("Custom..."));
    m_customScanner->setObjectName(QStringLiteral("laserViewCustom"));
    m_customScanner->setCheckable(true);
    m_scanners->addAction(m_customScanner);
    // Needs the toggle, the group and the custom action, so it comes after all of them are made.
    showLaserView(m_laserView);
    connect(m_laserViewToggle, &QAction::triggered, this, [this](bool on) {
        document::LaserViewChoice choice = m_laserView;
        choice.on = on;
        chooseLaserView(choice);
    });
    connect(m_scanners, &QActionGroup::triggered, this, [this](QAction* action) {
        // The custom action holds no name to look up, so it is taken before the lookup below.
        if (action == m_customScanner) {
            askCustomScanner();
            return;
        }
        document::LaserViewChoice choice = m_laserView;
        // The result is dereferenced unchecked: each name in the table above must be one that
        // scannerNamed knows. The on state and the custom values stay as they were, so choosing a
        // scanner does not switch the laser view on.
        choice.scanner = *sequence::scannerNamed(action->data().toString().toStdString());
        chooseLaserView(choice);
    });
}

void PlaybackMenu::askCustomScanner()
{
    // The check stays on the scanner in force until the dialog gives a new one.
    showLaserView(m_laserView);
    // open(), not exec(): a dialog opened while a preview plays must not hold the playback.
    auto* dialog = new ScannerDialog(m_laserView.customHz, m_laserView.customDamping, parentWidget());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const auto custom = sequence::customScanner(dialog->naturalHz(), dialog->damping());
        if (!custom)
            return;
        // Copied when the dialog is accepted, not when it opens, so a laser view changed in
        // between is kept.
        document::LaserViewChoice choice = m_laserView;
        choice.scanner = *custom;
        // Kept apart from the scanner, so that after a change to Ideal, for example, the next
        // dialog still starts from these values.
        choice.customHz = custom->naturalHz;
        choice.customDamping = custom->damping;
        chooseLaserView(choice);
    });
    dialog->open();
}

// The choice is stored before the signal goes out, so a slot that calls laserView() gets the new
// one.
void PlaybackMenu::chooseLaserView(const document::LaserViewChoice& choice)
{
    showLaserView(choice);
    emit laserViewChosen(choice);
}

void PlaybackMenu::showLaserView(const document::LaserViewChoice& choice)
{
    m_laserView = choice;
    m_laserViewToggle->setChecked(choice.on);
    // Custom is the fallback when no named scanner equals the choice. A custom scanner that
    // compares equal to the one named 12K therefore checks 12K.
    QAction* chosen = m_customScanner;
    for (QAction* action : m_scanners->actions())
        if (action != m_customScanner
            && sequence::scannerNamed(action->data().toString().toStdString()) == choice.scanner)
            chosen = action;
    chosen->setChecked(true);
}

QList<QAction*> PlaybackMenu::laserViewActions() const
{
    return {m_laserViewToggle, m_scannerMenu->menuAction()};
}

// With 20000 the 20 kpps action is checked and the others are cleared. A rate that no action holds
// leaves them all unchecked, and pace() then gives the default rate.
void PlaybackMenu::showPace(const sequence::PlaybackPace& pace)
{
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
    // A copy of the group's list, so adding Loop does not bring it into the exclusive group.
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
    // Without ok, a missing or unreadable value would come through as 0 and pass isOffered as as
    // fast as possible.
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
