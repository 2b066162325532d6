// The program's remote control against a client and a server written by others: the program
// started with --osc and --osc-feedback on a surface no display shows, liblo's oscsend sending to
// it and liblo's oscdump printing its feedback. Skipped with a message when liblo-tools is not
// installed. And an --osc the program cannot listen on ends it with one line and status 2.

#include <algorithm>
#include <chrono>
#include <string>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "export/osc_packet.h"
#include "tests/export/liblo_tools.h"

namespace {

using namespace std::chrono_literals;
using orvanta::sequence::testing::LoopbackSocket;
using orvanta::sequence::testing::onPath;
using orvanta::sequence::testing::Oscdump;
using orvanta::sequence::testing::run;

// The program on a surface no display shows, with settings of its own.
class Program {
public:
    explicit Program(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(m_home.path());
        m_process.start(QStringLiteral(ORVANTA_PROGRAM), arguments);
        m_process.waitForStarted();
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess& process() { return m_process; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

// The lines oscdump prints until `wanted` is among them, or nothing comes for a while.
bool printed(Oscdump& dump, const std::string& wanted, std::vector<std::string>* seen = nullptr)
{
    while (const auto line = dump.line(5s)) {
        if (seen)
            seen->push_back(*line);
        if (*line == wanted)
            return true;
    }
    return false;
}

TEST(RemoteControlLiblo, OscsendDrivesTheProgramAndOscdumpPrintsItsFeedback)
{
    if (!onPath("oscsend") || !onPath("oscdump"))
        GTEST_SKIP() << "oscsend or oscdump not found: install liblo-tools (scripts/install-deps) to test against liblo";
    Oscdump dump;
    ASSERT_TRUE(dump.isRunning());
    // Knock until oscdump listens.
    {
        LoopbackSocket socket;
        const std::vector<std::uint8_t> knock = orvanta::sequence::encodeOscMessage({"/knock", {}});
        std::optional<std::string> first;
        for (int attempt = 0; attempt < 100 && !first; ++attempt) {
            socket.sendTo(knock, dump.address());
            first = dump.line(100ms);
        }
        ASSERT_EQ(first, "/knock ");
        while (dump.line(200ms)) {
        }
    }
    std::uint16_t port = 0;
    {
        LoopbackSocket probe;
        port = probe.port();
    }
    Program program({QStringLiteral("--osc"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--osc-feedback"),
                     QStringLiteral("127.0.0.1:%1").arg(ntohs(dump.address().sin_port))});
    // Once it listens, it tells every value: the last is the frame on show.
    std::vector<std::string> seen;
    ASSERT_TRUE(printed(dump, "/orvanta/frameNumber i 0", &seen)) << program.process().readAllStandardError().toStdString();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "/orvanta/preset s \"\""), seen.end());

    const std::string to = std::to_string(port);
    ASSERT_EQ(run({"oscsend", "127.0.0.1", to, "/orvanta/pointStep", "T"}), 0);
    EXPECT_TRUE(printed(dump, "/orvanta/pointStep i 1"));
    ASSERT_EQ(run({"oscsend", "127.0.0.1", to, "/orvanta/undo"}), 0);
    EXPECT_TRUE(printed(dump, "/orvanta/pointStep i 15"));
    ASSERT_EQ(run({"oscsend", "127.0.0.1", to, "/orvanta/preset", "s", "vertical wave"}), 0);
    EXPECT_TRUE(printed(dump, "/orvanta/preset s \"Vertical Wave\""));
    ASSERT_EQ(run({"oscsend", "127.0.0.1", to, "/orvanta/factor1", "f", "2.5"}), 0);
    EXPECT_TRUE(printed(dump, "/orvanta/factor1 f 2.500000"));
    ASSERT_EQ(run({"oscsend", "127.0.0.1", to, "/orvanta/frame", "i", "7"}), 0);
    EXPECT_TRUE(printed(dump, "/orvanta/frameNumber i 7"));
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

TEST(RemoteControlLiblo, APortThatIsTakenEndsTheProgramWithOneLine)
{
    LoopbackSocket taken;
    Program program({QStringLiteral("--osc"), QStringLiteral("127.0.0.1:%1").arg(taken.port())});
    ASSERT_TRUE(program.process().waitForFinished(20000));
    EXPECT_EQ(program.process().exitCode(), 2);
    const QString error = QString::fromUtf8(program.process().readAllStandardError());
    EXPECT_TRUE(error.startsWith(QStringLiteral("orvanta: Cannot listen on 127.0.0.1:%1").arg(taken.port())))
        << error.toStdString();
    EXPECT_EQ(error.count(u'\n'), 1) << error.toStdString();
}

} // namespace
