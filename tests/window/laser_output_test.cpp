// The live laser output from the window, to a receiver of the test's own on the loopback: the
// dialog starts it dark, Arm lights it, the frame on show goes out and follows every edit, the
// projector profile's changes and the test pattern reach the laser within one frame, a playback's
// frames go out each in turn, Escape ends it with a frame with nothing lit and the channel's close,
// a failure is told once and disarms, and a close stops it. The profile is loaded, saved and kept
// for the next start.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QStandardPaths>
#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "document/document.h"
#include "document/projector_file.h"
#include "envelope/envelope_model.h"
#include "export/atomic_file.h"
#include "export/laser_points.h"
#include "export/projector_profile.h"
#include "export/test_pattern.h"
#include "export/frame_rule.h"
#include "tests/export/ether_dream_emulator.h"
#include "tests/export/idn_receiver.h"
#include "tests/window/fake_platform.h"
#include "window/laser_dialog.h"
#include "document/laser_output.h"
#include "window/surface_widget.h"
#include "tests/export/loopback_socket.h"

namespace {

using namespace std::chrono_literals;
using orvanta::sequence::testing::expectedSamples;
using orvanta::sequence::testing::IdnReceiver;
using orvanta::sequence::testing::LoopbackSocket;
using orvanta::sequence::testing::Sample;
using orvanta::document::LaserAddress;
using orvanta::document::parseLaserAddress;
using orvanta::document::LaserState;
using orvanta::sequence::ProjectorProfile;

// The samples a projector with the profile is sent for these points.
std::vector<Sample> projected(const orvanta::sequence::LaserPoints& points, const ProjectorProfile& profile)
{
    std::vector<Sample> samples;
    for (const auto& p : orvanta::sequence::projectPoints(points, profile))
        samples.push_back({p.x, p.y, p.red, p.green, p.blue});
    return samples;
}

std::vector<Sample> projected(const orvanta::engine::Frame& frame, const ProjectorProfile& profile = {})
{
    return projected(orvanta::sequence::laserPointsOf(frame), profile);
}

std::vector<Sample> darkened(std::vector<Sample> samples)
{
    for (Sample& s : samples)
        s.red = s.green = s.blue = 0;
    return samples;
}

// The sender's clock, as the IDN frames carry it: microseconds of the steady clock.
std::uint32_t senderNow()
{
    return std::uint32_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

QString keptProfilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/orvanta/projector.json");
}

TEST(LaserAddressTest, HostAndPortAsTyped)
{
    struct Case {
        const char* typed;
        std::optional<std::pair<const char*, int>> read;
    };
    const Case cases[] = {
        {"laser.local", {{"laser.local", 7255}}},
        {" 192.168.1.20:7300 ", {{"192.168.1.20", 7300}}},
        {"[fe80::1]:7255", {{"fe80::1", 7255}}},
        {"fe80::1", {{"fe80::1", 7255}}},
        {"[::1]", {{"::1", 7255}}},
        {"", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:port", std::nullopt},
        {":7255", std::nullopt},
        {"[::1]7255", std::nullopt},
        {"two words", std::nullopt},
        {"etherdream:", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<LaserAddress> read = parseLaserAddress(QString::fromLatin1(c.typed));
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_EQ(read->host, QLatin1String(c.read->first));
            EXPECT_EQ(read->port, c.read->second);
            EXPECT_EQ(read->kind, orvanta::sequence::LaserKind::Idn);
        }
    }
    // The kind's prefix, and its default port.
    using orvanta::sequence::LaserKind;
    const auto dac = parseLaserAddress(QStringLiteral("etherdream:10.0.0.7"));
    ASSERT_TRUE(dac);
    EXPECT_EQ(dac->kind, LaserKind::EtherDream);
    EXPECT_EQ(dac->host, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(dac->port, 7765);
    const auto named = parseLaserAddress(QStringLiteral("idn:etherdream:7300"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->kind, LaserKind::Idn);
    EXPECT_EQ(named->host, QStringLiteral("etherdream"));
    EXPECT_EQ(named->port, 7300);
    EXPECT_EQ(orvanta::document::laserAddressText(*dac), QStringLiteral("etherdream:10.0.0.7"));
}

class LaserWindowTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        QFile::remove(keptProfilePath()); // each test starts without a profile kept from another
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    // Receives until a frame with the samples has arrived; the window's events run meanwhile.
    bool receiveFrame(const std::vector<Sample>& samples)
    {
        for (int i = 0; i < 200; ++i) {
            m_server.receiveInto(m_receiver, 20ms);
            for (const auto& frame : m_receiver.frames)
                if (frame.samples == samples)
                    return true;
            QTest::qWait(5);
        }
        return false;
    }
    // Receives until a frame taken after `since` (the sender's clock) has arrived: the frames
    // the laser got from then on, the first of them within one frame time of `since`.
    std::vector<orvanta::sequence::testing::ReceivedFrame> framesSince(std::uint32_t since, std::size_t count = 2)
    {
        std::vector<orvanta::sequence::testing::ReceivedFrame> after;
        for (int i = 0; i < 300 && after.size() < count; ++i) {
            m_receiver.frames.clear();
            m_server.receiveInto(m_receiver, 20ms);
            for (auto& frame : m_receiver.frames)
                if (std::int32_t(frame.timestamp - since) > 0)
                    after.push_back(std::move(frame));
            QTest::qWait(2);
        }
        return after;
    }
    // Every frame the laser got after the change has the samples.
    void expectFramesSince(std::uint32_t since, const std::vector<Sample>& samples, const char* what)
    {
        const auto after = framesSince(since);
        ASSERT_FALSE(after.empty()) << what;
        for (const auto& frame : after)
            ASSERT_EQ(frame.samples, samples) << what;
    }
    void armThroughTheDialog()
    {
        QTest::mouseClick(&control<QPushButton>("armButton"), Qt::LeftButton);
    }
    QString readout() { return control<QLabel>("laserReadout").text(); }
    void startThroughTheDialog(const QString& address)
    {
        window().findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
        auto& dialog = control<orvanta::window::LaserDialog>("laserDialog");
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(control<QSpinBox>("scanRate").value(), 30000);
        EXPECT_EQ(control<QSpinBox>("scanRate").minimum(), 1000);
        EXPECT_EQ(control<QSpinBox>("scanRate").maximum(), 100000);
        control<QLineEdit>("laserAddress").setText(address);
        QTest::mouseClick(&control<QPushButton>("startOutputButton"), Qt::LeftButton);
    }

    LoopbackSocket m_server;
    IdnReceiver m_receiver;
};

TEST_F(LaserWindowTest, NothingIsLitUntilArmedAndEscapeDarkensAndStops)
{
    auto& f = window();
    EXPECT_EQ(readout(), "Laser output: off");
    const QSize size = f.size();
    startThroughTheDialog(QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
    ASSERT_TRUE(f.isLaserOutputOn());
    EXPECT_EQ(f.laserState(), LaserState::On);
    EXPECT_EQ(readout(), "Laser output: on, not armed");
    QTest::qWait(20);
    EXPECT_EQ(f.size(), size) << "the read-out fits the menu bar as it is";
    EXPECT_FALSE(control<QPushButton>("startOutputButton").isEnabled());
    EXPECT_FALSE(control<QPushButton>("disarmButton").isEnabled());
    // Started: the frame's path, dark.
    const std::vector<Sample> atRest = projected(*f.document().frameOnShow());
    ASSERT_TRUE(receiveFrame(darkened(atRest)));
    for (const auto& frame : m_receiver.frames)
        for (const Sample& s : frame.samples)
            ASSERT_TRUE(s.red == 0 && s.green == 0 && s.blue == 0) << "lit before Arm: " << s;

    // Arm lights it from the next frame on.
    armThroughTheDialog();
    std::uint32_t since = senderNow();
    EXPECT_EQ(f.laserState(), LaserState::Armed);
    EXPECT_EQ(readout(), "Laser output: armed");
    EXPECT_FALSE(control<QPushButton>("armButton").isEnabled());
    expectFramesSince(since, atRest, "armed");

    // An edit goes out at once.
    auto& panel = control<orvanta::window::SurfaceWidget>("amplitudePanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(2, 20));
    since = senderNow();
    expectFramesSince(since, projected(*f.document().frameOnShow()), "the edit");

    // Disarm darkens it and the output goes on.
    QTest::mouseClick(&control<QPushButton>("disarmButton"), Qt::LeftButton);
    since = senderNow();
    EXPECT_EQ(f.laserState(), LaserState::On);
    expectFramesSince(since, darkened(projected(*f.document().frameOnShow())), "disarmed");
    armThroughTheDialog();
    ASSERT_EQ(f.laserState(), LaserState::Armed);

    // Escape in the window, the dialog closed: a frame with nothing lit, then the channel's close.
    control<orvanta::window::LaserDialog>("laserDialog").hide();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &f; ++i) {
        f.activateWindow();
        QTest::qWait(10);
    }
    ASSERT_EQ(QApplication::activeWindow(), &f);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isLaserOutputOn());
    EXPECT_EQ(readout(), "Laser output: off");
    m_receiver.frames.clear();
    m_server.receiveInto(m_receiver, 200ms);
    EXPECT_TRUE(m_receiver.closed);
    ASSERT_FALSE(m_receiver.frames.empty());
    for (const Sample& s : m_receiver.frames.back().samples)
        EXPECT_TRUE(s.red == 0 && s.green == 0 && s.blue == 0) << s;
    EXPECT_TRUE(control<QPushButton>("startOutputButton").isEnabled());
    EXPECT_TRUE(m_desktop.outputFailures.isEmpty());

    // The next start begins unarmed again; Escape in the dialog stops it too.
    window().findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
    QTest::mouseClick(&control<QPushButton>("startOutputButton"), Qt::LeftButton);
    ASSERT_TRUE(f.isLaserOutputOn());
    EXPECT_EQ(f.laserState(), LaserState::On);
    QTest::keyClick(&control<orvanta::window::LaserDialog>("laserDialog"), Qt::Key_Escape);
    EXPECT_FALSE(f.isLaserOutputOn());
}

// Every change of the profile in the dialog, and the test pattern, reach the laser from the next
// frame on; the ILDA file never sees the profile.
TEST_F(LaserWindowTest, TheProfileAndTheTestPatternReachTheLaserWithinOneFrame)
{
    auto& f = window();
    startThroughTheDialog(QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
    armThroughTheDialog();
    ASSERT_EQ(f.laserState(), LaserState::Armed);
    const auto& frame = *f.document().frameOnShow();
    ASSERT_TRUE(receiveFrame(projected(frame)));

    ProjectorProfile profile;
    const auto change = [&](const char* what, const std::function<void()>& edit) {
        SCOPED_TRACE(what);
        edit();
        const std::uint32_t since = senderNow();
        expectFramesSince(since, projected(frame, profile), what);
    };
    change("flip x", [&] {
        control<QCheckBox>("flipX").click();
        profile.flip[0] = true;
    });
    change("size", [&] {
        control<QDoubleSpinBox>("sizeY").setValue(0.5);
        profile.size[1] = 0.5;
    });
    change("rotation", [&] {
        control<QDoubleSpinBox>("rotation").setValue(90);
        profile.rotation = 90;
    });
    change("a corner", [&] {
        control<QDoubleSpinBox>("topRightX").setValue(0.75);
        profile.corners[2].x = 0.75;
    });
    change("the horizon", [&] {
        control<QDoubleSpinBox>("horizon").setValue(-0.25);
        profile.horizon = -0.25;
    });
    change("brightness and colour shift", [&] {
        control<QDoubleSpinBox>("brightnessGreen").setValue(0.5);
        control<QSpinBox>("colorShift").setValue(3);
        profile.brightness[1] = 0.5;
        profile.colorShift = 3;
    });
    // Corners that make no convex quadrilateral are told, and the output keeps its profile.
    control<QDoubleSpinBox>("topRightX").setValue(-1.0);
    EXPECT_TRUE(control<QLabel>("laserMessage").text().contains("\"corners\""))
        << control<QLabel>("laserMessage").text().toStdString();
    expectFramesSince(senderNow(), projected(frame, profile), "the profile it had");
    control<QDoubleSpinBox>("topRightX").setValue(0.75);
    EXPECT_TRUE(control<QLabel>("laserMessage").text().isEmpty());

    // The test pattern, through the profile, and back to the frames.
    auto& content = control<QComboBox>("laserContent");
    content.setCurrentIndex(1);
    emit content.activated(1);
    expectFramesSince(senderNow(), projected(orvanta::sequence::testPatternPoints(), profile), "the test pattern");
    content.setCurrentIndex(0);
    emit content.activated(0);
    expectFramesSince(senderNow(), projected(frame, profile), "the frames");
}

// Starting the output sends the frame the preview shows, whatever put it there.
TEST_F(LaserWindowTest, TheOutputStartsWithTheFrameOnShow)
{
    auto& f = window();
    // A ramp of the complexity: the frames differ from one to the next.
    auto& panel = control<orvanta::window::SurfaceWidget>("complexityPanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(2, 90));
    auto& preview = control<orvanta::window::SurfaceWidget>("preview");
    preview.setFocus();
    for (int i = 0; i < 99; ++i)
        QTest::keyClick(&preview, Qt::Key_Right);
    ASSERT_NE(projected(*f.document().frameOnShow()), projected(*f.document().state().frame))
        << "the frame on show is another than the edit's";
    f.startLaserOutput({QStringLiteral("127.0.0.1"), m_server.port()}, 30000);
    f.armLaserOutput();
    expectFramesSince(senderNow(), projected(*f.document().frameOnShow()), "after stepping");
    f.stopLaserOutput();
    m_server.receiveInto(m_receiver, 100ms);
    ASSERT_TRUE(m_receiver.closed);
    m_receiver = IdnReceiver(); // a stream of its own follows

    // A playback stopped on its way: the frame it stopped on.
    f.setPlaybackPace({2000, false});
    QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
    QTest::qWait(300);
    QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
    ASSERT_FALSE(f.isPlaying());
    ASSERT_NE(projected(*f.document().frameOnShow()), projected(*f.document().state().frame));
    f.startLaserOutput({QStringLiteral("127.0.0.1"), m_server.port()}, 30000);
    f.armLaserOutput();
    expectFramesSince(senderNow(), projected(*f.document().frameOnShow()), "after a playback");
}

// Load and Save go through the desktop's file dialogs; a file that cannot be used is refused with
// its name and the field, and the output keeps its profile; the profile last used comes back at
// the next start.
TEST_F(LaserWindowTest, TheProfileIsLoadedSavedAndKept)
{
    window().findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
    ProjectorProfile stage;
    stage.flip = {false, true};
    stage.horizon = -0.5;
    stage.brightness = {1.0, 0.75, 0.5};
    orvanta::sequence::AtomicFiles files;
    const QString stagePath = outputPath("stage.json");
    ASSERT_TRUE(orvanta::document::writeProjectorFile(files, stagePath, stage).isEmpty());
    m_desktop.filePath = stagePath;
    QTest::mouseClick(&control<QPushButton>("loadProfileButton"), Qt::LeftButton);
    ASSERT_EQ(m_desktop.fileDialogs.back(), orvanta::document::Desktop::FileDialog::OpenProjector);
    EXPECT_TRUE(control<QCheckBox>("flipY").isChecked());
    EXPECT_EQ(control<QDoubleSpinBox>("horizon").value(), -0.5);
    EXPECT_EQ(control<QDoubleSpinBox>("brightnessBlue").value(), 0.5);

    const QString badPath = outputPath("bad.json");
    QFile bad(badPath);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"format": "orvanta-projector", "version": 1, "brightness": [1, 2, 1]})");
    bad.close();
    m_desktop.filePath = badPath;
    QTest::mouseClick(&control<QPushButton>("loadProfileButton"), Qt::LeftButton);
    ASSERT_EQ(m_desktop.fileFailures.size(), 1);
    EXPECT_TRUE(m_desktop.fileFailures[0].contains(badPath)) << m_desktop.fileFailures[0].toStdString();
    EXPECT_TRUE(m_desktop.fileFailures[0].contains("\"brightness\"")) << m_desktop.fileFailures[0].toStdString();
    EXPECT_EQ(control<QDoubleSpinBox>("brightnessGreen").value(), 0.75) << "the profile it had";

    // Saved as the dialog shows it, with the change made in it.
    control<QDoubleSpinBox>("rotation").setValue(12.5);
    stage.rotation = 12.5;
    const QString savedPath = outputPath("saved.json");
    m_desktop.filePath = savedPath;
    QTest::mouseClick(&control<QPushButton>("saveProfileButton"), Qt::LeftButton);
    ASSERT_EQ(m_desktop.fileDialogs.back(), orvanta::document::Desktop::FileDialog::SaveProjector);
    QString error;
    const auto saved = orvanta::document::readProjectorFile(savedPath, &error);
    ASSERT_TRUE(saved) << error.toStdString();
    EXPECT_EQ(*saved, stage);

    // The next start of the window begins with it.
    window().closeWithoutQuestion();
    m_window.reset();
    const auto kept = orvanta::document::readProjectorFile(keptProfilePath(), &error);
    ASSERT_TRUE(kept) << error.toStdString();
    EXPECT_EQ(*kept, stage);
    window().findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
    EXPECT_TRUE(control<QCheckBox>("flipY").isChecked());
    EXPECT_EQ(control<QDoubleSpinBox>("rotation").value(), 12.5);
    window().startLaserOutput({QStringLiteral("127.0.0.1"), m_server.port()}, 30000);
    window().armLaserOutput();
    expectFramesSince(senderNow(), projected(*window().document().frameOnShow(), stage), "the kept profile");
}

TEST_F(LaserWindowTest, AFailureIsToldOnceAndStopsTheOutput)
{
    std::uint16_t closedPort = 0;
    {
        LoopbackSocket gone;
        closedPort = gone.port();
    }
    startThroughTheDialog(QStringLiteral("127.0.0.1:%1").arg(closedPort));
    for (int i = 0; i < 500 && window().isLaserOutputOn(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(window().isLaserOutputOn());
    EXPECT_EQ(readout(), "Laser output: off");
    QTest::qWait(100);
    ASSERT_EQ(m_desktop.outputFailures.size(), 1);
    EXPECT_TRUE(m_desktop.outputFailures[0].startsWith("The laser output has stopped: "))
        << m_desktop.outputFailures[0].toStdString();

    // A typed address that is no address starts nothing.
    m_desktop.outputFailures.clear();
    startThroughTheDialog(QStringLiteral("host:port"));
    EXPECT_FALSE(window().isLaserOutputOn());
    EXPECT_FALSE(control<QLabel>("laserStatus").text().isEmpty());
}

// The dialog lists the servers that answer its scan; choosing one fills in its address.
TEST_F(LaserWindowTest, TheScanListsTheServersThatAnswer)
{
    window().findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
    auto& dialog = control<orvanta::window::LaserDialog>("laserDialog");
    auto& rescan = control<QPushButton>("rescanButton");
    const auto scanOver = [&] {
        for (int i = 0; i < 300 && !rescan.isEnabled(); ++i)
            QTest::qWait(10);
        return rescan.isEnabled();
    };
    ASSERT_TRUE(scanOver()); // the scan of the local networks as the dialog opens

    LoopbackSocket fakeServer;
    std::thread answer([&] {
        sockaddr_in from{};
        const auto request = fakeServer.receive(5000ms, &from);
        if (!request || request->size() < 4)
            return;
        // A scan response to the request's sequence: protocol 1.0, status 0, a unit ID, a name.
        std::vector<std::uint8_t> reply{0x11, 0x00, (*request)[2], (*request)[3], 40, 0x10, 0x00, 0x00,
                                        7, 0x04, 0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
        reply.resize(4 + 4 + 16, 0);
        for (char ch : std::string("Stage left"))
            reply.push_back(std::uint8_t(ch));
        reply.resize(4 + 40, 0);
        fakeServer.sendTo(reply, from);
    });
    // And an Ether Dream that announces itself, on a port of the test's own.
    LoopbackSocket freePort;
    const std::uint16_t broadcastPort = freePort.port();
    freePort.close();
    orvanta::sequence::testing::EtherDreamEmulator::Options options;
    options.broadcastInterval = 100ms;
    options.broadcastPort = broadcastPort;
    orvanta::sequence::testing::EtherDreamEmulator dac(options);
    dialog.setScanTargets({{"127.0.0.1", fakeServer.port()}});
    dialog.setEtherDreamScanPort(broadcastPort);
    QTest::mouseClick(&rescan, Qt::LeftButton);
    EXPECT_FALSE(rescan.isEnabled()) << "one scan at a time";
    ASSERT_TRUE(scanOver());
    answer.join();
    auto& list = control<QListWidget>("serverList");
    const QString address = QStringLiteral("127.0.0.1:%1").arg(fakeServer.port());
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Stage left (IDN, %1)").arg(address));
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("Ether Dream 00:04:a3:12:34:56 (Ether Dream, etherdream:127.0.0.1)"));
    list.setCurrentRow(0);
    EXPECT_EQ(control<QLineEdit>("laserAddress").text(), address);
    list.setCurrentRow(1);
    EXPECT_EQ(control<QLineEdit>("laserAddress").text(), QStringLiteral("etherdream:127.0.0.1"));
}

TEST_F(LaserWindowTest, APlaybackSendsEachFrameOnceInOrderAndTheLastStaysOn)
{
    auto& f = window();
    // A ramp of the complexity: the frames differ from one to the next.
    auto& panel = control<orvanta::window::SurfaceWidget>("complexityPanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(2, 90));
    const int length = 10;
    while (f.document().design().frameCount > length)
        control<QPushButton>("fewerFramesButton").click();
    while (f.document().design().frameCount < length)
        control<QPushButton>("moreFramesButton").click();
    std::vector<std::vector<Sample>> sequence;
    for (int i = 1; i <= length; ++i) {
        sequence.push_back(expectedSamples(*orvanta::sequence::frameAt(orvanta::envelope::sampled(f.document().design()), i)));
        if (i > 1) {
            ASSERT_NE(sequence[std::size_t(i - 1)], sequence[std::size_t(i - 2)]) << "frame " << i;
        }
    }
    // A slow scan leaves the window time to show each frame before the laser wants the next one.
    f.startLaserOutput({QStringLiteral("127.0.0.1"), m_server.port()}, 5000);
    f.armLaserOutput();
    const std::vector<Sample> atRest = expectedSamples(*f.document().frameOnShow());
    ASSERT_TRUE(receiveFrame(atRest));

    // As fast as possible: the window shows the frames far sooner than the laser takes them.
    f.setPlaybackPace({0, false});
    QSignalSpy finished(&f, &orvanta::window::MainWindow::playbackFinished);
    QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    const auto timesOfTheLast = [&] {
        return std::count_if(m_receiver.frames.begin(), m_receiver.frames.end(),
                             [&](const auto& r) { return r.samples == sequence.back(); });
    };
    for (int i = 0; i < 300 && timesOfTheLast() < 3; ++i)
        m_server.receiveInto(m_receiver, 20ms);

    // The frames at rest, the playback's frames each once in turn, then its last one over and over.
    std::vector<std::vector<Sample>> received;
    for (const auto& r : m_receiver.frames)
        received.push_back(r.samples);
    const auto run = std::search(received.begin(), received.end(), sequence.begin(), sequence.end());
    ASSERT_NE(run, received.end()) << "the playback's frames in order";
    for (auto r = received.begin(); r != run; ++r)
        EXPECT_EQ(*r, atRest) << "frame " << (r - received.begin());
    std::size_t after = 0;
    for (auto r = run + length; r != received.end(); ++r, ++after)
        EXPECT_EQ(*r, sequence.back()) << "frame " << (r - received.begin());
    EXPECT_GE(after, 2u);
    EXPECT_TRUE(m_desktop.outputFailures.isEmpty());
}

// The window drives an Ether Dream as it drives an IDN server: dark until Arm, through the
// profile, and Escape sends the emergency stop at once and closes.
TEST_F(LaserWindowTest, AnEtherDreamIsDrivenThroughTheProfileAndTheArming)
{
    auto& f = window();
    orvanta::sequence::testing::EtherDreamEmulator dac;
    using Record = orvanta::sequence::testing::EtherDreamEmulator::Record;
    const auto waitFor = [&](const std::function<bool(const Record&)>& done) {
        for (int i = 0; i < 500; ++i) {
            if (dac.waitFor(done, 10ms))
                return true;
            QTest::qWait(1);
        }
        return false;
    };
    startThroughTheDialog(QStringLiteral("etherdream:127.0.0.1:%1").arg(dac.port()));
    ASSERT_EQ(f.laserState(), LaserState::On);
    ASSERT_TRUE(waitFor([](const Record& r) { return r.played.size() >= 5000; }));
    for (const auto& p : dac.record().played)
        ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0) << "lit before Arm";
    EXPECT_EQ(dac.record().begins.front(), 30000u);

    control<QCheckBox>("flipX").click();
    ProjectorProfile flipped;
    flipped.flip[0] = true;
    armThroughTheDialog();
    ASSERT_EQ(f.laserState(), LaserState::Armed);
    std::vector<orvanta::sequence::testing::EtherDreamEmulator::Point> expected;
    for (const Sample& s : projected(*f.document().frameOnShow(), flipped)) {
        const auto c = [](std::uint8_t v) { return std::uint16_t(v * 257); };
        expected.push_back({0, s.x, s.y, c(s.red), c(s.green), c(s.blue), std::max({c(s.red), c(s.green), c(s.blue)}),
                            0, 0});
    }
    const std::size_t from = dac.record().played.size();
    EXPECT_TRUE(waitFor([&](const Record& r) {
        return r.played.size() > from + 2 * expected.size()
               && std::search(r.played.begin() + std::ptrdiff_t(from), r.played.end(), expected.begin(), expected.end())
                      != r.played.end();
    })) << "the frame on show, armed, through the profile";

    // Escape: the emergency stop at once, then the close.
    control<orvanta::window::LaserDialog>("laserDialog").hide();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &f; ++i) {
        f.activateWindow();
        QTest::qWait(10);
    }
    const auto pressed = std::chrono::steady_clock::now();
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 200ms);
    EXPECT_FALSE(f.isLaserOutputOn());
    EXPECT_TRUE(waitFor([](const Record& r) { return r.emergencyStopped; }));
    EXPECT_TRUE(m_desktop.outputFailures.isEmpty());
}

TEST_F(LaserWindowTest, ACloseStopsTheOutput)
{
    auto& f = window();
    f.startLaserOutput({QStringLiteral("127.0.0.1"), m_server.port()}, 20000);
    f.armLaserOutput();
    ASSERT_TRUE(receiveFrame(expectedSamples(*f.document().frameOnShow())));
    f.closeWithoutQuestion();
    EXPECT_FALSE(f.isLaserOutputOn());
    m_server.receiveInto(m_receiver, 200ms);
    EXPECT_TRUE(m_receiver.closed);
}

} // namespace
