// Opens the Orvanta window on the X display it is given, and screenshots it after start-up and
// after each preset, then with the preview's context menu open: take_screenshots <output folder>.
// Writes window-startup.png, window-preset-<n>.png and preview-menu.png, taken from the screen as
// the X server shows them, and texts.tsv: for every caption, and for every value at its widest,
// the room it needs in the window's fonts and the room its control gives it. Then the window
// under other themes: window-theme-fusion.png, window-theme-fusion-dark.png and, where the
// Adwaita styles are installed, window-theme-adwaita-dark.png.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QStyleOption>
#include <QTextStream>
#include <QWindow>
#include <cstdio>

#include "engine/pattern_state.h"
#include "envelope/envelope_panels.h"
#include "window/app_icon.h"
#include "window/parameters.h"
#include "window/platform.h"
#include "window/vortel_form.h"

namespace {

using orvanta::window::VortelForm;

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

void labelTexts(std::vector<TextRoom>& out, const QString& name, const QLabel& label, QStringList texts = {})
{
    texts.prepend(label.text());
    for (const QString& text : texts)
        if (!text.isEmpty())
            out.push_back({name, text, textSize(label, text), label.contentsRect().size()});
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

void comboTexts(std::vector<TextRoom>& out, const QString& name, const QComboBox& combo, QStringList texts = {})
{
    for (int i = 0; i < combo.count(); ++i)
        texts.append(combo.itemText(i));
    lineEditTexts(out, name, *combo.lineEdit(), texts);
}

// A button's text is centred on it and stays readable up to the button's bevel.
void buttonTexts(std::vector<TextRoom>& out, const QString& name, const QAbstractButton& button, QStringList texts = {})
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
        out.push_back({name, text, textSize(button, text), room.size()});
}

// Every caption of the window, and every value at the widest text it can show.
std::vector<TextRoom> textRooms(const VortelForm& form)
{
    namespace engine = orvanta::engine;
    std::vector<TextRoom> out;
    QString widestFactor;
    for (int value = -200; value <= 500; ++value) {
        const QString text = orvanta::window::factorText(value / 50.0);
        if (form.fontMetrics().horizontalAdvance(text) > form.fontMetrics().horizontalAdvance(widestFactor))
            widestFactor = text;
    }
    QString widestReadout;
    for (int x = 0; x < 495; ++x)
        for (int y = 0; y < 103; ++y) {
            const QString text = QString::fromStdString(orvanta::envelope::readoutText(float(x), float(y)));
            if (form.fontMetrics().horizontalAdvance(text) > form.fontMetrics().horizontalAdvance(widestReadout))
                widestReadout = text;
        }
    const QString mostBreakpoints = QString::number(engine::kMaxColumn + 1);
    const QString mostFrames = QStringLiteral("32000");
    const QString mostPoints = QString::number(engine::kMaxPoint);

    labelTexts(out, QStringLiteral("Label1"), *form.Label1);
    labelTexts(out, QStringLiteral("Label2"), *form.Label2);
    labelTexts(out, QStringLiteral("Label3"), *form.Label3, {mostBreakpoints});
    labelTexts(out, QStringLiteral("Label4"), *form.Label4, {mostBreakpoints});
    labelTexts(out, QStringLiteral("Label5(0)"), *form.Label5[0]);
    labelTexts(out, QStringLiteral("Label5(1)"), *form.Label5[1]);
    labelTexts(out, QStringLiteral("Label6"), *form.Label6);
    labelTexts(out, QStringLiteral("Label7"), *form.Label7);
    labelTexts(out, QStringLiteral("Label8"), *form.Label8);
    labelTexts(out, QStringLiteral("Label9"), *form.Label9, {mostPoints});
    labelTexts(out, QStringLiteral("Label10"), *form.Label10, {mostFrames});
    labelTexts(out, QStringLiteral("Label11"), *form.Label11);
    labelTexts(out, QStringLiteral("Label12"), *form.Label12);
    labelTexts(out, QStringLiteral("Label13"), *form.Label13, {widestReadout});
    labelTexts(out, QStringLiteral("Label14"), *form.Label14, {widestReadout});
    labelTexts(out, QStringLiteral("Label15"), *form.Label15);
    labelTexts(out, QStringLiteral("Label16"), *form.Label16);
    labelTexts(out, QStringLiteral("Label17"), *form.Label17, {widestFactor});
    labelTexts(out, QStringLiteral("Label18"), *form.Label18, {widestFactor});
    labelTexts(out, QStringLiteral("Label19"), *form.Label19);
    buttonTexts(out, QStringLiteral("cmdPreview"), *form.cmdPreview, {QStringLiteral("Stop")});
    buttonTexts(out, QStringLiteral("cmdSave"), *form.cmdSave);
    buttonTexts(out, QStringLiteral("Command1(0)"), *form.Command1[0]);
    buttonTexts(out, QStringLiteral("Command1(1)"), *form.Command1[1]);
    buttonTexts(out, QStringLiteral("Check1"), *form.Check1);
    comboTexts(out, QStringLiteral("Combo1"), *form.Combo1);
    comboTexts(out, QStringLiteral("Combo2"), *form.Combo2);
    comboTexts(out, QStringLiteral("Combo3"), *form.Combo3, {QStringLiteral("Select preset")});
    lineEditTexts(out, QStringLiteral("Text1"), *form.Text1, {form.Text1->text(), mostFrames});

    // The group box's title sits on its frame, from the left.
    QStyleOptionGroupBox option;
    option.initFrom(form.Frame1);
    option.text = form.Frame1->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = form.Frame1->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, form.Frame1);
    out.push_back({QStringLiteral("Frame1"), form.Frame1->title(),
                   QSize(title.left() + textSize(*form.Frame1, form.Frame1->title()).width(), 0),
                   QSize(form.Frame1->width(), 0)});
    return out;
}

bool writeTextRooms(const VortelForm& form, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    QTextStream stream(&file);
    stream << "# control\ttext\tneeded width\tneeded height\troom width\troom height\n";
    for (const TextRoom& t : textRooms(form))
        stream << t.control << '\t' << t.text << '\t' << t.needed.width() << '\t' << t.needed.height() << '\t'
               << t.room.width() << '\t' << t.room.height() << '\n';
    stream.flush();
    std::printf("%s (window font %s)\n", qPrintable(path), qPrintable(QFontInfo(form.font()).family()));
    return stream.status() == QTextStream::Ok && file.flush();
}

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
    ok = writeTextRooms(form, out.filePath(QStringLiteral("texts.tsv"))) && ok;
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
