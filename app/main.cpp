// Orvanta: designs animated curve figures for laser projectors and saves them as ILDA files.

#include <QApplication>

#include "window/app_icon.h"
#include "window/platform.h"
#include "window/termination.h"
#include "window/vortel_form.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    QApplication::setWindowIcon(orvanta::window::appIcon());

    orvanta::window::DesktopPlatform platform;
    orvanta::window::VortelForm form(platform);
    form.show();
    // A termination request closes the window as its close button does: settings are kept.
    orvanta::window::TerminationRequests termination([&form] { form.close(); });
    return app.exec();
}
