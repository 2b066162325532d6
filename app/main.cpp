// Orvanta: designs animated curve figures for laser projectors and saves them as ILDA files.

#include <cstdio>

#include <QApplication>

#include "window/app_icon.h"
#include "window/command_line.h"
#include "window/laser_output.h"
#include "window/main_window.h"
#include "window/platform.h"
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
    const auto commandLine = orvanta::window::readCommandLine(QApplication::arguments());
    if (commandLine.exitStatus) {
        std::FILE* out = *commandLine.exitStatus == 0 ? stdout : stderr;
        std::fputs(commandLine.output.toLocal8Bit().constData(), out);
        return *commandLine.exitStatus;
    }

    orvanta::window::DesktopPlatform desktop;
    orvanta::window::SaveFileOutputs files;
    orvanta::window::MainWindow window(desktop, files);
    window.show();
    // A design named on the command line opens in the window as one opened from its menu does;
    // one that cannot be opened is told with a message over the start-up design.
    if (!commandLine.designPath.isEmpty())
        window.openDesignFile(commandLine.designPath);
    // Output to a laser starts only when asked for, and then with the design on show.
    if (commandLine.laser)
        window.startLaserOutput(*commandLine.laser, orvanta::window::kLaserDefaultPointsPerSecond);
    // A termination request closes the window as its close button does, settings kept, but asks
    // nothing about a modified design.
    orvanta::window::TerminationRequests termination([&window] { window.closeWithoutQuestion(); });
    return app.exec();
}
