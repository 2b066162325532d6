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

#include "tests/window/fake_platform.h"
#include "window/vortel_form.h"

using orvanta::testing::FakePlatform;
using orvanta::window::VortelForm;

namespace {

struct Theme {
    const char* name;
    const char* style; // nullptr: the platform's default style
    bool dark;
};

// A dark palette as a desktop theme gives it: light text on dark windows and fields.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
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
        m_style = QApplication::style()->name();
        m_palette = QApplication::palette();
        if (t.style) {
            if (!QStyleFactory::keys().contains(QLatin1String(t.style), Qt::CaseInsensitive))
                GTEST_SKIP() << t.style << " is not installed";
            QApplication::setStyle(QStyleFactory::create(QLatin1String(t.style)));
        }
        QApplication::setPalette(t.dark ? darkPalette() : QApplication::style()->standardPalette());
        m_form = std::make_unique<VortelForm>(m_platform, m_dir.filePath(QStringLiteral("vortel.dat")));
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void TearDown() override
    {
        m_form.reset();
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
    }

    QTemporaryDir m_dir;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
    QString m_style;
    QPalette m_palette;
};

// The width a line edit draws its text in.
int textRoom(const QLineEdit* edit)
{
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
    const QImage shot = f.grab().toImage();
    const QPoint preview = f.picPreview->geometry().topLeft() + f.picPreview->contentsRect().topLeft();
    EXPECT_EQ(shot.pixelColor(preview + QPoint(3, 3)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(preview + QPoint(130, 130)), QColor(Qt::black)) << "inside the figure's hole";
    int red = 0;
    for (int y = 0; y < 261; ++y)
        for (int x = 0; x < 261; ++x)
            red += shot.pixelColor(preview + QPoint(x, y)) == QColor(Qt::red) ? 1 : 0;
    EXPECT_GT(red, 200) << "the red figure shows";
    for (auto* panel : {f.picAmplitude, f.picComplex}) {
        const QPoint client = panel->geometry().topLeft() + panel->contentsRect().topLeft();
        EXPECT_EQ(shot.pixelColor(client + QPoint(10, 10)), QColor(Qt::white));
        EXPECT_EQ(shot.pixelColor(client + QPoint(200, 52)), QColor(Qt::black)) << "the envelope line";
        EXPECT_EQ(shot.pixelColor(client + QPoint(40, 11)), QColor(200, 200, 255)) << "the grid";
    }
}

TEST_P(ThemeTest, NoCaptionOrValueIsClipped)
{
    auto& f = *m_form;
    for (QLabel* label : f.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_LE(label->fontMetrics().height(), label->contentsRect().height() + 2);
    }
    for (QPushButton* button : f.findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        SCOPED_TRACE(button->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), room.width());
        if (button == f.cmdPreview) { // the same button reads "Stop" while a preview plays
            EXPECT_LE(button->fontMetrics().horizontalAdvance(QStringLiteral("Stop")), room.width());
        }
    }
    {
        QStyleOptionButton option;
        option.initFrom(f.Check1);
        option.text = f.Check1->text();
        const QRect room = f.Check1->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, f.Check1);
        EXPECT_LE(f.Check1->fontMetrics().horizontalAdvance(f.Check1->text()), room.width());
    }
    {
        QStyleOptionGroupBox option;
        option.initFrom(f.Frame1);
        option.text = f.Frame1->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        const QRect room = f.Frame1->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                                             f.Frame1);
        EXPECT_LE(f.Frame1->fontMetrics().horizontalAdvance(f.Frame1->title()), room.width());
    }
    // Every value a field can show fits it: frame counts up to 32000, every item and start text.
    struct Field {
        QLineEdit* edit;
        QStringList values;
    };
    auto items = [](QComboBox* box, const char* start) {
        QStringList values{QLatin1String(start)};
        for (int i = 0; i < box->count(); ++i)
            values << box->itemText(i);
        return values;
    };
    const Field fields[] = {{f.Text1, {"10", "100", "9900", "32000"}},
                            {f.Combo1->lineEdit(), items(f.Combo1, "Float")},
                            {f.Combo2->lineEdit(), items(f.Combo2, "Red")},
                            {f.Combo3->lineEdit(), items(f.Combo3, "Select preset")}};
    for (const Field& field : fields) {
        for (const QString& value : field.values) {
            SCOPED_TRACE(value.toStdString());
            // A line edit scrolls its text once the text and the cursor after it do not fit.
            EXPECT_LE(field.edit->fontMetrics().horizontalAdvance(value) + 1, textRoom(field.edit))
                << field.edit->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, ThemeTest,
                         ::testing::Values(Theme{"Default", nullptr, false}, Theme{"Fusion", "Fusion", false},
                                           Theme{"FusionDark", "Fusion", true},
                                           Theme{"AdwaitaDark", "Adwaita-Dark", false}),
                         [](const ::testing::TestParamInfo<Theme>& info) { return std::string(info.param.name); });

} // namespace
