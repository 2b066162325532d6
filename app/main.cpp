// Orvanta: designs animated curve figures for laser projectors and saves them as ILDA files.

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/command_line.h"
#include "document/headless_jobs.h"
#include "document/laser_output.h"
#include "document/laser_scan.h"
#include "document/system_path.h"
#include "document/termination.h"
#include "window/app_icon.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "window/start_up.h"
#include "window/laser_view_drawing.h"
#include "window/translations.h"

namespace {

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("orvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
}

// The display's code asks for the user's runtime folder (XDG_RUNTIME_DIR). Where the session names
// none (a login over SSH, a cron job, a build machine), Qt makes one of its own, TMP/runtime-USER,
// and warns about it on standard error, which a command-line run must not print. The program makes
// that same folder first and names it, for itself only; a folder there that is not the user's own
// and private is left to Qt, which then warns about what is wrong with it.
void provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t user = ::getuid();
    const passwd* account = ::getpwuid(user);
    const QByteArray name = account != nullptr ? QByteArray(account->pw_name) : QByteArray::number(user);
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + name;
    ::mkdir(folder.constData(), 0700);
    struct stat made {};
    if (::lstat(folder.constData(), &made) == 0 && S_ISDIR(made.st_mode) && made.st_uid == user
        && (made.st_mode & 0777) == 0700)
        qputenv("XDG_RUNTIME_DIR", folder);
}

// Reads the command line and does what needs no window, before anything touches a display: the
// program's end with its exit status, or the command line and (for a preview picture) the frame.
std::optional<int> runWithoutWindow(int argc, char* argv[], std::optional<orvanta::document::CommandLine>& commandLine,
                                    std::optional<std::shared_ptr<const orvanta::engine::Frame>>& previewFrame)
{
    using orvanta::document::Task;
    QCoreApplication core(argc, argv);
    setNames();
    // File names as the bytes they came as, whatever the locale makes of them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << orvanta::document::pathFromSystem(QByteArray(argv[i]));
    commandLine = orvanta::document::readCommandLine(arguments);
    if (commandLine->exitStatus) {
        std::FILE* out = *commandLine->exitStatus == 0 ? stdout : stderr;
        std::fputs(commandLine->output.toLocal8Bit().constData(), out);
        return *commandLine->exitStatus;
    }
    if (commandLine->task == Task::Export)
        return orvanta::document::runExport(*commandLine);
    if (commandLine->task == Task::ScanLasers)
        return orvanta::document::runLaserScan();
    if (commandLine->task == Task::ScanReport)
        return orvanta::document::runScanReport(*commandLine);
    if (commandLine->task == Task::PreviewPicture) {
        previewFrame = orvanta::document::previewFrame(*commandLine);
        if (!previewFrame)
            return orvanta::document::kFailureExitStatus;
    }
    return std::nullopt;
}

// The window, on the design the command line names, until the program ends.
int runWindow(const orvanta::document::CommandLine& commandLine)
{
    // The icon is drawn while the window is made.
    orvanta::window::startDrawingAppIcon();
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    orvanta::window::installTranslations();

    orvanta::window::DesktopPlatform desktop;
    orvanta::window::SaveFileOutputs files;
    orvanta::window::MainWindow window(desktop, files);
    QApplication::setWindowIcon(orvanta::window::appIcon());
    // A termination request (the session ending, Ctrl+C, the terminal gone) ends the program at
    // once, whatever is open: the window closes without questions and keeps its settings.
    bool terminated = false;
    orvanta::document::TerminationRequests termination([&window, &terminated] {
        terminated = true;
        window.terminate();
        QApplication::exit(0);
    });
    // The remote control listens where the command line says, in place of the kept choice; the
    // program ends when it cannot.
    if (!commandLine.osc.isEmpty()) {
        if (const QString problem = window.startRemoteControl(commandLine.osc, commandLine.oscFeedback);
            !problem.isEmpty()) {
            std::fputs(QStringLiteral("orvanta: %1\n").arg(problem).toLocal8Bit().constData(), stderr);
            window.terminate();
            return orvanta::document::kUsageExitStatus;
        }
    }
    window.show();
    // The design of a window that ended without closing is offered back first. A design named on
    // the command line then opens in the window as one opened from its menu does (asking about a
    // recovered design first); one that cannot be opened is told with a message.
    const bool recovered = window.offerRecovery();
    if (!commandLine.designPath.isEmpty() && !terminated) {
        if (recovered)
            window.openDesignAsked(commandLine.designPath);
        else
            window.openDesignFile(commandLine.designPath);
    }
    // Ended while the message about that design was open: the event loop is not entered at all.
    if (terminated)
        return 0;
    // Output to a laser starts only when asked for, and then with the design on show, through the
    // profile given; it is lit only when --arm asks for it.
    if (commandLine.laser) {
        if (commandLine.projector)
            window.useProjectorProfile(*commandLine.projector);
        window.startLaserOutput(*commandLine.laser, commandLine.laserRate);
        if (commandLine.arm)
            window.armLaserOutput();
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // Before anything opens a file: a closed standard stream would take its place.
    orvanta::document::openClosedStandardStreams();
    std::optional<orvanta::document::CommandLine> commandLine;
    std::optional<std::shared_ptr<const orvanta::engine::Frame>> previewFrame;
    if (const std::optional<int> status = runWithoutWindow(argc, argv, commandLine, previewFrame))
        return *status;
    if (previewFrame) {
        // The preview is drawn as in the window, on a surface no display shows.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        provideRuntimeFolder();
        QApplication app(argc, argv);
        setNames();
        return orvanta::document::writePreviewPicture(
            *commandLine, orvanta::window::previewPicture(std::move(*previewFrame),
                                                          orvanta::document::laserViewModel(*commandLine)));
    }
    provideRuntimeFolder();
    // Read while the toolkit starts and the window is made.
    const orvanta::window::FontConfigurationAhead fonts;
    QApplication app(argc, argv);
    setNames();
    return runWindow(*commandLine);
}
