// Opens the Orvanta window on the X display it is given, and screenshots it after start-up and
// after each preset, then with the preview's context menu open: take_screenshots <output folder>.
// Writes window-startup.png, window-preset-<n>.png and preview-menu.png, taken from the screen as
// the X server shows them.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QScreen>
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

    // The preview's context menu, opened by the right button as the X server delivers it.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, form.picPreview->mapTo(&form, QPoint(130, 130)));
    auto* menu = form.findChild<QMenu*>(QStringLiteral("previewMenu"));
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    if (!menu || !menu->isVisible()) {
        std::fprintf(stderr, "the preview's context menu did not open\n");
        ok = false;
    } else {
        const QRect area = form.frameGeometry().united(menu->frameGeometry());
        const QString path = out.filePath(QStringLiteral("preview-menu.png"));
        if (!form.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ok = false;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        menu->close();
    }
    form.close();
    return ok ? 0 : 1;
}
