// The jobs of the command line that need no window: the export of designs as ILDA files, the
// preview picture of one frame and the scan report of a sequence. They read designs as the window opens them and write the same
// bytes as the window's saves.

#include "document/headless_jobs.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include "document/design_file.h"
#include "document/document.h"
#include "document/system_path.h"
#include "engine/design.h"
#include "envelope/envelope_model.h"
#include "envelope/frame_arguments.h"
#include "export/frame_rule.h"
#include "export/atomic_file.h"
#include "export/save_job.h"
#include "export/scan_report.h"

namespace orvanta::document {

namespace {

namespace limits = engine::limits;

constexpr char kStandardOutput[] = "-";
// The signals that end a job cleanly: a Ctrl+C, a kill, the end of an SSH session or of the
// terminal, and the two a script or a time limit sends.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM};

// Standard output was closed when the program started (openClosedStandardStreams).
bool g_standardOutputClosed = false;
// How often the progress line is redrawn.
constexpr int kProgressIntervalMs = 100;

// One line on standard error: "orvanta: FILE: REASON".
void tell(const QString& file, const QString& reason)
{
    std::fprintf(stderr, "orvanta: %s: %s\n", systemPath(file).constData(), reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The design at path with the command line's frame count, or nothing once the reason is told.
std::optional<engine::Design> readDesign(const QString& path, const CommandLine& commandLine, DesignRead* preview = nullptr)
{
    QString problem;
    const std::optional<QByteArray> text = readDesignText(path, problem);
    if (!text) {
        tell(path, QStringLiteral("the design cannot be read: ") + problem);
        return std::nullopt;
    }
    DesignRead read = designFromJson(*text);
    if (!read.design) {
        tell(path, QStringLiteral("the design is not valid: ") + read.problem);
        return std::nullopt;
    }
    if (commandLine.frames)
        read.design->frameCount = *commandLine.frames;
    if (preview)
        *preview = read;
    return read.design;
}

// Standard output as an output file: the bytes go out as they come, as a pipe takes them.
class StandardOutputFile : public sequence::OutputFile {
public:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        while (size > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = std::strerror(n < 0 ? errno : EIO);
                return false;
            }
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }
    bool commit() override { return true; }
    std::string errorString() const override { return m_error; }

private:
    std::string m_error;
};

// Opens the output for path, "-" for standard output (refused when that is a terminal); null once
// the reason is told.
std::unique_ptr<sequence::OutputFile> openOutput(const QString& path)
{
    if (path == QLatin1StringView(kStandardOutput)) {
        if (g_standardOutputClosed) {
            tell(QStringLiteral("standard output"), QStringLiteral("it is closed; the file is written only to an open "
                                                                   "file or pipe"));
            return nullptr;
        }
        if (::isatty(STDOUT_FILENO)) {
            tell(QStringLiteral("standard output"), QStringLiteral("it is a terminal; the file is written only to a "
                                                                   "file or a pipe"));
            return nullptr;
        }
        return std::make_unique<StandardOutputFile>();
    }
    std::string error;
    sequence::AtomicFiles files;
    std::unique_ptr<sequence::OutputFile> output = files.open(systemPath(path).toStdString(), error);
    if (!output)
        tell(path, QStringLiteral("cannot be written: ") + QString::fromStdString(error));
    return output;
}

// Where the signals that end an export and the end of a save wake the waiting thread: a pipe
// that the signal handler writes the signal's number to, and a save's end a zero.
int g_wakeFds[2] = {-1, -1};

extern "C" void onEndSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const auto n = ::write(g_wakeFds[1], &byte, 1);
    errno = saved;
}

bool setUpWakePipe()
{
    if (::pipe2(g_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndSignals)
        sigaction(signal, &action, nullptr);
    // A reader of standard output that goes away makes the writes fail, not the program end.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// The signal that came to end the job, if one did; 0 for none.
int endSignal()
{
    char byte = 0;
    while (::read(g_wakeFds[0], &byte, 1) == 1)
        if (byte != 0)
            return int(byte);
    return 0;
}

// Whether the file at `output` ("-": standard output) is one of the designs, links followed;
// told when it is. A file that is not there yet is none of them.
bool isADesign(const QString& output, const QStringList& designs)
{
    struct stat written {};
    if (output == QLatin1StringView(kStandardOutput) ? ::fstat(STDOUT_FILENO, &written) != 0 || !S_ISREG(written.st_mode)
                                                      : ::stat(systemPath(output).constData(), &written) != 0)
        return false;
    for (const QString& design : designs) {
        struct stat read {};
        if (::stat(systemPath(design).constData(), &read) == 0 && read.st_dev == written.st_dev
            && read.st_ino == written.st_ino) {
            tell(output == QLatin1StringView(kStandardOutput) ? QStringLiteral("standard output") : output,
                 QStringLiteral("it is the design %1 itself; a design is never written over")
                     .arg(QString::fromLocal8Bit(systemPath(design))));
            return true;
        }
    }
    return false;
}

// The progress of one export on a terminal: one line, redrawn in place.
class ProgressLine {
public:
    ProgressLine(bool shown, QString name, int total)
        : m_shown(shown), m_name(std::move(name).toLocal8Bit()), m_total(total)
    {
    }

    void show(int written)
    {
        if (!m_shown)
            return;
        const int percent = m_total > 0 ? int(qint64(written) * 100 / m_total) : 100;
        // \r and erase to the end of the line: the line shrinks as well as it grows.
        std::fprintf(stderr, "\r%s: %3d%% (%d of %d frames)\x1b[K", m_name.constData(), percent, written, m_total);
        std::fflush(stderr);
        m_open = true;
    }

    // Ends the line, so that what comes next starts on a line of its own.
    void end()
    {
        if (m_open)
            std::fputc('\n', stderr);
        m_open = false;
    }

private:
    bool m_shown;
    QByteArray m_name;
    int m_total;
    bool m_open = false;
};

// The outcome of one design's export.
enum class Outcome { Written, Failed, Interrupted };

struct Export {
    Outcome outcome = Outcome::Failed;
    int signal = 0; // the signal that ended it, when interrupted
};

Export exportDesign(const QString& designPath, const QString& outputPath, const CommandLine& commandLine)
{
    const std::optional<engine::Design> design = readDesign(designPath, commandLine);
    if (!design)
        return {};
    std::unique_ptr<sequence::OutputFile> output = openOutput(outputPath);
    if (!output)
        return {};
    const int total = sequence::sequenceLength(*design);
    ProgressLine progress(!commandLine.quiet && ::isatty(STDERR_FILENO), designPath, total);

    std::atomic<std::int32_t> written{0};
    std::mutex mutex;
    std::string error;
    sequence::SaveJob::Callbacks callbacks;
    callbacks.frameWritten = [&written](std::int32_t number, const std::shared_ptr<const engine::Frame>&) {
        written.store(number, std::memory_order_relaxed);
    };
    callbacks.finished = [&](const std::string& reason) {
        {
            const std::lock_guard lock(mutex);
            error = reason;
        }
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(g_wakeFds[1], &byte, 1);
    };
    auto job = std::make_unique<sequence::SaveJob>(
        std::make_shared<const envelope::SampledDesign>(envelope::sampled(*design)), std::move(output),
        commandLine.format, std::move(callbacks), commandLine.jobs > 0 ? commandLine.jobs : sequence::saveThreads());
    job->start();
    progress.show(0);
    for (;;) {
        pollfd wake{g_wakeFds[0], POLLIN, 0};
        const int ready = ::poll(&wake, 1, kProgressIntervalMs);
        char byte = 0;
        if (ready > 0 && ::read(g_wakeFds[0], &byte, 1) == 1) {
            if (byte != 0) {
                // The job goes uncommitted: its temporary file is removed, an older file kept.
                job.reset();
                progress.end();
                return {Outcome::Interrupted, int(byte)};
            }
            break;
        }
        progress.show(written.load(std::memory_order_relaxed));
    }
    job.reset();
    progress.show(written.load(std::memory_order_relaxed));
    progress.end();
    const std::lock_guard lock(mutex);
    if (!error.empty()) {
        tell(outputPath, QStringLiteral("could not be written: ") + QString::fromStdString(error));
        return {};
    }
    return {Outcome::Written};
}

} // namespace

void openClosedStandardStreams()
{
    // In order: open() takes the lowest free descriptor, which is then the closed one.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            g_standardOutputClosed = true;
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

namespace {

// The allocator gives each worker thread an arena of its own, which starts small and grows a page
// at a time, each page a system call that takes the process's address-space lock: workers that
// fill their arenas at once wait on one another, and a short export on many threads spends a
// good part of its time there. The window's saves find the arenas grown by earlier ones; an
// export from the command line starts cold, so each new arena starts large enough for a worker's
// frames in hand (address space only: pages never touched take no memory).
void startArenasLarge()
{
#if defined(__GLIBC__)
    constexpr int kArenaStart = 8 << 20;
    mallopt(M_TOP_PAD, kArenaStart);
#endif
}

} // namespace

int runExport(const CommandLine& commandLine)
{
    startArenasLarge();
    if (!setUpWakePipe()) {
        tell(QStringLiteral("orvanta"), QString::fromLocal8Bit(std::strerror(errno)));
        return kFailureExitStatus;
    }
    if (!commandLine.outputDir.isEmpty() && !QFileInfo(commandLine.outputDir).isDir()) {
        tell(commandLine.outputDir, QStringLiteral("no such folder"));
        return kFailureExitStatus;
    }
    QStringList outputs;
    for (const QString& design : commandLine.designs)
        outputs << (commandLine.outputDir.isEmpty() ? commandLine.outputPath : exportPathFor(commandLine.outputDir, design));
    // Nothing is written when any output would replace a design.
    for (const QString& output : outputs)
        if (isADesign(output, commandLine.designs))
            return kFailureExitStatus;
    int status = 0;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QString& design = commandLine.designs.at(i);
        const QString& output = outputs.at(i);
        const Export result = exportDesign(design, output, commandLine);
        if (result.outcome == Outcome::Interrupted)
            return 128 + result.signal;
        if (result.outcome == Outcome::Failed)
            status = kFailureExitStatus;
    }
    return status;
}

int runScanReport(const CommandLine& commandLine)
{
    const QString& designPath = commandLine.designs.constFirst();
    const std::optional<engine::Design> design = readDesign(designPath, commandLine);
    if (!design)
        return kFailureExitStatus;
    // A reader of standard output that goes away makes the writes fail, not the program end.
    std::signal(SIGPIPE, SIG_IGN);
    StandardOutputFile out;
    const sequence::ScanModel model(commandLine.scanner, commandLine.scanRate);
    const std::string error = sequence::writeScanReport(
        envelope::sampled(*design), model, commandLine.jobs > 0 ? commandLine.jobs : sequence::saveThreads(),
        [&out](std::string_view lines) {
            return out.write(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size());
        });
    if (!error.empty()) {
        if (!out.errorString().empty())
            tell(QStringLiteral("standard output"),
                 QStringLiteral("could not be written: ") + QString::fromStdString(out.errorString()));
        else
            tell(designPath, QStringLiteral("the scan report stopped: ") + QString::fromStdString(error));
        return kFailureExitStatus;
    }
    return 0;
}

std::shared_ptr<const sequence::ScanModel> laserViewModel(const CommandLine& commandLine)
{
    if (!commandLine.laserView)
        return nullptr;
    return std::make_shared<const sequence::ScanModel>(commandLine.scanner, commandLine.scanRate);
}

std::optional<std::shared_ptr<const engine::Frame>> previewFrame(const CommandLine& commandLine)
{
    const QString& designPath = commandLine.designs.constFirst();
    if (isADesign(commandLine.outputPath, commandLine.designs))
        return std::nullopt;
    DesignRead preview;
    const std::optional<engine::Design> design = readDesign(designPath, commandLine, &preview);
    if (!design)
        return std::nullopt;
    const envelope::SampledDesign sampled = envelope::sampled(*design);
    std::shared_ptr<const engine::Frame> frame;
    try {
        if (commandLine.frame) {
            const int length = sequence::sequenceLength(*design);
            if (*commandLine.frame > length) {
                tell(designPath, QStringLiteral("--frame %1 is beyond the sequence's %2 frames")
                                     .arg(*commandLine.frame).arg(length));
                return std::nullopt;
            }
            frame = sequence::frameAt(sampled, *commandLine.frame);
        } else {
            // The frame the window shows when it opens the design: the one at the column the file
            // keeps, or the redraw it keeps.
            const envelope::FrameArguments shown = openingFrameArguments(sampled, preview);
            frame = engine::frameOf(*design, shown.amplitude, shown.complexity);
        }
    } catch (const std::exception& e) {
        tell(designPath, QStringLiteral("the frame cannot be drawn: ") + QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
    if (!frame) {
        tell(designPath, QStringLiteral("the frame has no points"));
        return std::nullopt;
    }
    return frame;
}

int writePreviewPicture(const CommandLine& commandLine, const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        tell(commandLine.outputPath, QStringLiteral("could not be written: it could not be made into a PNG image"));
        return kFailureExitStatus;
    }
    if (!setUpWakePipe()) {
        tell(QStringLiteral("orvanta"), QString::fromLocal8Bit(std::strerror(errno)));
        return kFailureExitStatus;
    }
    std::unique_ptr<sequence::OutputFile> output = openOutput(commandLine.outputPath);
    if (!output)
        return kFailureExitStatus;
    const bool written = output->write(reinterpret_cast<const std::uint8_t*>(png.constData()), std::size_t(png.size()));
    // Ended meanwhile: the output goes uncommitted, and leaves no file.
    if (const int signal = endSignal()) {
        output.reset();
        return 128 + signal;
    }
    if (!written || !output->commit()) {
        tell(commandLine.outputPath, QStringLiteral("could not be written: ") + QString::fromStdString(output->errorString()));
        return kFailureExitStatus;
    }
    return 0;
}

} // namespace orvanta::document
