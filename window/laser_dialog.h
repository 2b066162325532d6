#pragma once

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QDialog>

#include "export/idn_output.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace orvanta::document {
struct LaserAddress;
}

namespace orvanta::window {

// The Laser output dialog: the IDN servers a scan of the local networks found, with Rescan; the
// address typed by hand; the scan rate; Start output and Stop output. It only asks: the window
// starts and stops the output. Escape in it stops the output too, as everywhere in the window.
class LaserDialog : public QDialog {
    Q_OBJECT

public:
    explicit LaserDialog(QWidget* parent = nullptr);
    // Waits for a scan under way (it takes a second at most).
    ~LaserDialog() override;

    // Shows whether the output runs: Start output or Stop output is offered.
    void showRunning(bool running);
    // Starts a scan off the window's thread; the list fills once it is over.
    void rescan();
    // Where the scans ask from now on; every local network unless set.
    void setScanTargets(std::vector<sequence::IdnEndpoint> targets) { m_targets = std::move(targets); }

signals:
    void startRequested(const document::LaserAddress& address, int pointsPerSecond);
    void stopRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void requestStart();

    QListWidget* m_servers = nullptr;
    QPushButton* m_rescan = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_rate = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_status = nullptr;
    std::thread m_scan;
    std::optional<std::vector<sequence::IdnEndpoint>> m_targets;
    bool m_scanned = false;
};

} // namespace orvanta::window
