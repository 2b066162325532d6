// Opens the Orvanta window on the X display it is given, and screenshots it after start-up and
// after each preset: take_screenshots <output folder>. Writes window-startup.png and
// window-preset-<n>.png, taken from the screen as the X server shows them, then the window under
// other themes: window-theme-fusion.png, window-theme-fusion-dark.png and, where the Adwaita
// styles are installed, window-theme-adwaita-dark.png.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>

#include "window/app_icon.h"
#include "window/platform.h"
#include "window/vortel_form.h"

namespace {

bool shoot(orvanta::window::VortelForm& form, const QString& path)
{
    // Let the surfaces repaint (they do so at most every 16 ms) and the server catch up.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    QScreen* screen = form.windowHandle() ? form.windowHandle()->screen() : QGuiApplication::primaryScreen();
    const QPixmap shot = screen->grabWindow(form.winId());
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A dark palette as desktop themes give it: light text on dark windows and fields.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    QApplication::setWindowIcon(orvanta::window::appIcon());
    if (argc < 2) {
        std::fprintf(stderr, "usage: take_screenshots <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QTemporaryDir settings; // start as on a first run, without saved settings
    orvanta::window::DesktopPlatform platform;
    orvanta::window::VortelForm form(platform, settings.filePath(QStringLiteral("vortel.dat")));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    bool ok = shoot(form, out.filePath(QStringLiteral("window-startup.png")));
    for (int preset = 0; preset < form.Combo3->count(); ++preset) {
        form.Combo3->setCurrentIndex(preset);
        emit form.Combo3->activated(preset);
        ok = shoot(form, out.filePath(QStringLiteral("window-preset-%1.png").arg(preset))) && ok;
    }
    form.close();

    struct Theme {
        const char* name;
        const char* style;
        bool dark;
    };
    const Theme themes[] = {{"fusion", "Fusion", false}, {"fusion-dark", "Fusion", true},
                            {"adwaita-dark", "Adwaita-Dark", false}};
    for (const Theme& theme : themes) {
        if (!QStyleFactory::keys().contains(QLatin1String(theme.style), Qt::CaseInsensitive))
            continue;
        QApplication::setStyle(QStyleFactory::create(QLatin1String(theme.style)));
        QApplication::setPalette(theme.dark ? darkPalette() : QApplication::style()->standardPalette());
        orvanta::window::VortelForm themed(platform, settings.filePath(QStringLiteral("vortel.dat")));
        themed.show();
        if (!QTest::qWaitForWindowExposed(&themed))
            return 1;
        ok = shoot(themed, out.filePath(QStringLiteral("window-theme-%1.png").arg(QLatin1String(theme.name)))) && ok;
        themed.close();
    }
    return ok ? 0 : 1;
}
