// The preview's laser view: the toggle and the scanner choice in the Playback menus, kept for the
// next start; the simulated beam on every frame the preview shows, at the playback's rate; the
// preview as without it once it is off; and the largest deviation in the Points tooltip.

#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "document/document.h"
#include "document/laser_view_choice.h"
#include "document/playback.h"
#include "export/scanner_model.h"
#include "tests/window/fake_platform.h"
#include "window/info_box.h"
#include "window/playback_menu.h"
#include "window/readout_label.h"
#include "window/scanner_dialog.h"
#include "window/laser_view_drawing.h"
#include "window/surface_widget.h"

namespace {

using namespace orvanta;
using orvanta::testing::part;
using window::MainWindow;

class LaserViewTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        // Each test starts without a kept laser view, playing as fast as possible.
        QSettings(QStringLiteral("orvanta"), QStringLiteral("orvanta")).remove(QStringLiteral("laserView"));
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    QAction& action(const char* name) { return part<QAction>(window(), name); }
    QImage preview() { return control<window::SurfaceWidget>("preview").image(); }
    // The preview picture of the frame on show as the scanner draws it at the rate.
    QImage laserPicture(const sequence::Scanner& scanner, int rate)
    {
        return window::previewPicture(window().document().frameOnShow(),
                                      std::make_shared<const sequence::ScanModel>(scanner, rate));
    }
    QString pointsToolTip() { return control<window::ReadoutLabel>("pointCount").toolTip(); }
    // The restart of the program: the window made again from the kept settings.
    void restart()
    {
        m_window.reset();
        window().show();
    }
    // The custom scanner's dialog, opened from the menu.
    window::ScannerDialog& openCustomDialog()
    {
        action("laserViewCustom").trigger();
        // The one open now: a dialog closed before goes only once the event loop turns.
        window::ScannerDialog* open = nullptr;
        for (auto* dialog : window().findChildren<window::ScannerDialog*>(QStringLiteral("scannerDialog")))
            if (dialog->isVisible())
                open = dialog;
        EXPECT_NE(open, nullptr);
        return *open;
    }
};

TEST_F(LaserViewTest, PreviewDrawsTheBeamOfEveryFrameAtThePlaybacksRateAndTodaysPreviewWhenOff)
{
    auto& w = window();
    const QImage today = preview();
    ASSERT_FALSE(w.laserView().isOn());

    // Both menus hold the same actions.
    QMenu* bar = w.playbackBarMenu();
    EXPECT_TRUE(bar->actions().contains(&action("laserView")));
    EXPECT_TRUE(w.playbackMenu()->actions().contains(&action("laserView")));
    auto* scanners = w.findChild<QMenu*>(QStringLiteral("scannerMenu"));
    ASSERT_NE(scanners, nullptr);
    EXPECT_TRUE(bar->actions().contains(scanners->menuAction()));
    QStringList texts;
    for (QAction* a : scanners->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Ideal", "12K", "30K", "Custom..."}));
    EXPECT_TRUE(action("laserView30K").isChecked()) << "the 30K scanner when none was chosen";

    // As fast as possible: 30 kpps.
    action("laserView").trigger();
    EXPECT_TRUE(w.laserView().isOn());
    EXPECT_EQ(w.laserView().rate(), 30000);
    EXPECT_NE(preview(), today);
    EXPECT_EQ(preview(), laserPicture(sequence::scanner30K(), 30000));

    // The playback's rate, and the scanner chosen.
    w.playbackMenu()->findChild<QAction*>(QStringLiteral("playAt12kpps"))->trigger();
    EXPECT_EQ(w.laserView().rate(), 12000);
    EXPECT_EQ(preview(), laserPicture(sequence::scanner30K(), 12000));
    action("laserView12K").trigger();
    EXPECT_EQ(preview(), laserPicture(sequence::scanner12K(), 12000));
    EXPECT_NE(preview(), laserPicture(sequence::scanner30K(), 12000));
    // The ideal scanner is today's preview.
    action("laserViewIdeal").trigger();
    EXPECT_EQ(preview(), today);
    action("laserView12K").trigger();

    // The frame of an edit.
    auto& panel = control<window::SurfaceWidget>("amplitudePanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(40, 20));
    ASSERT_EQ(w.document().frameNumberOnShow(), 0);
    EXPECT_EQ(preview(), laserPicture(sequence::scanner12K(), 12000));

    // The frames a step with the preview's keys shows, and a playback's.
    auto& shown = control<window::SurfaceWidget>("preview");
    shown.setFocus();
    QTest::keyClick(&shown, Qt::Key_Right);
    ASSERT_EQ(w.document().frameNumberOnShow(), 1);
    EXPECT_EQ(preview(), laserPicture(sequence::scanner12K(), 12000));
    w.setPlaybackPace({0, false});
    for (int i = 0; i < 9; ++i)
        control<QPushButton>("fewerFramesButton").click(); // 10 frames
    QSignalSpy finished(&w, &MainWindow::playbackFinished);
    QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(w.document().frameNumberOnShow(), 10);
    EXPECT_EQ(preview(), laserPicture(sequence::scanner12K(), 30000));

    // Off: the preview as it draws the frame on show, pixel for pixel.
    const QImage laser = preview();
    action("laserView").trigger();
    EXPECT_FALSE(w.laserView().isOn());
    EXPECT_EQ(preview(), window::previewPicture(w.document().frameOnShow()));
    EXPECT_NE(preview(), laser);
}

TEST_F(LaserViewTest, ChoiceIsKeptForTheNextStart)
{
    action("laserView").trigger();
    action("laserView12K").trigger();
    restart();
    EXPECT_TRUE(window().laserView().isOn());
    EXPECT_EQ(window().laserView().choice().scanner, sequence::scanner12K());
    EXPECT_TRUE(action("laserView").isChecked());
    EXPECT_TRUE(action("laserView12K").isChecked());
    EXPECT_EQ(preview(), laserPicture(sequence::scanner12K(), 30000));

    // A custom scanner from its dialog; a cancelled dialog changes nothing.
    window::ScannerDialog& cancelled = openCustomDialog();
    cancelled.findChild<QDoubleSpinBox*>(QStringLiteral("scannerFrequencyBox"))->setValue(50);
    cancelled.reject();
    EXPECT_EQ(window().laserView().choice().scanner, sequence::scanner12K());
    EXPECT_TRUE(action("laserView12K").isChecked());
    window::ScannerDialog& dialog = openCustomDialog();
    EXPECT_EQ(dialog.naturalHz(), 2400.0) << "the 30K scanner's figures before any custom one";
    EXPECT_EQ(dialog.damping(), 0.7);
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("scannerFrequencyBox"))->setValue(1500);
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("scannerDampingBox"))->setValue(0.45);
    dialog.accept();
    const sequence::Scanner custom = *sequence::customScanner(1500, 0.45);
    EXPECT_EQ(window().laserView().choice().scanner, custom);
    EXPECT_TRUE(action("laserViewCustom").isChecked());
    EXPECT_EQ(preview(), laserPicture(custom, 30000));

    // Kept off, with the custom scanner, whose figures the dialog offers again.
    action("laserView").trigger();
    restart();
    EXPECT_FALSE(window().laserView().isOn());
    EXPECT_EQ(window().laserView().choice().scanner, custom);
    EXPECT_TRUE(action("laserViewCustom").isChecked());
    action("laserView30K").trigger();
    window::ScannerDialog& again = openCustomDialog();
    EXPECT_EQ(again.naturalHz(), 1500.0);
    EXPECT_EQ(again.damping(), 0.45);
    again.reject();

    // Stored values that make no scanner give the 30K scanner.
    QSettings settings(QStringLiteral("orvanta"), QStringLiteral("orvanta"));
    settings.setValue(QStringLiteral("laserView/scanner"), QStringLiteral("custom"));
    settings.setValue(QStringLiteral("laserView/customHz"), -3);
    settings.sync();
    EXPECT_EQ(document::storedLaserViewChoice().scanner, sequence::scanner30K());
    settings.setValue(QStringLiteral("laserView/scanner"), QStringLiteral("9K"));
    settings.sync();
    EXPECT_EQ(document::storedLaserViewChoice().scanner, sequence::scanner30K());
}

TEST_F(LaserViewTest, PointsTooltipGivesTheLargestDeviationOfALitPoint)
{
    const QString today = pointsToolTip();
    EXPECT_EQ(today, QStringLiteral("633 points: 19, 32 and 47 frames per second at 12, 20 and 30 kpps"));
    action("laserView").trigger();
    const auto figures = sequence::scanFigures(*window().document().frameOnShow(), sequence::scanner30K(), 30000);
    ASSERT_GT(figures.maxLitDeviation, 0);
    const QString deviation = window::scanDeviationText(sequence::deviationPercent(figures.maxLitDeviation),
                                                        window::readoutLocale());
    EXPECT_EQ(pointsToolTip(), today + QLatin1Char('\n') + deviation);
    EXPECT_EQ(control<QLabel>("pointsCaption").toolTip(), pointsToolTip());
    // A scanner twice as fast lands nearer.
    window::ScannerDialog& dialog = openCustomDialog();
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("scannerFrequencyBox"))->setValue(4800);
    dialog.accept();
    const auto faster = sequence::scanFigures(*window().document().frameOnShow(), *sequence::customScanner(4800, 0.7), 30000);
    EXPECT_LT(faster.maxLitDeviation, figures.maxLitDeviation);
    EXPECT_TRUE(pointsToolTip().endsWith(window::scanDeviationText(sequence::deviationPercent(faster.maxLitDeviation),
                                                                   window::readoutLocale())));
    action("laserView").trigger();
    EXPECT_EQ(pointsToolTip(), today);

    // The locale's numbers, to two decimals.
    EXPECT_EQ(window::scanDeviationText(1.2345, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("Laser view: a lit point lands up to 1,23 % of the full scale from its place"));
    EXPECT_EQ(window::scanDeviationText(0.5, QLocale::c()),
              QStringLiteral("Laser view: a lit point lands up to 0.50 % of the full scale from its place"));
}

} // namespace
