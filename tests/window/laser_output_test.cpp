// The live laser output from the window, to a receiver of the test's own on the loopback: the
// dialog starts it, the frame on show goes out and follows every edit, a playback's frames go out
// each in turn, Escape ends it with a frame with nothing lit and the channel's close, a failure is
// told once, and a close stops it.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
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

#include "envelope/envelope_model.h"
#include "export/frame_rule.h"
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<LaserAddress> read = parseLaserAddress(QString::fromLatin1(c.typed));
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_EQ(read->host, QLatin1String(c.read->first));
            EXPECT_EQ(read->port, c.read->second);
        }
    }
}

class LaserWindowTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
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

TEST_F(LaserWindowTest, TheFrameOnShowGoesOutUntilEscape)
{
    auto& f = window();
    EXPECT_FALSE(control<QLabel>("laserReadout").isVisible()) << "no output before it is started";
    const QSize size = f.size();
    startThroughTheDialog(QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
    ASSERT_TRUE(f.isLaserOutputOn());
    EXPECT_EQ(readout(), "Laser output: on");
    QTest::qWait(20);
    EXPECT_TRUE(control<QLabel>("laserReadout").isVisible());
    EXPECT_EQ(f.size(), size) << "the read-out fits the menu bar as it is";
    EXPECT_FALSE(control<QPushButton>("startOutputButton").isEnabled());
    ASSERT_TRUE(receiveFrame(expectedSamples(*f.document().frameOnShow())));

    // An edit goes out at once.
    auto& panel = control<orvanta::window::SurfaceWidget>("amplitudePanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(2, 20));
    ASSERT_TRUE(receiveFrame(expectedSamples(*f.document().frameOnShow())));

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
    m_server.receiveInto(m_receiver, 200ms);
    EXPECT_TRUE(m_receiver.closed);
    ASSERT_FALSE(m_receiver.frames.empty());
    for (const Sample& s : m_receiver.frames.back().samples)
        EXPECT_TRUE(s.red == 0 && s.green == 0 && s.blue == 0) << s;
    EXPECT_TRUE(control<QPushButton>("startOutputButton").isEnabled());
    EXPECT_TRUE(m_desktop.outputFailures.isEmpty());

    // Escape in the dialog stops it too.
    window().findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
    QTest::mouseClick(&control<QPushButton>("startOutputButton"), Qt::LeftButton);
    ASSERT_TRUE(f.isLaserOutputOn());
    QTest::keyClick(&control<orvanta::window::LaserDialog>("laserDialog"), Qt::Key_Escape);
    EXPECT_FALSE(f.isLaserOutputOn());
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
    dialog.setScanTargets({{"127.0.0.1", fakeServer.port()}});
    QTest::mouseClick(&rescan, Qt::LeftButton);
    EXPECT_FALSE(rescan.isEnabled()) << "one scan at a time";
    ASSERT_TRUE(scanOver());
    answer.join();
    auto& list = control<QListWidget>("serverList");
    const QString address = QStringLiteral("127.0.0.1:%1").arg(fakeServer.port());
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Stage left (%1)").arg(address));
    list.setCurrentRow(0);
    EXPECT_EQ(control<QLineEdit>("laserAddress").text(), address);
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

TEST_F(LaserWindowTest, ACloseStopsTheOutput)
{
    auto& f = window();
    f.startLaserOutput({QStringLiteral("127.0.0.1"), m_server.port()}, 20000);
    ASSERT_TRUE(receiveFrame(expectedSamples(*f.document().frameOnShow())));
    f.closeWithoutQuestion();
    EXPECT_FALSE(f.isLaserOutputOn());
    m_server.receiveInto(m_receiver, 200ms);
    EXPECT_TRUE(m_receiver.closed);
}

} // namespace
