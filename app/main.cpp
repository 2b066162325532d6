// Orvanta: designs animated curve figures for laser projectors and saves them as ILDA files.

#include <cstdio>

#include <QApplication>

#include "window/app_icon.h"
#include "window/command_line.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "window/system_path.h"
#include "window/termination.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    QApplication::setWindowIcon(orvanta::window::appIcon());

    // A command line the program does not take ends it before any window appears.
    // The arguments left once the toolkit has taken its own, names as the bytes they came as.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << orvanta::window::pathFromSystem(QByteArray(argv[i]));
    const auto commandLine = orvanta::window::readCommandLine(arguments);
    if (commandLine.exitStatus) {
        std::FILE* out = *commandLine.exitStatus == 0 ? stdout : stderr;
        std::fputs(commandLine.output.toLocal8Bit().constData(), out);
        return *commandLine.exitStatus;
    }

    orvanta::window::DesktopPlatform desktop;
    orvanta::window::SaveFileOutputs files;
    orvanta::window::MainWindow window(desktop, files);
    // A termination request (the session ending, Ctrl+C, the terminal gone) ends the program at
    // once, whatever is open: the window closes without questions and keeps its settings.
    bool terminated = false;
    orvanta::window::TerminationRequests termination([&window, &terminated] {
        terminated = true;
        window.terminate();
        QApplication::exit(0);
    });
    window.show();
    // A design named on the command line opens in the window as one opened from its menu does;
    // one that cannot be opened is told with a message over the start-up design.
    if (!commandLine.designPath.isEmpty())
        window.openDesignFile(commandLine.designPath);
    // Ended while the message about that design was open: the event loop is not entered at all.
    if (terminated)
        return 0;
    return app.exec();
}
