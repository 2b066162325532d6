#pragma once

#include <QMenu>

#include "document/laser_view_choice.h"
#include "export/playback_schedule.h"

class QAction;
class QActionGroup;

namespace orvanta::window {

// The playback's choices: the scan rate a playback paces its frames at (12, 20 or 30 kpps, or as
// fast as possible) and whether it loops; and the preview's laser view, on or off, and the scanner
// it shows (Ideal, 12K, 30K, or a custom one set in a small dialog). A menu of its own, so that
// any menu of the window can offer the same actions; choosing one reports the new pace or the new
// laser view.
class PlaybackMenu : public QMenu {
    Q_OBJECT

public:
    explicit PlaybackMenu(QWidget* parent);

    // Shows the pace as chosen; reports nothing.
    void showPace(const sequence::PlaybackPace& pace);
    sequence::PlaybackPace pace() const;
    // The rate actions in menu order (12, 20, 30 kpps, as fast as possible), then Loop.
    QList<QAction*> paceActions() const;

    // Shows the laser view as chosen; reports nothing.
    void showLaserView(const document::LaserViewChoice& choice);
    const document::LaserViewChoice& laserView() const { return m_laserView; }
    // Laser view, then the Scanner menu's entry.
    QList<QAction*> laserViewActions() const;

signals:
    void paceChosen(const sequence::PlaybackPace& pace);
    void laserViewChosen(const document::LaserViewChoice& choice);

private:
    void addLaserView();
    // Asks for the custom scanner's frequency and damping; chosen once the dialog is accepted.
    void askCustomScanner();
    void chooseLaserView(const document::LaserViewChoice& choice);

    QActionGroup* m_rates = nullptr;
    QAction* m_loop = nullptr;
    QAction* m_laserViewToggle = nullptr;
    QMenu* m_scannerMenu = nullptr;
    QActionGroup* m_scanners = nullptr;
    QAction* m_customScanner = nullptr;
    document::LaserViewChoice m_laserView;
};

// The pace kept for the next start of the program, and keeping one; a stored value that is not
// one of the menu's gives the default pace.
sequence::PlaybackPace storedPlaybackPace();
void storePlaybackPace(const sequence::PlaybackPace& pace);

} // namespace orvanta::window
