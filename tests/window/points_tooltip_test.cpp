// The tooltip of the "Points" read-out: the point count and the frame rate a laser would show,
// in the locale's number format, current after every redraw.

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "tests/window/fake_platform.h"
#include "window/points_tooltip.h"
#include "window/vortel_form.h"

using orvanta::testing::FakePlatform;
using orvanta::window::pointsToolTip;
using orvanta::window::VortelForm;

namespace {

// Restores the default locale however the test ends.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST(PointsToolTip, CountAndFrameRatesInTheLocalesNumbers)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        int points;
        QLocale locale;
        const char* text;
    };
    const Case cases[] = {
        {633, QLocale::c(), "633 points: 19, 32 and 47 frames per second at 12, 20 and 30 kpps"},
        {9369, english, "9,369 points: 1, 2 and 3 frames per second at 12, 20 and 30 kpps"},
        {9369, german, "9.369 points: 1, 2 and 3 frames per second at 12, 20 and 30 kpps"},
        {1, english, "1 point: 12,000, 20,000 and 30,000 frames per second at 12, 20 and 30 kpps"},
        {0, english, "0 points"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointsToolTip(c.points, c.locale), QString::fromUtf8(c.text)) << c.points;
}

class PointsReadoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_form = std::make_unique<VortelForm>(m_platform, m_settings.filePath(QStringLiteral("vortel.dat")));
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }
    // What the read-out's tooltip should say for the frame the window holds now.
    QString expected() const { return pointsToolTip(m_form->state().PointCount, QLocale()); }

    QTemporaryDir m_settings;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
};

TEST_F(PointsReadoutTest, TheStartFrameShowsItsRateWhenHovered)
{
    auto& f = *m_form;
    const QString text = QStringLiteral("633 points: 19, 32 and 47 frames per second at 12, 20 and 30 kpps");
    EXPECT_EQ(f.Label9->toolTip(), text);
    EXPECT_EQ(f.Label8->toolTip(), text); // the caption "Points" beside it says the same

    const QPoint at = f.Label9->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, f.Label9->mapToGlobal(at));
    QApplication::sendEvent(f.Label9, &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), text);
    QToolTip::hideText();
}

TEST_F(PointsReadoutTest, FollowsEveryRedrawInTheLocalesNumbers)
{
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    auto& f = *m_form;
    // A smaller point step: more than a thousand points, written with the German separator.
    f.Slider1->setFocus();
    for (int k = 0; k < 12; ++k)
        QTest::keyClick(f.Slider1, Qt::Key_Left);
    ASSERT_EQ(f.Slider1->value(), 3);
    ASSERT_GE(f.state().PointCount, 1000);
    EXPECT_EQ(f.Label9->toolTip(), expected());
    EXPECT_TRUE(f.Label9->toolTip().startsWith(QLocale().toString(f.state().PointCount) + QStringLiteral(" points: ")));
    EXPECT_TRUE(f.Label9->toolTip().contains(QLatin1Char('.')));

    // Every frame of a playback, and the last one after it.
    emit f.picComplex->mouseDown(1, 0, 2, 90); // a ramp: the frames differ
    int checked = 0;
    m_platform.onPump = [&](int) {
        EXPECT_EQ(f.Label9->toolTip(), expected());
        ++checked;
    };
    f.state().FrameCount = 20;
    QTest::mouseClick(f.cmdPreview, Qt::LeftButton);
    EXPECT_EQ(checked, 20);
    EXPECT_EQ(f.Label9->toolTip(), expected());
    EXPECT_EQ(f.Label9->toolTip(), pointsToolTip(f.Label9->text().toInt(), QLocale()));
}

} // namespace
