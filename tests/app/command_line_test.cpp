// The command line: a design named on it opens in the window; what the program refuses ends it
// with the usage line before any window.

#include <csignal>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/design.h"
#include "tests/export/idn_receiver.h"
#include "tests/window/fake_platform.h"
#include "window/command_line.h"
#include "window/main_window.h"
#include "window/platform.h"

namespace {

// A design unlike the start-up one in every field.
constexpr char kDesign[] = R"({"format": "orvanta-design", "version": 1,
    "amplitude": [[2, 30], [300, 80], [492, 52]], "complexity": [[2, 101], [492, 52]],
    "factor1": -1.5, "factor2": 1.52, "pointStep": 9, "algorithm": "integer",
    "color": "mixed", "showPoints": true, "frames": 300})";

void writeDesign(const QString& path)
{
    QFile design(path);
    ASSERT_TRUE(design.open(QIODevice::WriteOnly));
    design.write(kDesign);
}

struct Outcome {
    bool ended = false; // false: still running after the wait, so a window was up
    int status = -1;
    QString out;
    QString err;
};

Outcome run(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(ORVANTA_PROGRAM), arguments);
    Outcome r;
    if (!process.waitForStarted(10000))
        return r;
    r.ended = process.waitForFinished(20000);
    if (!r.ended) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

// True once the process catches SIGTERM: the window is up, with what the command line asked for.
bool catchesTermination(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

// A design named on the command line opens in the window, whole, and the controls show it;
// closing keeps its point step and "Show points" in the settings file.
TEST(CommandLineTest, DesignNamedOnTheCommandLineOpensInTheWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("figure.orvanta"));
    writeDesign(path);
    const auto commandLine = orvanta::window::readCommandLine({QStringLiteral("orvanta"), path});
    ASSERT_FALSE(commandLine.exitStatus) << commandLine.output.toStdString();
    ASSERT_FALSE(commandLine.designPath.isEmpty());

    orvanta::testing::FakeDesktop desktop;
    orvanta::window::SaveFileOutputs files;
    const QString settings = dir.filePath(QStringLiteral("vortel.dat"));
    orvanta::window::MainWindow window(desktop, files, settings);
    window.show();
    ASSERT_TRUE(window.openDesignFile(commandLine.designPath)) << desktop.fileFailures.value(0).toStdString();

    orvanta::engine::Design expected;
    expected.amplitude = {{2, 30}, {300, 80}, {492, 52}};
    expected.complexity = {{2, 101}, {492, 52}};
    expected.factor1Scroll = -75;
    expected.factor2Scroll = 76;
    expected.pointStep = 9;
    expected.algorithm = 1;
    expected.color = 6;
    expected.showPoints = true;
    expected.frameCount = 300;
    EXPECT_EQ(window.design(), expected);
    EXPECT_EQ(window.findChild<QScrollBar*>(QStringLiteral("factor1ScrollBar"))->value(), -75);
    EXPECT_EQ(window.findChild<QScrollBar*>(QStringLiteral("factor2ScrollBar"))->value(), 76);
    EXPECT_EQ(window.findChild<QSlider*>(QStringLiteral("pointStepSlider"))->value(), 9);
    EXPECT_TRUE(window.findChild<QCheckBox*>(QStringLiteral("showPointsBox"))->isChecked());
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("algorithmList"))->currentText(), "Integer");
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("colorList"))->currentText(), "Mixed    Colors");
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("frameCountField"))->text(), "300");
    EXPECT_TRUE(desktop.fileFailures.isEmpty());

    EXPECT_TRUE(window.close());
    QFile kept(settings);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("\x09\x00\x01\x00", 4));
}

// The program started on a design from a shell or a file manager, then ended by the session:
// the design was open, so the settings file keeps its point step and "Show points".
TEST(CommandLineTest, ProgramStartedOnADesignKeepsItsSettingsWhenTerminated)
{
    QTemporaryDir dir;
    writeDesign(dir.filePath(QStringLiteral("figure.orvanta")));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(ORVANTA_PROGRAM), {QStringLiteral("figure.orvanta")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    while (!catchesTermination(process.processId()) && process.state() == QProcess::Running
           && waited.elapsed() < 30000)
        process.waitForFinished(20);
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile settings(dir.filePath(QStringLiteral("vortel.dat")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), QByteArray("\x09\x00\x01\x00", 4));
}

// Started with --laser, the window streams its design to the server at once; a SIGTERM ends the
// stream as the standard describes, with a frame with nothing lit and the channel's close.
TEST(CommandLineTest, LaserOutputStartsFromTheCommandLineAndEndsWithTheProgram)
{
    QTemporaryDir dir;
    writeDesign(dir.filePath(QStringLiteral("figure.orvanta")));
    const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &length);
    const int size = 4 << 20;
    ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    orvanta::sequence::testing::IdnReceiver receiver;
    const auto receive = [&](int timeoutMs) {
        pollfd p{server, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0) {
            std::vector<std::uint8_t> buffer(65536);
            const ssize_t got = ::recv(server, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                break;
            buffer.resize(std::size_t(got));
            receiver.take(buffer);
            timeoutMs = 0;
        }
    };

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(ORVANTA_PROGRAM),
                  {QStringLiteral("--laser"), QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port)),
                   QStringLiteral("figure.orvanta")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    while ((receiver.frames.size() < 3 || !catchesTermination(process.processId()))
           && process.state() == QProcess::Running && waited.elapsed() < 30000) {
        receive(20);
        process.waitForFinished(1);
    }
    ASSERT_GE(receiver.frames.size(), 3u) << process.readAllStandardError().toStdString();
    bool lit = false;
    for (const auto& sample : receiver.frames.back().samples)
        lit = lit || sample.red != 0 || sample.green != 0 || sample.blue != 0;
    EXPECT_TRUE(lit) << "the design's frame is on the laser";
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    receive(200);
    EXPECT_TRUE(receiver.closed);
    for (const auto& sample : receiver.frames.back().samples)
        EXPECT_TRUE(sample.red == 0 && sample.green == 0 && sample.blue == 0) << sample;
    ::close(server);
}

TEST(CommandLineTest, RefusedCommandLinesEndWithTheUsageLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile design(dir.filePath(QStringLiteral("figure.orvanta")));
    ASSERT_TRUE(design.open(QIODevice::WriteOnly));
    design.close();
    struct Case {
        QStringList arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{QStringLiteral("--loud")}, "Unknown option 'loud'"},
        {{QStringLiteral("-q"), QStringLiteral("figure.orvanta")}, "Unknown option 'q'"},
        {{QStringLiteral("missing.orvanta")}, "missing.orvanta: no such file"},
        {{dir.path()}, "not a file"},
        {{QStringLiteral("figure.orvanta"), QStringLiteral("figure.orvanta")}, "only one design"},
        {{QStringLiteral("--laser"), QStringLiteral("laser.local:0")}, "not a laser server's address"},
        {{QStringLiteral("--laser")}, "Missing value after '--laser'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Outcome r = run(c.arguments, dir.path());
        ASSERT_TRUE(r.ended) << "a window came up";
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QLatin1StringView(c.reason))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: orvanta [--help] [--version] [FILE.orvanta]\n")))
            << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
        // Nothing started, so nothing was kept either.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("vortel.dat"))));
    }
}

TEST(CommandLineTest, HelpAndVersionPrintAndEnd)
{
    QTemporaryDir dir;
    const Outcome help = run({QStringLiteral("--help")}, dir.path());
    ASSERT_TRUE(help.ended);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("FILE.orvanta"))) << help.out.toStdString();
    const Outcome version = run({QStringLiteral("--version")}, dir.path());
    ASSERT_TRUE(version.ended);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("orvanta " ORVANTA_VERSION "\n"));
}
