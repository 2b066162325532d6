// Opens the Orvanta window on the X display it is given, and screenshots it after start-up and
// after each preset, then with the preview's context menu open, with each menu of the menu bar
// open, and the question a close asks about the modified design: take_screenshots <output folder>.
// Writes window-startup.png, window-preset-<n>.png, preview-menu.png, menu-<name>.png and
// unsaved-question.png, recovery-question.png, changed-file-question.png and laser-dialog.png, taken from the screen as the X server shows them, and texts.tsv: for every caption, and for every value at its widest,
// the room it needs in the window's fonts and the room its control gives it. Then the window
// under other themes: window-theme-fusion.png, window-theme-fusion-dark.png and, where the
// Adwaita styles are installed, window-theme-adwaita-dark.png.

#include <functional>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QStyleOption>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "engine/limits.h"
#include "engine/settings_file.h"
#include "envelope/envelope_panels.h"
#include "document/laser_output.h"
#include "window/laser_dialog.h"
#include "window/app_icon.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "window/translations.h"

namespace {

namespace limits = orvanta::engine::limits;
using orvanta::window::MainWindow;

// A part of the window by its object name; the program ends when the window has none of that name.
template <class T>
T& part(const QWidget& window, const char* name)
{
    T* widget = window.findChild<T*>(QLatin1StringView(name));
    if (!widget) {
        std::fprintf(stderr, "the window has no %s named \"%s\"\n", T::staticMetaObject.className(), name);
        std::exit(1);
    }
    return *widget;
}

// One text in its control: the size the text takes and the size the control leaves for it.
struct TextRoom {
    QString control;
    QString text;
    QSize needed;
    QSize room;
};

QSize textSize(const QWidget& widget, const QString& text)
{
    return widget.fontMetrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, text);
}

void labelTexts(std::vector<TextRoom>& out, const QLabel& label, QStringList texts = {})
{
    texts.prepend(label.text());
    for (const QString& text : texts)
        if (!text.isEmpty())
            out.push_back({label.objectName(), text, textSize(label, text), label.contentsRect().size()});
}

// A line edit scrolls a text that does not fit: the text's room is its contents less the margins
// the line edit keeps on both sides, and the text needs one pixel more for the cursor.
void lineEditTexts(std::vector<TextRoom>& out, const QString& name, const QLineEdit& edit, const QStringList& texts)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QMargins margins = edit.textMargins();
    constexpr int kSideMargin = 2;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                               .marginsRemoved(margins)
                               .adjusted(kSideMargin, 0, -kSideMargin, 0);
    for (const QString& text : texts)
        out.push_back({name, text, textSize(edit, text) + QSize(1, 0), contents.size()});
}

void comboTexts(std::vector<TextRoom>& out, const QComboBox& combo, QStringList texts = {})
{
    for (int i = 0; i < combo.count(); ++i)
        texts.append(combo.itemText(i));
    lineEditTexts(out, combo.objectName(), *combo.lineEdit(), texts);
}

// A button's text is centred on it and stays readable up to the button's bevel.
void buttonTexts(std::vector<TextRoom>& out, const QAbstractButton& button, QStringList texts = {})
{
    texts.prepend(button.text());
    const auto* box = qobject_cast<const QCheckBox*>(&button);
    QRect room = button.rect().adjusted(2, 2, -2, -2);
    if (box) {
        QStyleOptionButton option;
        option.initFrom(box);
        room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    for (const QString& text : texts)
        out.push_back({button.objectName(), text, textSize(button, text), room.size()});
}

// The widest text a factor label shows, as a window of its own shows it for every value of its
// scroll bar.
QString widestFactorText(MainWindow& probe)
{
    auto& bar = part<QScrollBar>(probe, "factor1ScrollBar");
    const auto& label = part<QLabel>(probe, "factor1Value");
    QString widest;
    for (int value = bar.minimum(); value <= bar.maximum(); ++value) {
        bar.setValue(value);
        if (label.fontMetrics().horizontalAdvance(label.text()) > label.fontMetrics().horizontalAdvance(widest))
            widest = label.text();
    }
    return widest;
}

// Every caption of the window, and every value at the widest text it can show.
std::vector<TextRoom> textRooms(const MainWindow& window, const QString& widestFactor)
{
    std::vector<TextRoom> out;
    QString widestReadout;
    for (int x = 0; x < limits::kPanelWidth; ++x)
        for (int y = 0; y < limits::kPanelHeight; ++y) {
            const QString text = QString::fromStdString(orvanta::envelope::readoutText(float(x), float(y)));
            if (window.fontMetrics().horizontalAdvance(text) > window.fontMetrics().horizontalAdvance(widestReadout))
                widestReadout = text;
        }
    const QString mostBreakpoints = QString::number(limits::kMaxColumn + 1);
    const QString mostFrames = QString::number(limits::kMaxFrames);
    const QString mostPoints = QString::number(limits::kMaxPoint);
    const auto label = [&](const char* name, QStringList texts = {}) {
        labelTexts(out, part<QLabel>(window, name), std::move(texts));
    };
    const auto button = [&](const char* name, QStringList texts = {}) {
        buttonTexts(out, part<QAbstractButton>(window, name), std::move(texts));
    };
    const auto combo = [&](const char* name, QStringList texts = {}) {
        comboTexts(out, part<QComboBox>(window, name), std::move(texts));
    };

    label("amplitudeCaption");
    label("complexityCaption");
    label("amplitudeCount", {mostBreakpoints});
    label("complexityCount", {mostBreakpoints});
    label("amplitudeCountCaption");
    label("complexityCountCaption");
    label("frameCaption");
    label("frameCountCaption");
    label("pointsCaption");
    label("pointCount", {mostPoints});
    label("frameNumber", {mostFrames});
    label("pointStepCaption");
    label("algorithmCaption");
    label("amplitudeReadout", {widestReadout});
    label("complexityReadout", {widestReadout});
    label("colorCaption");
    label("factorsCaption");
    label("factor1Value", {widestFactor});
    label("factor2Value", {widestFactor});
    label("aboutLabel");
    // The menu bar's corner, in each state of the laser output.
    label("laserReadout",
          {orvanta::window::laserStateText(orvanta::document::LaserState::Off),
           orvanta::window::laserStateText(orvanta::document::LaserState::On),
           orvanta::window::laserStateText(orvanta::document::LaserState::Armed)});
    // Texts the controls show at other times, in the window's language.
    const char* controls = "orvanta::window::ParameterControls";
    button("previewButton", {QCoreApplication::translate(controls, "Stop")});
    button("saveButton");
    button("moreFramesButton");
    button("fewerFramesButton");
    button("showPointsBox");
    combo("algorithmList");
    combo("colorList");
    combo("presetList", {QCoreApplication::translate(controls, "Select preset")});
    const auto& frames = part<QLineEdit>(window, "frameCountField");
    lineEditTexts(out, frames.objectName(), frames, {frames.text(), mostFrames});

    // The group box's title sits on its frame, from the left.
    const auto& info = part<QGroupBox>(window, "infoBox");
    QStyleOptionGroupBox option;
    option.initFrom(&info);
    option.text = info.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = info.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &info);
    out.push_back({info.objectName(), info.title(), QSize(title.left() + textSize(info, info.title()).width(), 0),
                   QSize(info.width(), 0)});
    return out;
}

bool writeTextRooms(const MainWindow& window, const QString& widestFactor, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    QTextStream stream(&file);
    stream << "# control\ttext\tneeded width\tneeded height\troom width\troom height\n";
    for (const TextRoom& t : textRooms(window, widestFactor))
        stream << t.control << '\t' << t.text << '\t' << t.needed.width() << '\t' << t.needed.height() << '\t'
               << t.room.width() << '\t' << t.room.height() << '\n';
    stream.flush();
    std::printf("%s (window font %s)\n", qPrintable(path), qPrintable(QFontInfo(window.font()).family()));
    return stream.status() == QTextStream::Ok && file.flush();
}

// Lets the surfaces repaint (they do so at most every 16 ms) and the server catch up.
void settle()
{
    QTest::qWait(200);
}

bool shoot(MainWindow& window, const QString& path)
{
    settle();
    QScreen* screen = window.windowHandle() ? window.windowHandle()->screen() : QGuiApplication::primaryScreen();
    const QPixmap shot = screen->grabWindow(window.winId());
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Screenshots the screen area that the window and a popup or box over it cover.
bool shootArea(const MainWindow& window, const QWidget& over, const QString& path)
{
    const QRect area = window.frameGeometry().united(over.frameGeometry());
    if (!window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path)) {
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
    // A first run's own configuration: no recent designs of the user's in the menu.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Nor the user's recovery copies, nor any of its own left for the user.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    QApplication::setWindowIcon(orvanta::window::appIcon());
    orvanta::window::installTranslations(); // the language the environment names
    if (argc < 2) {
        std::fprintf(stderr, "usage: take_screenshots <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QTemporaryDir settings; // start as on a first run, without saved settings
    const QString settingsPath = settings.filePath(QString::fromLatin1(orvanta::engine::kSettingsFileName));
    orvanta::window::DesktopPlatform desktop;
    orvanta::window::SaveFileOutputs files;
    QString widestFactor;
    {
        MainWindow probe(desktop, files, settingsPath);
        widestFactor = widestFactorText(probe);
    }
    QFile::remove(settingsPath);

    MainWindow window(desktop, files, settingsPath);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    bool ok = shoot(window, out.filePath(QStringLiteral("window-startup.png")));
    ok = writeTextRooms(window, widestFactor, out.filePath(QStringLiteral("texts.tsv"))) && ok;
    auto& presets = part<QComboBox>(window, "presetList");
    for (int preset = 0; preset < presets.count(); ++preset) {
        presets.setCurrentIndex(preset);
        emit presets.activated(preset);
        ok = shoot(window, out.filePath(QStringLiteral("window-preset-%1.png").arg(preset))) && ok;
    }

    // The preview's context menu, opened by the right button as the X server delivers it.
    const auto& preview = part<QWidget>(window, "preview");
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, preview.mapTo(&window, QPoint(130, 130)));
    auto* menu = window.findChild<QMenu*>(QStringLiteral("previewMenu"));
    settle();
    if (!menu || !menu->isVisible()) {
        std::fprintf(stderr, "the preview's context menu did not open\n");
        ok = false;
    } else {
        const QRect area = window.frameGeometry().united(menu->frameGeometry());
        const QString path = out.filePath(QStringLiteral("preview-menu.png"));
        if (!window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ok = false;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        menu->close();
    }

    // Each menu of the menu bar, opened by a click on its title.
    for (QAction* title : window.menuBar()->actions()) {
        QMenu* barMenu = title->menu();
        QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, window.menuBar()->actionGeometry(title).center());
        settle();
        if (!barMenu->isVisible()) {
            std::fprintf(stderr, "the menu %s did not open\n", qPrintable(barMenu->objectName()));
            ok = false;
            continue;
        }
        ok = shootArea(window, *barMenu, out.filePath(QStringLiteral("menu-%1.png").arg(barMenu->objectName()))) && ok;
        barMenu->close();
        settle();
    }

    // The Laser output dialog, opened from the Playback menu, once its scan is over.
    window.findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
    QTest::qWait(1600);
    if (auto* laser = window.findChild<QDialog*>(QStringLiteral("laserDialog")); laser && laser->isVisible()) {
        ok = shootArea(window, *laser, out.filePath(QStringLiteral("laser-dialog.png"))) && ok;
        laser->hide();
        settle();
    } else {
        std::fprintf(stderr, "the laser output dialog did not open\n");
        ok = false;
    }

    // The question of a start after a crash, and the one before Save writes over a file changed
    // elsewhere, each closed unanswered.
    for (const auto& [name, ask] : {std::pair<const char*, std::function<void()>>{"recovery-question.png",
                                                                                   [&] { desktop.askRecovery("fig1.orvanta"); }},
                                    {"changed-file-question.png", [&] { desktop.askChangedFile("fig1.orvanta"); }}}) {
        bool shown = false;
        QTimer::singleShot(500, &window, [&, name = name] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = true;
            ok = shootArea(window, *box, out.filePath(QLatin1StringView(name))) && ok;
            box->reject();
        });
        ask();
        if (!shown) {
            std::fprintf(stderr, "%s: the question did not show\n", name);
            ok = false;
        }
    }

    // The presets modified the design: the close asks about it, and the answer drops the changes.
    bool asked = false;
    QTimer::singleShot(500, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = true;
        ok = shootArea(window, *box, out.filePath(QStringLiteral("unsaved-question.png"))) && ok;
        box->button(QMessageBox::Discard)->click();
    });
    window.close();
    if (!asked || window.isVisible()) {
        std::fprintf(stderr, "the close did not ask about the modified design\n");
        window.closeWithoutQuestion();
        ok = false;
    }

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
        MainWindow themed(desktop, files, settingsPath);
        themed.show();
        if (!QTest::qWaitForWindowExposed(&themed))
            return 1;
        ok = shoot(themed, out.filePath(QStringLiteral("window-theme-%1.png").arg(QLatin1String(theme.name)))) && ok;
        themed.close();
    }
    return ok ? 0 : 1;
}
