// The command line: a design named on it opens in the window; what the program refuses ends it
// with the usage line before any window.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/design.h"
#include "tests/export/ether_dream_emulator.h"
#include "tests/export/idn_receiver.h"
#include "tests/support/files.h"
#include "tests/window/fake_platform.h"
#include "document/command_line.h"
#include "document/document.h"
#include "document/playback.h"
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
    orvanta::testing::writeFile(path, kDesign);
}

// The defaults also stand for a program that could not be started: not ended, status -1, no text.
struct Outcome {
    bool ended = false; // false: still running after the wait, so a window was up
    int status = -1;
    QString out;
    QString err;
};

// Runs the program to its end, for command lines that should finish by themselves. The test's
// folder is both working folder and runtime folder, so relative file names resolve there and what
// the program leaves there is removed with it.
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
    // A program still running after 20 seconds is taken to have opened a window. It is killed and
    // reaped here, and its output is left unread.
    r.ended = process.waitForFinished(20000);
    if (!r.ended) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    // exitCode() means something only after a normal exit. A crash becomes -1, which no test
    // expects as a status.
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

// True once the process catches SIGTERM: the window is up, with what the command line asked for.
bool catchesTermination(qint64 pid)
{
    // SigCgt in /proc is the hexadecimal mask of signals the process has handlers for, with signal
    // n at bit n - 1. SIGTERM is 15, so the bit tested is 14, the mask 0x4000.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // Once the process is gone and reaped its entry is missing too, which reads as "not catching";
    // callers that poll must therefore check separately whether the process has ended.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// The program started in `folder` with the arguments as they are given, byte for byte, on the
// offscreen platform; its process id, or -1.
pid_t start(const std::vector<QByteArray>& arguments, const QString& folder)
{
    // The two variables are left out of the copy before their new values are added. Otherwise the
    // child would hold each name twice, and getenv would usually find the inherited one first.
    std::vector<QByteArray> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (!QByteArray(*e).startsWith("QT_QPA_PLATFORM=") && !QByteArray(*e).startsWith("XDG_RUNTIME_DIR="))
            environment.emplace_back(*e);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("XDG_RUNTIME_DIR=" + QFile::encodeName(folder));
    // posix_spawn wants pointers to non-const char for historical reasons but does not write
    // through them, so the casts are sound. The list must end in a null pointer, as must the
    // environment's.
    std::vector<char*> argv{const_cast<char*>(ORVANTA_PROGRAM)};
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    // The pointers are taken once the environment is complete, and the byte arrays they point into
    // live until the spawn has returned.
    std::vector<char*> envp;
    for (QByteArray& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child alone; the test process keeps its own working folder, which
    // its other tests share.
    posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(folder).constData());
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and pid is not to be relied
    // on after a failure, hence the explicit -1.
    if (posix_spawn(&pid, ORVANTA_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to `ms` for the process to catch SIGTERM, that is for its window to be on the way.
bool waitUntilCatching(pid_t pid, int ms)
{
    // Time is counted in sleeps of 10 ms, so the wait is at least `ms` and somewhat longer with
    // the checks between them.
    for (int waited = 0; waited < ms; waited += 10) {
        if (catchesTermination(pid))
            return true;
        // With WNOHANG, waitid also returns 0 when nothing has ended and then si_pid is 0;
        // comparing it with pid tells the two apart. WNOWAIT leaves the ended process to be reaped
        // later, so its status is still there for waitForEnd.
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return false; // it ended; it is reaped by waitForEnd
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The process's wait status once it has ended within `ms`; killed and nothing otherwise.
std::optional<int> waitForEnd(pid_t pid, int ms)
{
    // With `ms` 0 the loop does not run at all: the process is killed and reaped at once, which is
    // how a failing test clears up after itself.
    int status = 0;
    for (int waited = 0; waited < ms; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // The status of a process killed here is dropped, so a caller can't mistake the SIGKILL for an
    // end of the program's own.
    return std::nullopt;
}

} // namespace

// A design named on the command line opens in the window, whole, and the controls show it;
// closing keeps its point step and "Show points" in the settings file.
TEST(CommandLineTest, DesignNamedOnTheCommandLineOpensInTheWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("figure.orvanta"));
    writeDesign(path);
    // The command line is read in this process, as main would pass it, with the program's name
    // first. An exit status in the answer would mean that the program ends instead of opening a
    // window, and the output then says why.
    const auto commandLine = orvanta::document::readCommandLine({QStringLiteral("orvanta"), path});
    ASSERT_FALSE(commandLine.exitStatus) << commandLine.output.toStdString();
    ASSERT_FALSE(commandLine.designPath.isEmpty());

    orvanta::testing::FakeDesktop desktop;
    orvanta::window::SaveFileOutputs files;
    const QString settings = dir.filePath(orvanta::testing::settingsFileName());
    orvanta::window::MainWindow window(desktop, files, settings);
    window.show();
    ASSERT_TRUE(window.openDesignFile(commandLine.designPath)) << desktop.fileFailures.value(0).toStdString();

    // The expected design is written out field by field, so that a field lost in reading shows up
    // as a difference from the file rather than matching a default.
    orvanta::engine::Design expected;
    expected.amplitude = {{2, 30}, {300, 80}, {492, 52}};
    expected.complexity = {{2, 101}, {492, 52}};
    // The scroll positions count in steps of 0.02: the file's factor -1.5 is -75 and 1.52 is 76.
    expected.factor1Scroll = -75;
    expected.factor2Scroll = 76;
    expected.pointStep = 9;
    expected.algorithm = orvanta::engine::Algorithm::Integer;
    expected.color = orvanta::engine::ColorChoice::Mixed;
    expected.showPoints = true;
    expected.frameCount = 300;
    EXPECT_EQ(window.document().design(), expected);
    // The controls are checked apart from the document, since either could change without the
    // other. They are found by object name, and findChild gives null for a name no widget has, so
    // a widget renamed in the window must be renamed here.
    EXPECT_EQ(window.findChild<QScrollBar*>(QStringLiteral("factor1ScrollBar"))->value(), -75);
    EXPECT_EQ(window.findChild<QScrollBar*>(QStringLiteral("factor2ScrollBar"))->value(), 76);
    EXPECT_EQ(window.findChild<QSlider*>(QStringLiteral("pointStepSlider"))->value(), 9);
    EXPECT_TRUE(window.findChild<QCheckBox*>(QStringLiteral("showPointsBox"))->isChecked());
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("algorithmList"))->currentText(), "Integer");
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("colorList"))->currentText(), "Mixed    Colors");
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("frameCountField"))->text(), "300");
    EXPECT_TRUE(desktop.fileFailures.isEmpty());

    // The settings file is read only after close(), which is what has it written.
    EXPECT_TRUE(window.close());
    QFile kept(settings);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Point step 9, then "Show points" on, two bytes for each with the low one first. The length
    // is given because the bytes hold zeros: without it the array would stop after the first byte.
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
    // waitForFinished(20) serves as the pause between checks and also lets QProcess notice an end;
    // with no event loop running, state() would not change by itself. The loop ends when the
    // handler is in place, when the program has ended or after 30 seconds.
    while (!catchesTermination(process.processId()) && process.state() == QProcess::Running
           && waited.elapsed() < 30000)
        process.waitForFinished(20);
    // This catches a program that ended early, and its error output says why. If the wait merely
    // ran out, the signal finds no handler and the exit status check below fails instead.
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    // A handled SIGTERM ends in a normal exit; the signal's default action would be reported as a
    // crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile settings(dir.filePath(orvanta::testing::settingsFileName()));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), QByteArray("\x09\x00\x01\x00", 4));
}

// The program ends at once on SIGTERM, SIGINT or SIGHUP also while a message waits for OK (here
// the one about a design it could not open): the message goes, the exit status is 0, the settings
// file is written, and the design file is as it was.
TEST(CommandLineTest, SignalsOverAMessageEndTheProgramWithItsSettings)
{
    // Every signal gets a fresh folder and process, so a settings file left by one run can't
    // satisfy the check of the next.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        QTemporaryDir dir;
        // The JSON breaks off after a comma, so it can't be parsed and the program has to report
        // it.
        const QByteArray broken = "{\"format\": \"orvanta-design\", \"version\": 1,";
        {
            // The inner block closes the file, and so flushes it, before the program is started on
            // it.
            QFile design(dir.filePath(QStringLiteral("broken.orvanta")));
            ASSERT_TRUE(design.open(QIODevice::WriteOnly));
            design.write(broken);
        }
        const pid_t pid = start({"broken.orvanta"}, dir.path());
        ASSERT_GT(pid, 0);
        // A signal sent before the handler is in place would kill the program by default and tell
        // nothing about the message. If the handler never appears, the process is killed and
        // reaped before the test fails, so none is left running.
        if (!waitUntilCatching(pid, 30000)) {
            waitForEnd(pid, 0);
            FAIL() << "the program took no termination request while its message was open";
        }
        ::kill(pid, signal);
        const std::optional<int> status = waitForEnd(pid, 10000);
        ASSERT_TRUE(status) << "the program did not end";
        // WIFEXITED is false for a program the signal itself killed; WEXITSTATUS has a meaning
        // only when it is true.
        EXPECT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        QFile settings(dir.filePath(orvanta::testing::settingsFileName()));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        // Point step 15 and "Show points" off: the broken design gave nothing, so these are the
        // values the program holds without one.
        EXPECT_EQ(settings.readAll(), QByteArray("\x0f\x00\x00\x00", 4));
        QFile design(dir.filePath(QStringLiteral("broken.orvanta")));
        ASSERT_TRUE(design.open(QIODevice::ReadOnly));
        EXPECT_EQ(design.readAll(), broken);
        // The design and the settings file, and nothing else: hidden files are counted too, so a
        // temporary file left beside them would make it three.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

// A name is the bytes the system holds, UTF-8 or not: a design under a name that is not UTF-8
// opens (its point step is what the settings file keeps when the session ends the program).
TEST(CommandLineTest, DesignUnderANameThatIsNotUtf8Opens)
{
    QTemporaryDir dir;
    // The byte 0xFF occurs nowhere in valid UTF-8. The escape ends before the "n", which is not a
    // hexadecimal digit; a name going on with a letter from a to f would be swallowed into it.
    const QByteArray name = "odd\xffname.orvanta";
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    QByteArray design(kDesign);
    // Step 7 marks this design as the one that was opened, apart from the 9 of the other tests.
    // The replacement needs the exact text of kDesign: if that is reworded, nothing is replaced
    // and the last check sees 9.
    design.replace("\"pointStep\": 9", "\"pointStep\": 7");
    // The file is made with system calls, which take the name as bytes; a QString could not carry
    // it unchanged.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, design.constData(), std::size_t(design.size())), design.size());
    ::close(fd);

    const pid_t pid = start({name}, dir.path());
    ASSERT_GT(pid, 0);
    // The result is kept and checked further down, because an ASSERT leaves the test at once and
    // the file has to be unlinked first. The temporary folder could not be removed with it still
    // inside.
    const bool up = waitUntilCatching(pid, 30000);
    if (up)
        ::kill(pid, SIGTERM);
    // This runs whether or not the program came up, so it is reaped in both cases and killed if it
    // hangs.
    const std::optional<int> status = waitForEnd(pid, 10000);
    ::unlink(path.constData()); // a name Qt could not remove
    ASSERT_TRUE(up) << "the program ended at once: " << (status ? WEXITSTATUS(*status) : -1);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    QFile settings(dir.filePath(orvanta::testing::settingsFileName()));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), QByteArray("\x07\x00\x01\x00", 4));
}

// Started with --laser, the window streams its design to the server, dark until it is armed:
// without --arm nothing is ever lit; with --arm it is lit from the start, through the profile
// --projector names and at the rate --laser-rate gives. A SIGTERM ends the stream as the standard
// describes, with a frame with nothing lit and the channel's close.
TEST(CommandLineTest, LaserOutputStartsFromTheCommandLineAndEndsWithTheProgram)
{
    QTemporaryDir dir;
    writeDesign(dir.filePath(QStringLiteral("figure.orvanta")));
    // Half the size: every point within half the square.
    orvanta::testing::writeFile(dir.filePath(QStringLiteral("half.json")),
                                R"({"format": "orvanta-projector", "version": 1, "size": [0.5, 0.5]})");
    // `options` are added to --laser and the design; `lit` and `rate` are what the stream must
    // then show.
    struct Case {
        QStringList options;
        bool lit;
        int rate;
    };
    // The first case gives no rate and so checks the default of 30000. The second asks for 20000,
    // which the default could not pass for.
    const Case cases[] = {
        {{}, false, 30000},
        {{QStringLiteral("--arm"), QStringLiteral("--projector"), QStringLiteral("half.json"),
          QStringLiteral("--laser-rate"), QStringLiteral("20000")},
         true, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The port stays 0, so the kernel picks a free one at bind and getsockname reads it back
        // for the program's --laser argument. Runs side by side then don't compete for a port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t length = sizeof a;
        ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &length);
        // Four MiB are asked for so that datagrams arriving while the test is busy elsewhere are
        // queued rather than dropped; the system may grant less.
        const int size = 4 << 20;
        ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        orvanta::sequence::testing::IdnReceiver receiver;
        // Waits up to the timeout for the first datagram and then, with the timeout set to 0,
        // takes whatever else is already queued. It returns as soon as the queue is empty.
        const auto receive = [&](int timeoutMs) {
            pollfd p{server, POLLIN, 0};
            while (::poll(&p, 1, timeoutMs) > 0) {
                // No UDP payload is longer than 65535 bytes, so none is cut short; the buffer is
                // then shrunk to what came, since the receiver reads its size as the packet's
                // length.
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
        // A configuration folder inside the test's own keeps the settings of the account running
        // the tests out of the result.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(ORVANTA_PROGRAM),
                      QStringList{QStringLiteral("--laser"), QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port))}
                          + c.options + QStringList{QStringLiteral("figure.orvanta")});
        ASSERT_TRUE(process.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        // Both conditions are needed: five frames to judge the stream by, and the handler, without
        // which the SIGTERM below would kill the program before it could close the channel. Frames
        // may well arrive first.
        while ((receiver.frames.size() < 5 || !catchesTermination(process.processId()))
               && process.state() == QProcess::Running && waited.elapsed() < 30000) {
            receive(20);
            // The short wait is there to refresh process.state(), so that a program that has ended
            // stops the loop before the 30 seconds are up.
            process.waitForFinished(1);
        }
        ASSERT_GE(receiver.frames.size(), 5u) << process.readAllStandardError().toStdString();
        // Every frame since the start is looked at, not just the latest: without --arm a single
        // lit sample anywhere is a failure. The widest coordinate is gathered on the way, over
        // both axes.
        bool lit = false;
        int widest = 0;
        for (const auto& frame : receiver.frames)
            for (const auto& sample : frame.samples) {
                lit = lit || sample.red != 0 || sample.green != 0 || sample.blue != 0;
                // The samples are widened to int before abs, so that -32768 has a positive
                // counterpart.
                widest = std::max({widest, std::abs(int(sample.x)), std::abs(int(sample.y))});
            }
        EXPECT_EQ(lit, c.lit) << "the laser is lit only when armed";
        // The profile's size 0.5 halves the full reach of 32768, which gives 16384. The lower
        // bound shows that the figure really was drawn near that size, since a stream stuck at the
        // centre would pass the upper one.
        if (c.lit) {
            EXPECT_LE(widest, 16384) << "the profile's size";
            EXPECT_GT(widest, 12000);
        }
        const auto& last = receiver.frames.back();
        // The duration is in microseconds and must match the number of samples at the scan rate:
        // 600 samples last 20000 at 30000 points per second and 30000 at 20000. The margin of 2
        // leaves room for rounding.
        EXPECT_NEAR(double(last.duration), last.samples.size() * 1e6 / c.rate, 2.0) << "the scan rate";
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The closing datagrams may still be queued in the socket after the program has gone, so
        // they are fetched before the end of the stream is judged.
        receive(200);
        EXPECT_TRUE(receiver.closed);
        // The last frame must be dark in both cases, the armed one included.
        for (const auto& sample : receiver.frames.back().samples)
            EXPECT_TRUE(sample.red == 0 && sample.green == 0 && sample.blue == 0) << sample;
        ::close(server);
    }
}

// --laser etherdream:HOST:PORT streams to an Ether Dream as --laser HOST does to an IDN server:
// dark until armed, and a SIGTERM sends the DAC's stop and closes.
TEST(CommandLineTest, LaserOutputToAnEtherDreamStartsFromTheCommandLine)
{
    QTemporaryDir dir;
    writeDesign(dir.filePath(QStringLiteral("figure.orvanta")));
    for (const bool arm : {false, true}) {
        SCOPED_TRACE(arm ? "--arm" : "not armed");
        // A new emulator for each case starts with an empty record, so points played unarmed can't
        // be counted in the armed run.
        orvanta::sequence::testing::EtherDreamEmulator dac;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        QStringList arguments{QStringLiteral("--laser"), QStringLiteral("etherdream:127.0.0.1:%1").arg(dac.port()),
                              QStringLiteral("--laser-rate"), QStringLiteral("20000"), QStringLiteral("figure.orvanta")};
        // --arm comes ahead of the --laser it depends on, whereas the IDN test puts it after;
        // between them the two tests cover both orders.
        if (arm)
            arguments.prepend(QStringLiteral("--arm"));
        process.start(QStringLiteral(ORVANTA_PROGRAM), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        // At 20000 points per second, 3000 points are 0.15 seconds of output; the 20 seconds allow
        // for a slow start of the program.
        ASSERT_TRUE(dac.waitFor([](const auto& r) { return r.played.size() >= 3000; }, std::chrono::seconds(20)))
            << process.readAllStandardError().toStdString();
        // The handler is checked once, without polling: it has to be there by the time points are
        // played, or the SIGTERM below would cut the stream off instead of stopping it.
        ASSERT_TRUE(catchesTermination(process.processId()));
        // The checks work on one snapshot, because the program is still streaming and the
        // emulator's record goes on growing.
        const auto record = dac.record();
        EXPECT_EQ(record.begins.front(), 20000u);
        const bool lit = std::any_of(record.played.begin(), record.played.end(),
                                     [](const auto& p) { return p.r != 0 || p.g != 0 || p.b != 0; });
        EXPECT_EQ(lit, arm) << "the laser is lit only when armed";
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The emulator may take in the last command a little after the program has ended, hence a
        // wait rather than a single look.
        EXPECT_TRUE(dac.waitFor([](const auto& r) { return r.commands.back() == 's'; }, std::chrono::seconds(2)))
            << "the DAC's stop at the end";
    }
}

// --scan-lasers needs no display and lists the lasers on this machine's loopback too: an Ether
// Dream that announces itself, and an IDN server that answers on port 7255 where a test may take it.
TEST(CommandLineTest, ScanLasersListsEachLaserOnALineOfItsOwn)
{
    QTemporaryDir dir;
    orvanta::sequence::testing::EtherDreamEmulator::Options options;
    // An announcement every 200 ms falls about ten times within the two seconds a scan lasts at
    // least, so one missed packet does not fail the test.
    options.broadcastInterval = std::chrono::milliseconds(200);
    orvanta::sequence::testing::EtherDreamEmulator dac(options);
    // A server of the test's own on the IDN port of the loopback, where the port is free.
    const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(7255);
    // The port is fixed, so another program may hold it already. The bind then fails, the
    // answering thread ends at once and the IDN line is not checked, while the rest of the test
    // still runs.
    const bool idn = ::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    std::atomic<bool> done{false};
    // Answers scan requests until `done` is set. The poll gives up after 50 ms so that the flag is
    // seen soon even when no request comes; the flag is atomic because the two threads share it.
    std::thread answer([&] {
        while (idn && !done) {
            pollfd p{server, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            std::uint8_t request[64];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(server, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length);
            // The reply copies bytes 2 and 3 of the request, so anything shorter than four bytes
            // can't be answered.
            if (got < 4)
                continue;
            std::vector<std::uint8_t> reply{0x11, 0x00, request[2], request[3], 40, 0x10, 0x00, 0x00,
                                            7, 0x04, 0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
            // Zeros fill the reply up to offset 24, where the name begins. The name is then padded
            // to 44 bytes in all, four of header and the 40 announced in the reply's fifth byte,
            // which leaves 20 for the name; "Stage left" uses 10.
            reply.resize(4 + 4 + 16, 0);
            for (char ch : std::string("Stage left"))
                reply.push_back(std::uint8_t(ch));
            reply.resize(4 + 40, 0);
            ::sendto(server, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    });
    // With both display variables and the platform choice taken away, starting a window would
    // fail, so a good exit shows that the scan does without one.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    QElapsedTimer took;
    took.start();
    process.start(QStringLiteral(ORVANTA_PROGRAM), {QStringLiteral("--scan-lasers")});
    ASSERT_TRUE(process.waitForFinished(10000));
    // The thread polls and sends on the socket, so it is told to stop and joined before the socket
    // is closed.
    done = true;
    answer.join();
    ::close(server);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // A scan has to listen for its full time even when answers come early, or slower lasers would
    // be missed.
    EXPECT_GE(took.elapsed(), 2000);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The lines are searched for rather than compared as a whole, because real lasers on the
    // network may be listed as well. The last field has the form --laser accepts.
    EXPECT_TRUE(lines.contains(QStringLiteral("etherdream\tEther Dream 00:04:a3:12:34:56\tetherdream:127.0.0.1")))
        << lines.join(u'|').toStdString();
    if (idn)
        EXPECT_TRUE(lines.contains(QStringLiteral("idn\tStage left\t127.0.0.1"))) << lines.join(u'|').toStdString();
    else
        std::printf("the IDN port of the loopback is taken: the scan's IDN line is not checked\n");
    // Two tabs make three fields: kind, name and address. This is checked on every line, those of
    // other lasers included.
    for (const QString& line : lines)
        EXPECT_EQ(line.count(u'\t'), 2) << line.toStdString();
}

// Starts the real program on each refused command line and checks the whole of what a caller sees:
// status 2, the reason and a pointer to --help on the error output, nothing on the standard output
// and no settings file.
TEST(CommandLineTest, RefusedCommandLinesEndWithTheReasonAndWhereToReadMore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The design has to exist, or the lines naming it would be refused for a missing file instead
    // of for their options. It can stay empty, as these lines are refused for other reasons.
    QFile design(dir.filePath(QStringLiteral("figure.orvanta")));
    ASSERT_TRUE(design.open(QIODevice::WriteOnly));
    design.close();
    orvanta::testing::writeFile(dir.filePath(QStringLiteral("bad.json")),
                                R"({"format": "orvanta-projector", "version": 1, "horizon": 2})");
    // `reason` is a part of the error text, not the whole of it, so a case can leave out wording
    // that another one already checks.
    struct Case {
        QStringList arguments;
        const char* reason;
    };
    // The rates 999 and 100001 lie just outside the range 1000 to 100000. Neither stage.json nor
    // none.json is created: the first shows that --projector without --laser is refused before its
    // file is looked for, the second that a missing profile is reported once --laser is there.
    const Case cases[] = {
        {{QStringLiteral("--loud")}, "Unknown option 'loud'"},
        {{QStringLiteral("-q"), QStringLiteral("figure.orvanta")}, "--quiet goes only with --export"},
        {{QStringLiteral("missing.orvanta")}, "missing.orvanta: no such file"},
        {{dir.path()}, "not a file"},
        {{QStringLiteral("figure.orvanta"), QStringLiteral("figure.orvanta")}, "only one design"},
        {{QStringLiteral("--laser"), QStringLiteral("laser.local:0")}, "not a laser's address (HOST[:PORT], idn:HOST[:PORT] or etherdream:HOST[:PORT])"},
        {{QStringLiteral("--laser")}, "Missing value after '--laser'"},
        {{QStringLiteral("--arm")}, "--arm goes only with --laser"},
        {{QStringLiteral("--laser-rate"), QStringLiteral("20000")}, "--laser-rate goes only with --laser"},
        {{QStringLiteral("--projector"), QStringLiteral("stage.json")}, "--projector goes only with --laser"},
        {{QStringLiteral("--laser"), QStringLiteral("h"), QStringLiteral("--laser-rate"), QStringLiteral("999")},
         "--laser-rate 999: the scan rate is 1000 to 100000 points per second"},
        {{QStringLiteral("--laser"), QStringLiteral("h"), QStringLiteral("--laser-rate"), QStringLiteral("100001")},
         "--laser-rate 100001: the scan rate"},
        {{QStringLiteral("--laser"), QStringLiteral("h"), QStringLiteral("--laser-rate"), QStringLiteral("fast")},
         "--laser-rate fast: the scan rate"},
        {{QStringLiteral("--laser"), QStringLiteral("h"), QStringLiteral("--projector"), QStringLiteral("bad.json")},
         "bad.json: the field \"horizon\""},
        {{QStringLiteral("--laser"), QStringLiteral("h"), QStringLiteral("--projector"), QStringLiteral("none.json")},
         "Cannot read none.json"},
        {{QStringLiteral("--export"), QStringLiteral("o.ild"), QStringLiteral("--arm"), QStringLiteral("figure.orvanta")},
         "--arm goes only with --laser"},
        {{QStringLiteral("--laser"), QStringLiteral("etherdream:")}, "not a laser's address (HOST[:PORT], idn:HOST[:PORT] or etherdream:HOST[:PORT])"},
        {{QStringLiteral("--scan-lasers"), QStringLiteral("figure.orvanta")}, "--scan-lasers goes alone"},
        {{QStringLiteral("--scan-lasers"), QStringLiteral("--laser"), QStringLiteral("h")}, "--scan-lasers goes alone"},
        {{QStringLiteral("--osc"), QStringLiteral("9000x")}, "--osc \"9000x\""},
        {{QStringLiteral("--osc"), QStringLiteral("9000"), QStringLiteral("--osc-feedback"), QStringLiteral("9001")},
         "--osc-feedback \"9001\" names no host"},
        {{QStringLiteral("--osc-feedback"), QStringLiteral("127.0.0.1:9001")}, "--osc-feedback goes only with --osc"},
        {{QStringLiteral("--osc"), QStringLiteral("9000"), QStringLiteral("--export"), QStringLiteral("out.ild"),
          QStringLiteral("figure.orvanta")},
         "--osc goes only with the window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Outcome r = run(c.arguments, dir.path());
        // Stopping here matters, since an Outcome that did not end has no status or text to
        // compare.
        ASSERT_TRUE(r.ended) << "a window came up";
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QLatin1StringView(c.reason))) << r.err.toStdString();
        // The reason's one line, then where to read more, as GNU tools tell it: no usage text.
        const QStringList lines = r.err.split(u'\n');
        // Two lines that each end in a newline split into three parts, the last one empty. The
        // count is asserted because the lines are indexed next.
        ASSERT_EQ(lines.size(), 3) << r.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("orvanta: "))) << r.err.toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("Try 'orvanta --help' for more information."));
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(r.out, QString());
        // Nothing started, so nothing was kept either.
        EXPECT_FALSE(QFile::exists(dir.filePath(orvanta::testing::settingsFileName())));
    }
}

// Both options must end the program by themselves with status 0 and write to the standard output.
// The help is checked for one phrase, the version text in full.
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
    // As GNU tools print it: the name and version, then the licence's copyright line and the
    // licence.
    QFile licence(QStringLiteral(ORVANTA_SOURCE_DIR "/LICENSE"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    QString copyright;
    for (const QString& line : QString::fromUtf8(licence.readAll()).split(u'\n'))
        if (copyright.isEmpty() && line.startsWith(QStringLiteral("Copyright ")))
            copyright = line;
    // Without this check, a LICENSE that has no such line would have the comparison expect an
    // empty one.
    ASSERT_FALSE(copyright.isEmpty());
    EXPECT_EQ(version.out, QStringLiteral("orvanta " ORVANTA_VERSION "\n") + copyright
                               + QStringLiteral("\nLicense MIT: <https://opensource.org/licenses/MIT>.\n"
                                                "This is free software: you are free to change and redistribute it.\n"
                                                "There is NO WARRANTY, to the extent permitted by law.\n"));
    EXPECT_EQ(version.err, QString());
}

// A session without a runtime folder (a login over SSH, a cron job): no run of the program warns
// about it, the window's and the picture's included; the folder the program makes in its place is
// the user's own and private.
TEST(CommandLineTest, NoRunWarnsOfAMissingRuntimeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeDesign(dir.filePath(QStringLiteral("figure.orvanta")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The inherited value is removed rather than emptied, as such a session would not have the
    // variable at all. The display variables go too, so nothing here can open on a real screen.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The replacement folder is made under TMPDIR, so pointing that at the test's folder keeps it
    // off the system's own and lets it be examined at the end.
    environment.insert(QStringLiteral("TMPDIR"), dir.path());
    // One run for each way through the program: printing, refusing, exporting, drawing a picture
    // and opening a window. The last is the one run that does not end by itself, and its -platform
    // argument marks it as such below.
    const QStringList runs[] = {{QStringLiteral("--version")},
                                {QStringLiteral("--loud")},
                                {QStringLiteral("--export"), QStringLiteral("out.ild"), QStringLiteral("figure.orvanta")},
                                {QStringLiteral("--preview-png"), QStringLiteral("out.png"), QStringLiteral("figure.orvanta")},
                                {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("figure.orvanta")}};
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(ORVANTA_PROGRAM), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        const bool window = arguments.contains(QStringLiteral("-platform"));
        if (window) {
            // The window is up once it takes termination requests; it then ends as asked.
            QElapsedTimer waited;
            waited.start();
            // terminate() sends SIGTERM, so the handler is waited for first, as in the tests
            // above.
            while (!catchesTermination(process.processId()) && waited.elapsed() < 20000)
                QThread::msleep(10);
            process.terminate();
        }
        ASSERT_TRUE(process.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        // Qt's own warning names the class and the variable; looking for both also catches a
        // message worded differently that mentions just one. Exit codes are left to the other
        // tests.
        EXPECT_FALSE(err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("QStandardPaths"))) << err.toStdString();
    }
    // The word struct is needed here, because stat is the name of a function as well.
    struct stat folder {};
    const passwd* account = ::getpwuid(::getuid());
    // getpwuid gives null for a user id without an account entry, and its name is needed for the
    // path that follows.
    ASSERT_NE(account, nullptr);
    const QByteArray made = QFile::encodeName(dir.path()) + "/runtime-" + account->pw_name;
    // The folder is examined after all five runs, so it must also have kept its owner and mode
    // through the runs that found it already there.
    ASSERT_EQ(::stat(made.constData(), &folder), 0);
    EXPECT_EQ(folder.st_uid, ::getuid());
    // The mask drops the file type and keeps the permission bits: 0700 lets the owner in and
    // nobody else.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}
