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

#include <QSignalSpy>
#include <QTimer>

#include "tests/window/fake_platform.h"
#include "window/info_box.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

using orvanta::window::MainWindow;
using orvanta::window::pointsToolTip;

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

class PointsReadoutTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    QLabel& readout() { return control<orvanta::window::ReadoutLabel>("pointCount"); }
    // What the read-out's tooltip should say for the frame the window shows now.
    QString expected() { return pointsToolTip(window().document().frameOnShow()->pointCount(), orvanta::window::readoutLocale()); }
};

TEST_F(PointsReadoutTest, TheStartFrameShowsItsRateWhenHovered)
{
    const QString text = QStringLiteral("633 points: 19, 32 and 47 frames per second at 12, 20 and 30 kpps");
    EXPECT_EQ(readout().toolTip(), text);
    EXPECT_EQ(control<QLabel>("pointsCaption").toolTip(), text); // the caption "Points" beside it says the same

    const QPoint at = readout().rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, readout().mapToGlobal(at));
    QApplication::sendEvent(&readout(), &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), text);
    QToolTip::hideText();
}

TEST_F(PointsReadoutTest, FollowsEveryRedrawInTheLocalesDigitsWithoutGroupingAsTheReadout)
{
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    auto& f = window();
    // A smaller point step: more than a thousand points, written without a group separator as
    // the read-out writes them.
    auto& slider = control<QSlider>("pointStepSlider");
    slider.setFocus();
    for (int k = 0; k < 12; ++k)
        QTest::keyClick(&slider, Qt::Key_Left);
    ASSERT_EQ(slider.value(), 3);
    ASSERT_GE(f.document().frameOnShow()->pointCount(), 1000);
    EXPECT_EQ(readout().toolTip(), expected());
    const QString count = control<orvanta::window::ReadoutLabel>("pointCount").text();
    EXPECT_EQ(count, QString::number(f.document().frameOnShow()->pointCount()));
    EXPECT_TRUE(readout().toolTip().startsWith(count + " points: "));
    EXPECT_FALSE(readout().toolTip().contains(QLatin1Char('.')));
    EXPECT_EQ(slider.toolTip(), QStringLiteral("Point step: 3\u00b0"));
    EXPECT_EQ(slider.accessibleDescription(), slider.toolTip());

    // The frames of a playback, and the last one after it.
    auto& panel = control<orvanta::window::SurfaceWidget>("complexityPanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(2, 90)); // a ramp
    for (int i = 0; i < 9; ++i)
        control<QPushButton>("fewerFramesButton").click(); // 20 frames
    int checked = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        EXPECT_EQ(readout().toolTip(), expected());
        ++checked;
    });
    watch.start(0);
    QSignalSpy finished(&f, &MainWindow::playbackFinished);
    QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_GT(checked, 0);
    EXPECT_EQ(readout().toolTip(), expected());
    EXPECT_EQ(readout().toolTip(), pointsToolTip(control<orvanta::window::ReadoutLabel>("pointCount").text().toInt(), orvanta::window::readoutLocale()));
}

} // namespace
