// The window as the user meets it: layout, start-up and settings, panels, lock-out.

#include <algorithm>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "tests/support/files.h"
#include "tests/window/fake_platform.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

namespace {

using orvanta::testing::part;
using orvanta::window::MainWindow;
using orvanta::window::ReadoutLabel;
using orvanta::window::SurfaceWidget;

using orvanta::testing::Bytes;
using orvanta::testing::readFile;
using orvanta::testing::writeFile;

using FormTest = orvanta::testing::WindowTest;

// The window is checked without being shown, so these sizes and flags must already hold once it is
// made.
TEST_F(FormTest, WindowIsFixedAndCaptioned)
{
    auto& f = window();
    EXPECT_EQ(f.objectName(), "mainWindow");
    // windowTitle() returns the raw text: Qt replaces the [*] mark with the modified sign only
    // when it draws the title, and only while isWindowModified() is true.
    EXPECT_EQ(f.windowTitle(), "Untitled[*] — Orvanta");
    EXPECT_FALSE(f.isWindowModified());
    // The window's own area keeps its size under the menu bar, and the window fits the two.
    const QWidget& bar = *f.menuBar();
    // The height of the menu bar depends on the style and font, so the checks below take it from
    // the bar and fix only the 771 by 360 area under it.
    EXPECT_GT(bar.height(), 0);
    EXPECT_EQ(bar.geometry(), QRect(0, 0, 771, bar.height()));
    EXPECT_EQ(f.centralWidget()->geometry(), QRect(0, bar.height(), 771, 360));
    EXPECT_EQ(f.size(), QSize(771, 360 + bar.height()));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f.windowIcon().isNull());
    // An icon made from a file that cannot be loaded may still be non-null, so drawing it at 16 by
    // 16 is what shows that there is a picture behind it.
    EXPECT_FALSE(f.windowIcon().pixmap(16, 16).isNull());
}

// Checks the geometry of the controls against a table, independent of the menu bar's height
// because positions are taken relative to the area under it.
TEST_F(FormTest, EveryControlSitsWhereTheLayoutPutsIt)
{
    auto& f = window();
    f.show(); // the menu bar takes its height
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QWidget& area = part<QWidget>(f, "windowArea");
    ASSERT_EQ(f.centralWidget(), &area);
    ASSERT_EQ(area.mapTo(&f, QPoint(0, 0)), QPoint(0, f.menuBar()->height()));
    ASSERT_GT(f.menuBar()->height(), 0);
    struct Place {
        const char* name;
        QRect rect; // in the coordinates of the area under the menu bar
    };
    // Sizes are outer ones, frame included. A control that moves in the layout needs its row
    // changed here, and the pixel positions in the PNG test as well if it is the preview or the
    // amplitude panel.
    const Place places[] = {
        {"preview", {0, 0, 265, 265}},
        {"amplitudeCaption", {272, 0, 73, 17}},
        {"amplitudeCountCaption", {456, 0, 81, 17}},
        {"amplitudeCount", {536, 0, 41, 17}},
        {"amplitudeReadout", {696, 0, 73, 17}},
        {"amplitudePanel", {272, 16, 497, 105}},
        {"complexityCaption", {272, 120, 73, 17}},
        {"complexityCountCaption", {456, 120, 81, 17}},
        {"complexityCount", {536, 120, 33, 17}},
        {"complexityReadout", {696, 120, 73, 17}},
        {"complexityPanel", {272, 136, 497, 105}},
        {"pointStepCaption", {345, 249, 57, 17}},
        {"pointStepSlider", {416, 248, 121, 17}},
        {"aboutLabel", {744, 248, 17, 17}},
        {"previewButton", {8, 272, 73, 25}},
        {"showPointsBox", {96, 272, 105, 17}},
        {"factorsCaption", {312, 272, 97, 17}},
        {"factor1ScrollBar", {288, 288, 137, 17}},
        {"factor1Value", {432, 288, 33, 17}},
        {"algorithmCaption", {480, 288, 48, 17}},
        {"algorithmList", {528, 288, 105, 21}},
        {"moreFramesButton", {250, 291, 25, 17}},
        {"infoBox", {8, 296, 129, 57}},
        {"frameCaption", {16, 312, 65, 17}},
        {"frameNumber", {96, 312, 33, 17}},
        {"pointsCaption", {16, 328, 73, 17}},
        {"pointCount", {96, 328, 33, 17}},
        {"frameCountField", {208, 296, 41, 25}},
        {"frameCountCaption", {157, 299, 45, 17}},
        {"factor2ScrollBar", {288, 304, 137, 17}},
        {"factor2Value", {432, 304, 33, 17}},
        {"fewerFramesButton", {250, 309, 25, 17}},
        {"saveButton", {664, 312, 81, 25}},
        {"colorCaption", {480, 320, 33, 17}},
        {"colorList", {528, 320, 105, 21}},
        {"presetList", {312, 328, 105, 21}},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        const auto& w = part<QWidget>(f, p.name);
        // Controls may sit inside container widgets, where their own position is relative to the
        // container. Mapping their corner to the area gives coordinates that can be compared
        // whatever the nesting.
        EXPECT_EQ(QRect(w.mapTo(&area, QPoint(0, 0)), w.size()), p.rect);
        // This asks whether the control would show whenever the window does, so it catches a
        // hidden control or a hidden container around it.
        EXPECT_TRUE(w.isVisibleTo(&f));
        EXPECT_TRUE(area.isAncestorOf(&w));
    }
    // The client size is the outer size less the frame: 265 - 2 * 2 = 261 for the preview with its
    // two-pixel frame, and 497 - 2 * 1 = 495 and 105 - 2 * 1 = 103 for the panels with one pixel.
    EXPECT_EQ(part<SurfaceWidget>(f, "preview").clientWidth(), 261.0f);
    EXPECT_EQ(part<SurfaceWidget>(f, "preview").clientHeight(), 261.0f);
    EXPECT_EQ(part<SurfaceWidget>(f, "amplitudePanel").clientWidth(), 495.0f);
    EXPECT_EQ(part<SurfaceWidget>(f, "complexityPanel").clientHeight(), 103.0f);
    // The parts are containers: they paint nothing of their own over the window.
    for (const char* name : {"amplitudeEditor", "complexityEditor", "parameterControls"})
        EXPECT_FALSE(part<QWidget>(f, name).autoFillBackground()) << name;
}

// Checks the texts, ranges and lists of the controls before any input. Names are looked up with
// the widget type, so a control that changes its class to an unrelated one fails here too.
TEST_F(FormTest, ControlsStartWithTheirContents)
{
    auto& f = window();
    const std::pair<const char*, const char*> labels[] = {
        {"amplitudeCaption", "Amplitude"}, {"complexityCaption", "Complexity"},
        {"amplitudeCountCaption", "Made points"}, {"complexityCountCaption", "Made points"},
        {"amplitudeCount", "2"}, {"complexityCount", "2"}, {"factor1Value", "1"}, {"factor2Value", "1"},
        {"aboutLabel", "?"}, {"frameCaption", "Frame"}, {"pointsCaption", "Points"}, {"frameCountCaption", "Frames"},
        {"pointStepCaption", "Point step"}, {"factorsCaption", "Division factors:"},
        {"algorithmCaption", "Algorithm"}, {"colorCaption", "Color"}};
    for (auto [name, text] : labels)
        EXPECT_EQ(part<QLabel>(f, name).text(), text) << name;
    for (const char* name : {"amplitudeReadout", "complexityReadout"})
        EXPECT_EQ(part<ReadoutLabel>(f, name).text(), "") << name;
    // The frame number stays empty at the start although a frame is already on show; the point
    // count, by contrast, is filled in at once.
    EXPECT_EQ(part<ReadoutLabel>(f, "frameNumber").text(), "");
    EXPECT_TRUE(part<QLabel>(f, "amplitudeCaption").font().bold());
    EXPECT_EQ(part<QLabel>(f, "aboutLabel").toolTip(), "About");
    EXPECT_EQ(part<QGroupBox>(f, "infoBox").title(), "Info");
    const std::pair<const char*, const char*> buttons[] = {
        {"previewButton", "Preview"}, {"saveButton", "Save"}, {"moreFramesButton", "+"},
        {"fewerFramesButton", "--"}, {"showPointsBox", "Show points"}};
    // QAbstractButton is the common base of the push buttons and the check box, so one loop covers
    // both.
    for (auto [name, text] : buttons)
        EXPECT_EQ(part<QAbstractButton>(f, name).text(), text) << name;
    EXPECT_EQ(part<QLineEdit>(f, "frameCountField").text(), "100");
    EXPECT_TRUE(part<QLineEdit>(f, "frameCountField").alignment() & Qt::AlignRight);

    const auto& slider = part<QSlider>(f, "pointStepSlider");
    // The settings cases below rely on this range: a stored step of 31 lies just outside it and is
    // replaced by 15.
    EXPECT_EQ(slider.minimum(), 1);
    EXPECT_EQ(slider.maximum(), 30);
    EXPECT_EQ(slider.singleStep(), 1);
    EXPECT_EQ(slider.pageStep(), 5);
    EXPECT_EQ(slider.tickInterval(), 1);
    // The bars start at 50 while the labels beside them read 1: the label shows a converted value,
    // not the bar's position.
    for (const char* name : {"factor1ScrollBar", "factor2ScrollBar"}) {
        const auto& bar = part<QScrollBar>(f, name);
        EXPECT_EQ(bar.minimum(), -200);
        EXPECT_EQ(bar.maximum(), 500);
        EXPECT_EQ(bar.value(), 50);
        EXPECT_EQ(bar.singleStep(), 1);
        EXPECT_EQ(bar.pageStep(), 1);
    }

    struct List {
        const char* name;
        QString text;
        QStringList items;
    };
    // The text is listed apart from the items because it need not be one of them: "Select preset"
    // is only a prompt. The run of spaces in "Mixed    Colors" is part of the item and is compared
    // exactly.
    const List lists[] = {
        {"algorithmList", "Float", {"Float", "Integer"}},
        {"colorList", "Red", {"Red", "Green", "Blue", "White", "Yellow", "Magenta", "Mixed    Colors"}},
        {"presetList", "Select preset", {"Default", "Star", "Vertical Wave", "Horizontal wave", "Square", "Quellin"}},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        const auto& box = part<QComboBox>(f, l.name);
        EXPECT_TRUE(box.isEditable());
        // No item is selected even where the text equals one, as with "Float". Picking the first
        // item is therefore still a change of index, from -1 to 0, which Qt reports.
        EXPECT_EQ(box.currentIndex(), -1);
        EXPECT_EQ(box.currentText(), l.text);
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        EXPECT_EQ(items, l.items);
    }
}

// Compares the order of the named controls in Qt's circular focus chain with the expected one,
// ignoring other widgets found on the way.
TEST_F(FormTest, TabOrderFollowsTheLayout)
{
    auto& f = window();
    std::vector<QWidget*> order;
    for (const char* name : {"preview", "amplitudePanel", "complexityPanel", "pointStepSlider", "previewButton",
                             "frameCountField", "moreFramesButton", "fewerFramesButton", "saveButton", "showPointsBox",
                             "algorithmList", "colorList", "factor1ScrollBar", "factor2ScrollBar", "presetList"})
        order.push_back(&part<QWidget>(f, name));
    // Walk the focus chain once round; the text fields inside the combo boxes come along.
    std::vector<QWidget*> chain;
    QWidget* w = order.front();
    // The test comes after the step because the walk starts on the widget that ends it. The size
    // limit stops a walk that keeps meeting listed controls without returning to the first: with
    // 15 names it ends at 16 entries, and the comparison then fails instead of the test hanging.
    do {
        if (std::find(order.begin(), order.end(), w) != order.end())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != order.front() && chain.size() <= order.size());
    EXPECT_EQ(chain, order);
    // The first control to take the focus is the preview, as at start-up.
    for (w = f.nextInFocusChain(); !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled(); w = w->nextInFocusChain()) {
    }
    // The loop above has skipped widgets that are disabled or do not take focus by Tab, such as
    // labels and containers, so w is the first stop for the Tab key.
    EXPECT_EQ(w, order.front());
}

// Covers the start without a settings file: the design, the one frame made from it, and the pixels
// of the panels and the preview.
TEST_F(FormTest, StartUpShowsTheDefaultEnvelopesAndFirstFrame)
{
    auto& f = window();
    const orvanta::engine::Design& d = f.document().design();
    EXPECT_EQ(d, orvanta::engine::Design{}) << "no settings file: the start design";
    ASSERT_NE(f.document().frameOnShow(), nullptr);
    // The count follows from the flat envelopes: complexity 26 gives a curve length of 360 * 26 =
    // 9360, which at step 15 makes 624 curve points, and 9 more points bring it to 633.
    EXPECT_EQ(f.document().frameOnShow()->pointCount(), 633);
    EXPECT_EQ(f.document().framesShown(), 1);
    EXPECT_EQ(part<ReadoutLabel>(f, "pointCount").text(), "633");
    // Setting up the start design must not count as an edit, or the user could undo past the
    // beginning.
    EXPECT_EQ(f.document().undoStack().count(), 0);

    const QColor grid(200, 200, 255);
    for (const char* name : {"amplitudePanel", "complexityPanel"}) {
        SCOPED_TRACE(name);
        const QImage& img = part<SurfaceWidget>(f, name).image();
        // Positions are client pixels of the panel's picture, without the frame. Each is chosen to
        // hit one thing only, so the grid pixels lie away from the envelope on row 52.
        EXPECT_EQ(img.pixelColor(20, 30), grid) << "vertical grid line";
        EXPECT_EQ(img.pixelColor(33, 21), grid) << "horizontal grid line";
        EXPECT_EQ(img.pixelColor(250, 52), QColor(Qt::black)) << "flat envelope";
        EXPECT_EQ(img.pixelColor(2, 51), QColor(Qt::green)) << "first breakpoint";
        EXPECT_EQ(img.pixelColor(492, 52), QColor(Qt::red)) << "last breakpoint";
        EXPECT_EQ(img.pixelColor(250, 40), QColor(Qt::white)) << "background";
    }
    // The figure starts at the right of the preview, in red.
    const QImage& preview = part<SurfaceWidget>(f, "preview").image();
    // Each comparison adds 0 or 1. The bound is far below the 261 * 261 pixels of the picture and
    // only asks for a figure of some extent, not for an exact drawing.
    int red = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            red += preview.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 500);
}

// One start and close of the window: what lies at the settings path before, what the window must
// show, and what the file must hold afterwards.
struct SettingsCase {
    const char* name;
    std::optional<Bytes> file;             // nothing: no file
    bool directory;                        // a directory in the file's place
    bool showPoints;
    int step;
    // Points of the first frame at this step: 9360 divided by the step, rounded up, plus 9. Step 7
    // gives 1338 + 9 = 1347, so the count shows that the step reached the frame and not just the
    // slider.
    int points;
    int closeSlider;              // the slider value set before closing, 0 to keep
    // Not looked at in the directory case, which checks only that the directory is still there.
    Bytes afterClose;             // bytes of the file after closing
};

class SettingsTest : public FormTest, public ::testing::WithParamInterface<SettingsCase> {};

// The settings path must be filled before the first call of window(), because that call makes the
// window, which reads the settings as it starts.
TEST_P(SettingsTest, RestoredAtStartAndWrittenAtClose)
{
    const auto& c = GetParam();
    if (c.directory)
        ASSERT_TRUE(QDir().mkpath(settingsPath()));
    else if (c.file)
        writeFile(settingsPath(), *c.file);

    auto& f = window();
    // The same two settings are checked in the design, in the controls and in the frame, since a
    // restore that sets only one of them would leave the window at odds with itself.
    EXPECT_EQ(f.document().design().showPoints, c.showPoints);
    EXPECT_EQ(part<QCheckBox>(f, "showPointsBox").isChecked(), c.showPoints);
    EXPECT_EQ(part<QSlider>(f, "pointStepSlider").value(), c.step);
    EXPECT_EQ(f.document().design().pointStep, c.step);
    EXPECT_EQ(f.document().frameOnShow()->pointCount(), c.points);
    EXPECT_EQ(part<ReadoutLabel>(f, "pointCount").text(), QString::number(c.points));

    // Zero can mean "leave it" because the slider's smallest value is 1.
    if (c.closeSlider != 0)
        part<QSlider>(f, "pointStepSlider").setValue(c.closeSlider);
    // Closing is what writes the file, so it must come before the bytes are read. It must also
    // succeed when a directory stands in the way and nothing can be written.
    EXPECT_TRUE(f.close());
    if (c.directory)
        EXPECT_TRUE(QFileInfo(settingsPath()).isDir());
    else
        EXPECT_EQ(readFile(settingsPath()), c.afterClose);
}

// The cases cover short, long and out-of-range files. Steps of 31 and below zero become 15; a flag
// of 2 counts as set and is written back as 1; files under four bytes are filled up to four; the
// ten-byte file keeps its last six bytes. That case also moves the slider to 30, so it shows a
// changed step being written.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTest,
    ::testing::Values(
        SettingsCase{"none", std::nullopt, false, false, 15, 633, 0, {15, 0, 0, 0}},
        SettingsCase{"empty", Bytes{}, false, false, 15, 633, 0, {15, 0, 0, 0}},
        SettingsCase{"step5", Bytes{5, 0, 1, 0}, false, true, 5, 1881, 0, {5, 0, 1, 0}},
        SettingsCase{"step31", Bytes{31, 0, 1, 0}, false, true, 15, 633, 0, {15, 0, 1, 0}},
        SettingsCase{"threeBytes", Bytes{7, 0, 1}, false, true, 7, 1347, 0, {7, 0, 1, 0}},
        SettingsCase{"twoBytes", Bytes{7, 0}, false, false, 7, 1347, 0, {7, 0, 0, 0}},
        SettingsCase{"flagTwo", Bytes{15, 0, 2, 0}, false, true, 15, 633, 0, {15, 0, 1, 0}},
        SettingsCase{"tenBytes", Bytes{3, 0, 0, 0, 4, 5, 6, 7, 8, 9}, false, false, 3, 3129, 30,
                     {30, 0, 0, 0, 4, 5, 6, 7, 8, 9}},
        SettingsCase{"negativeStep", Bytes{255, 255, 0, 0}, false, false, 15, 633, 0, {15, 0, 0, 0}},
        SettingsCase{"directory", std::nullopt, true, false, 15, 633, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through idle, playing, idle, saving and idle again, comparing which controls take input in
// each state.
TEST_F(FormTest, LockOutWhilePlayingAndSaving)
{
    auto& f = window();
    // The order matters: enabled() answers in it, and the expected lists below are read by
    // position, with the Preview button first.
    const char* const locked[] = {"previewButton", "saveButton", "moreFramesButton", "fewerFramesButton",
                                  "algorithmList", "pointStepSlider", "amplitudePanel", "complexityPanel"};
    const char* const live[] = {"showPointsBox", "colorList", "presetList", "factor1ScrollBar", "factor2ScrollBar",
                                "frameCountField", "aboutLabel"};
    auto enabled = [&] {
        std::vector<bool> r;
        for (const char* name : locked)
            r.push_back(part<QWidget>(f, name).isEnabled());
        return r;
    };
    // overrideCursor() is null while no override is set, so it has to be tested before its shape
    // is read.
    auto waitPointer = [] {
        return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    auto& preview = part<QPushButton>(f, "previewButton");

    QTest::mouseClick(&preview, Qt::LeftButton);
    ASSERT_TRUE(f.isPlaying());
    EXPECT_EQ(preview.text(), "Stop");
    // Only the Preview button stays enabled, since it now reads "Stop" and is the way to end the
    // playback.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    EXPECT_FALSE(waitPointer());
    QTest::mouseClick(&preview, Qt::LeftButton);
    EXPECT_FALSE(f.isPlaying());
    EXPECT_EQ(preview.text(), "Preview");
    EXPECT_EQ(enabled(), std::vector<bool>(8, true));

    m_desktop.savePath = outputPath("lockout.ild");
    // The spy and the save path are set up before the click, as a signal sent before the spy
    // exists would not be counted.
    QSignalSpy finished(&f, &MainWindow::saveFinished);
    QTest::mouseClick(&part<QPushButton>(f, "saveButton"), Qt::LeftButton);
    // The click returns while the save is still running, which lets the locked state be seen here.
    // The end comes later, through the signal.
    ASSERT_TRUE(f.isSaving());
    // Unlike playback, saving locks the Preview button too, so all eight are disabled.
    EXPECT_EQ(enabled(), std::vector<bool>(8, false));
    EXPECT_TRUE(waitPointer());
    for (const char* name : live)
        EXPECT_TRUE(part<QWidget>(f, name).isEnabled()) << name;
    // wait() runs the event loop until the signal comes and returns false after 20 seconds, so a
    // save that never ends fails the test here.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(enabled(), std::vector<bool>(8, true));
    EXPECT_FALSE(waitPointer());
}

// Base for the tests that use the mouse: the window is on screen before the body runs, so the
// controls are laid out and visible when the events arrive.
class ShownFormTest : public FormTest {
protected:
    void SetUp() override
    {
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    SurfaceWidget& panel(const char* name) { return control<SurfaceWidget>(name); }
    // A click on a panel at client pixel (x, y).
    static void press(SurfaceWidget& panel, int x, int y)
    {
        // Mouse positions count from the widget's outer corner, so the frame is added: client
        // pixel (100, 10) of a panel is widget pixel (101, 11).
        QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(x, y));
    }
    // Moves the pointer with no button held, in the same client pixels as press().
    static void move(SurfaceWidget& panel, int x, int y)
    {
        QTest::mouseMove(&panel, panel.contentsRect().topLeft() + QPoint(x, y));
    }
    // The read-out shows its latest text within a display frame.
    QString readout(const char* name) { return control<ReadoutLabel>(name).text(); }
};

// Follows presses from the panel to the design, the counter, the panel's picture and the frame.
// The presses build on each other, so their order matters.
TEST_F(ShownFormTest, PressesEditTheEnvelopesAndRedrawTheFrame)
{
    auto& f = window();
    press(panel("amplitudePanel"), 100, 10);
    EXPECT_EQ(f.document().design().amplitude.size(), 3u);
    // Breakpoints hold client pixels, row counted from the top, not the amplitude. The new one
    // lands at index 1, between the two end points.
    EXPECT_EQ((f.document().design().amplitude[1]), (orvanta::engine::Breakpoint{100, 10}));
    EXPECT_EQ(control<QLabel>("amplitudeCount").text(), "3");
    EXPECT_EQ(panel("amplitudePanel").image().pixelColor(100, 10), QColor(Qt::black));
    // Amplitude 94 from the press, complexity 26 from the other envelope at column 100.
    EXPECT_EQ(f.document().frameOnShow()->x, orvanta::engine::frameOf(f.document().design(), 94.0f, 26.0f)->x);

    // Row 101 gives a complexity of (104 - 101) / 2 = 1.5, which makes a curve short enough to
    // count by hand.
    press(panel("complexityPanel"), 2, 101);
    // Amplitude 52 at column 2, complexity 1.5: L = 540, 36 curve points at step 15.
    EXPECT_EQ(f.document().frameOnShow()->pointCount(), 36 + 9);
    EXPECT_EQ(readout("pointCount"), "45");

    // Kept to show that the refused press below does not even redraw the frame; comparing the
    // design alone would miss that.
    const int shown = f.document().framesShown();
    // Column 494 is the last of the 495 client columns, so the press does reach the panel and is
    // turned down for its place.
    press(panel("amplitudePanel"), 494, 10); // beyond the last breakpoint
    EXPECT_EQ(f.document().design().amplitude.size(), 3u);
    EXPECT_EQ(f.document().framesShown(), shown);
}

TEST_F(ShownFormTest, MouseMoveShowsReadOutAndPointer)
{
    auto& amplitude = panel("amplitudePanel");
    move(amplitude, 120, 52);
    // Y is 104 less the row, so it grows upwards: row 52 reads 52, row 7 reads 97 and row 0 reads
    // 104.
    EXPECT_EQ(readout("amplitudeReadout"), "X: 120  Y: 52");
    EXPECT_EQ(amplitude.cursor().shape(), Qt::ArrowCursor);
    move(amplitude, 492, 7);
    // The cross appears at the column of the last breakpoint, although row 7 is far above the
    // point itself on row 52.
    EXPECT_EQ(amplitude.cursor().shape(), Qt::CrossCursor);
    move(panel("complexityPanel"), 0, 0);
    // The complexity read-out uses the same 104 less the row, not the halved value that goes into
    // the frame.
    EXPECT_EQ(readout("complexityReadout"), "X: 0  Y: 104");
    // Moving over the other panel leaves this read-out at its last position.
    EXPECT_EQ(readout("amplitudeReadout"), "X: 492  Y: 97");
}

// The one-pixel frame belongs to the widget and so gets mouse events, but it is outside the client
// area and must neither edit nor change the read-out.
TEST_F(ShownFormTest, PanelBordersIgnoreTheMouse)
{
    auto& f = window();
    for (const auto& [name, readoutName] : {std::pair{"amplitudePanel", "amplitudeReadout"},
                                            std::pair{"complexityPanel", "complexityReadout"}}) {
        SCOPED_TRACE(name);
        auto& p = panel(name);
        const QRect outer = p.rect();
        // Puts a known text in the read-out first, so that a later change caused by the border
        // would show.
        move(p, 120, 50);
        ASSERT_EQ(readout(readoutName), "X: 120  Y: 54");
        // One point on each side: top, bottom, left and right. QRect's bottom() and right() are
        // the last row and column inside the rectangle, so these points still hit the widget.
        for (QPoint at : {QPoint(200, 0), QPoint(200, outer.bottom()), QPoint(0, 50), QPoint(outer.right(), 50)}) {
            SCOPED_TRACE(::testing::Message() << "(" << at.x() << ", " << at.y() << ")");
            QTest::mouseMove(&p, at);
            QTest::mouseClick(&p, Qt::LeftButton, {}, at);
            // The whole design is compared, so an edit to either envelope is caught.
            EXPECT_EQ(f.document().design(), orvanta::engine::Design{});
            EXPECT_EQ(readout(readoutName), "X: 120  Y: 54");
        }
    }
}

// Makes the same press during playback and after it. The second one succeeding shows that the
// first was refused because of the lock and not because of its position.
TEST_F(ShownFormTest, LockedPanelsIgnoreTheMouse)
{
    auto& f = window();
    auto& preview = control<QPushButton>("previewButton");
    QTest::mouseClick(&preview, Qt::LeftButton);
    press(panel("amplitudePanel"), 100, 10);
    EXPECT_EQ(f.document().design().amplitude.size(), 2u);
    QTest::mouseClick(&preview, Qt::LeftButton);
    press(panel("amplitudePanel"), 100, 10);
    EXPECT_EQ(f.document().design().amplitude.size(), 3u);
}

TEST_F(ShownFormTest, WindowRendersToPng)
{
    auto& f = window();
    // Only the central widget is drawn, so the menu bar's height shifts nothing and the layout's
    // coordinates apply directly to the picture.
    const QImage shot = f.centralWidget()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(771, 360));
    // QStringLiteral needs a string literal, so the build has to define the macro as a quoted
    // path.
    const QString out = QDir(QStringLiteral(ORVANTA_TEST_OUTPUT_DIR)).filePath(QStringLiteral("window.png"));
    ASSERT_TRUE(shot.save(out)) << out.toStdString();
    // The preview is black with the red figure on it; the panels show their grid.
    EXPECT_EQ(shot.pixelColor(2 + 130, 2 + 130), QColor(Qt::black));
    // The sum is panel corner, frame and client pixel: (293, 47) in the window area is client
    // pixel (20, 30), the same vertical grid line the start-up test looks at.
    EXPECT_EQ(shot.pixelColor(272 + 1 + 20, 16 + 1 + 30), QColor(200, 200, 255));
}

} // namespace
