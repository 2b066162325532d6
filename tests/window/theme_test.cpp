// The window under desktop themes: the drawing surfaces keep their colours, and no caption or
// value is clipped.

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/window/fake_platform.h"
#include "window/surface_widget.h"

using orvanta::testing::FakeDesktop;
using orvanta::testing::part;
using orvanta::window::MainWindow;

namespace {

// One parameter set of the suite. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct Theme {
    const char* name;
    const char* style; // nullptr: the platform's default style
    // Selects darkPalette(); with false the style's own standard palette is used, which is how the
    // Adwaita-Dark case gets its colours.
    bool dark;
};

// A dark palette as a desktop theme gives it: light text on dark windows and fields.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
    // setColor without a colour group sets the active, inactive and disabled colours together, so
    // the palette is dark in all three states. Roles not named here keep their defaults.
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        p.setColor(role, window);
    p.setColor(QPalette::Base, base);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, text);
    return p;
}

class ThemeTest : public ::testing::TestWithParam<Theme> {
protected:
    void SetUp() override
    {
        const Theme& t = GetParam();
        // Style and palette belong to the whole application. They are saved before anything can
        // skip the test, because TearDown runs after a skip too and restores from these members.
        m_style = QApplication::style()->name();
        m_palette = QApplication::palette();
        if (t.style) {
            if (!QStyleFactory::keys().contains(QLatin1String(t.style), Qt::CaseInsensitive))
                GTEST_SKIP() << t.style << " is not installed";
            QApplication::setStyle(QStyleFactory::create(QLatin1String(t.style)));
        }
        // Comes after setStyle, since standardPalette() has to be asked of the new style and not
        // of the one before it.
        QApplication::setPalette(t.dark ? darkPalette() : QApplication::style()->standardPalette());
        // The window is built only when style and palette are in place, so its layout is made
        // under the theme being tested. The settings file lies in a temporary directory of this
        // test, so no run sees another's settings.
        m_form = std::make_unique<MainWindow>(m_desktop, m_files, m_dir.filePath(orvanta::testing::settingsFileName()));
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void TearDown() override
    {
        // The window goes first, so it does not live through the change of style. After a skipped
        // SetUp the pointer is null and reset() does nothing.
        m_form.reset();
        // The style is created again from its name because QApplication owns its style and deletes
        // it when another is set; a saved pointer would dangle.
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
    }

    QTemporaryDir m_dir;
    FakeDesktop m_desktop;
    orvanta::window::SaveFileOutputs m_files;
    // Declared after the directory, desktop and outputs it is built from, so it is destroyed
    // before them.
    std::unique_ptr<MainWindow> m_form;
    QString m_style;
    QPalette m_palette;
};

// The width a line edit draws its text in.
int textRoom(const QLineEdit* edit)
{
    // Fills in by hand the option a line edit would hand to its style, as QLineEdit's own
    // initStyleOption is protected. The style then answers with the contents rectangle, which
    // differs from theme to theme.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                        .marginsRemoved(edit->textMargins());
    // The text keeps two pixels on each side, and what lies past the field's own edges is cut off.
    return r.adjusted(2, 0, -2, 0).intersected(edit->rect()).width();
}

TEST_P(ThemeTest, SurfacesKeepTheirColours)
{
    auto& f = *m_form;
    // grab() renders the window with its children into a pixmap. The offsets below count image
    // pixels as window pixels, which holds at a device pixel ratio of 1.
    const QImage shot = f.grab().toImage();
    // A surface's client area in window coordinates.
    auto client = [&](const char* name) {
        const auto& surface = part<QWidget>(f, name);
        // contentsRect() leaves out the border, so an offset added to this point is a client pixel
        // of the surface.
        return surface.mapTo(&f, surface.contentsRect().topLeft());
    };
    const QPoint preview = client("preview");
    // The dark palette has (53, 53, 53) for windows and (35, 35, 35) for fields, so a surface
    // filled from the palette would fail this exact comparison with black, and the panels theirs
    // with white.
    EXPECT_EQ(shot.pixelColor(preview + QPoint(3, 3)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(preview + QPoint(130, 130)), QColor(Qt::black)) << "inside the figure's hole";
    int red = 0;
    for (int y = 0; y < 261; ++y)
        for (int x = 0; x < 261; ++x)
            red += shot.pixelColor(preview + QPoint(x, y)) == QColor(Qt::red) ? 1 : 0;
    // A loose lower bound out of 261 * 261 = 68121 pixels: it shows that the figure is there
    // without fixing its shape.
    EXPECT_GT(red, 200) << "the red figure shows";
    for (const char* panel : {"amplitudePanel", "complexityPanel"}) {
        SCOPED_TRACE(panel);
        const QPoint at = client(panel);
        EXPECT_EQ(shot.pixelColor(at + QPoint(10, 10)), QColor(Qt::white));
        EXPECT_EQ(shot.pixelColor(at + QPoint(200, 52)), QColor(Qt::black)) << "the envelope line";
        EXPECT_EQ(shot.pixelColor(at + QPoint(40, 11)), QColor(200, 200, 255)) << "the grid";
    }
}

TEST_P(ThemeTest, NoCaptionOrValueIsClipped)
{
    auto& f = *m_form;
    // findChildren searches all levels, so labels inside group boxes are covered as well. Empty
    // and hidden ones are passed over, as they have no text on screen to clip.
    for (QLabel* label : f.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        // Allows the font's line height to exceed the label by two pixels.
        EXPECT_LE(label->fontMetrics().height(), label->contentsRect().height() + 2);
    }
    for (QPushButton* button : f.findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        SCOPED_TRACE(button->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The room is what the style leaves inside the button's bevel, not the button's width, so
        // the same button can pass in one theme and fail in another.
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), room.width());
        if (button->objectName() == QStringLiteral("previewButton")) { // the same button reads "Stop" while a preview plays
            EXPECT_LE(button->fontMetrics().horizontalAdvance(QStringLiteral("Stop")), room.width());
        }
    }
    {
        const auto& box = part<QCheckBox>(f, "showPointsBox");
        QStyleOptionButton option;
        option.initFrom(&box);
        option.text = box.text();
        // The contents rectangle leaves out the check indicator, whose size is up to the style.
        const QRect room = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
        EXPECT_LE(box.fontMetrics().horizontalAdvance(box.text()), room.width());
    }
    {
        const auto& info = part<QGroupBox>(f, "infoBox");
        QStyleOptionGroupBox option;
        option.initFrom(&info);
        option.text = info.title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        const QRect room = info.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &info);
        EXPECT_LE(info.fontMetrics().horizontalAdvance(info.title()), room.width());
    }
    // Every value a field can show fits it: frame counts up to 32000, every item and start text.
    struct Field {
        QLineEdit* edit;
        QStringList values;
    };
    // Puts the start text in front of the items because it need not be one of them, as with
    // "Select preset". A text that occurs twice is merely checked twice.
    auto items = [](QComboBox* box, const char* start) {
        QStringList values{QLatin1String(start)};
        for (int i = 0; i < box->count(); ++i)
            values << box->itemText(i);
        return values;
    };
    auto* algorithms = &part<QComboBox>(f, "algorithmList");
    auto* colors = &part<QComboBox>(f, "colorList");
    auto* presets = &part<QComboBox>(f, "presetList");
    // lineEdit() returns null for a combo box that is not editable, so the three lists have to be
    // editable for this table to work.
    const Field fields[] = {{&part<QLineEdit>(f, "frameCountField"), {"10", "100", "9900", "32000"}},
                            {algorithms->lineEdit(), items(algorithms, "Float")},
                            {colors->lineEdit(), items(colors, "Red")},
                            {presets->lineEdit(), items(presets, "Select preset")}};
    for (const Field& field : fields) {
        for (const QString& value : field.values) {
            SCOPED_TRACE(value.toStdString());
            // A line edit scrolls its text once the text and the cursor after it do not fit.
            EXPECT_LE(field.edit->fontMetrics().horizontalAdvance(value) + 1, textRoom(field.edit))
                << field.edit->objectName().toStdString();
        }
    }
}

// Each theme runs both tests. One whose style is not installed is reported as skipped rather than
// failed.
INSTANTIATE_TEST_SUITE_P(All, ThemeTest,
                         ::testing::Values(Theme{"Default", nullptr, false}, Theme{"Fusion", "Fusion", false},
                                           Theme{"FusionDark", "Fusion", true},
                                           Theme{"AdwaitaDark", "Adwaita-Dark", false}),
                         [](const ::testing::TestParamInfo<Theme>& info) { return std::string(info.param.name); });

} // namespace
