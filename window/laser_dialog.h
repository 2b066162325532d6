#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QDialog>

#include "document/laser_output.h"
#include "export/ether_dream_protocol.h"
#include "export/idn_output.h"
#include "export/laser_feed.h"
#include "export/projector_profile.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace orvanta::window {

// The Laser output dialog: the IDN servers and Ether Dreams a scan of the local networks found
// (name, kind, address), with Rescan; the address typed by hand (etherdream:HOST for an Ether Dream); the scan rate; what the output shows (the frames or the test pattern);
// Arm and Disarm; Start output and Stop output; and the projector profile, edited live, with Load
// and Save of a profile file. It only asks: the window starts, stops, arms and fits the output.
// Escape in it stops the output too, as everywhere in the window.
class LaserDialog : public QDialog {
    Q_OBJECT

public:
    explicit LaserDialog(QWidget* parent = nullptr);
    // Waits for a scan under way (it takes a second at most).
    ~LaserDialog() override;

    // Shows what the output is doing: Start or Stop output, Arm or Disarm are offered.
    void showState(document::LaserState state);
    // Shows a profile in the controls; no change is reported for it.
    void showProfile(const sequence::ProjectorProfile& profile);
    void showContent(sequence::LaserContent content);
    // A line under the controls: why a start or a profile file was refused, and such.
    void showMessage(const QString& text);
    // Starts a scan off the window's thread; the list fills once it is over.
    void rescan();
    // Where the scans ask from now on; every local network unless set.
    void setScanTargets(std::vector<sequence::IdnEndpoint> targets) { m_targets = std::move(targets); }
    // The UDP port the scans listen on for Ether Dreams' broadcasts; 7654 unless set.
    void setEtherDreamScanPort(std::uint16_t port) { m_etherDreamPort = port; }

signals:
    void startRequested(const document::LaserAddress& address, int pointsPerSecond);
    void stopRequested();
    // Escape: dark at once, then the stop.
    void emergencyStopRequested();
    void armRequested();
    void disarmRequested();
    // The profile as the controls now give it, on every change.
    void profileEdited(const sequence::ProjectorProfile& profile);
    void contentChosen(sequence::LaserContent content);
    void loadProfileRequested();
    void saveProfileRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The dialog's parts: the connection's widgets, the layout around them and the profile box
    // (giving the dialog's buttons), and what the widgets report.
    void createConnectionWidgets();
    QDialogButtonBox* layOutDialog();
    void connectConnectionWidgets();
    QWidget* createProfileBox();
    // The profile box's rows, from `row` on, which each moves past its own.
    void addGeometryRows(QGridLayout* grid, int& row);
    void addCornerRows(QGridLayout* grid, int& row);
    void addLightRows(QGridLayout* grid, int& row);
    void addProfileFileRow(QGridLayout* grid, int& row);
    void connectProfileWidgets();
    void requestStart();
    void reportProfile();

    QListWidget* m_servers = nullptr;
    QPushButton* m_rescan = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_rate = nullptr;
    QComboBox* m_content = nullptr;
    QPushButton* m_arm = nullptr;
    QPushButton* m_disarm = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_message = nullptr;

    // The profile's controls.
    std::array<QCheckBox*, 2> m_flip{};
    std::array<QDoubleSpinBox*, 2> m_size{};
    QDoubleSpinBox* m_rotation = nullptr;
    std::array<QDoubleSpinBox*, 2> m_offset{};
    std::array<QDoubleSpinBox*, 8> m_corners{}; // x, y of each corner in the profile's order
    QDoubleSpinBox* m_horizon = nullptr;
    std::array<QDoubleSpinBox*, 3> m_brightness{};
    QSpinBox* m_colorShift = nullptr;
    bool m_showingProfile = false;

    std::thread m_scan;
    std::optional<std::vector<sequence::IdnEndpoint>> m_targets;
    std::uint16_t m_etherDreamPort = sequence::kEtherDreamBroadcastPort;
    bool m_scanned = false;
};

} // namespace orvanta::window

namespace orvanta::window {

// What the menu bar's corner and the dialog say of the output: off, on but not armed, or armed.
QString laserStateText(document::LaserState state);

} // namespace orvanta::window
