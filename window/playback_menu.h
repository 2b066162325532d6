#pragma once

#include <QMenu>

#include "export/playback_schedule.h"

class QAction;
class QActionGroup;

namespace orvanta::window {

// The playback's choices: the scan rate a playback paces its frames at (12, 20 or 30 kpps, or as
// fast as possible) and whether it loops. A menu of its own, so that any menu of the window can
// offer the same actions; choosing one reports the new pace.
class PlaybackMenu : public QMenu {
    Q_OBJECT

public:
    explicit PlaybackMenu(QWidget* parent);

    // Shows the pace as chosen; reports nothing.
    void showPace(const sequence::PlaybackPace& pace);
    sequence::PlaybackPace pace() const;
    // The rate actions in menu order (12, 20, 30 kpps, as fast as possible), then Loop.
    QList<QAction*> paceActions() const;

signals:
    void paceChosen(const sequence::PlaybackPace& pace);

private:
    QActionGroup* m_rates = nullptr;
    QAction* m_loop = nullptr;
};

// The pace kept for the next start of the program, and keeping one; a stored value that is not
// one of the menu's gives the default pace.
sequence::PlaybackPace storedPlaybackPace();
void storePlaybackPace(const sequence::PlaybackPace& pace);

} // namespace orvanta::window
