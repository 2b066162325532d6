// The window as the user meets it: layout, start-up and settings, panels, lock-out.

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/window/fake_platform.h"
#include "window/vortel_form.h"

using orvanta::testing::FakePlatform;
using orvanta::window::VortelForm;

namespace {

// The stream-buffer iterators take the bytes raw, whitespace included. A file that cannot be
// opened gives an empty vector, the same result as an empty file.
std::vector<char> readBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps the bytes unaltered, and an old file is cut to nothing first. An empty vector
// still creates the file, with zero length, which is what the "empty" settings case needs.
void writeBytes(const QString& path, const std::vector<char>& bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Each test gets its own window, platform and settings folder. The window is built on the first
// call to form(), not in SetUp, so a test can lay a settings file in place beforehand.
class FormTest : public ::testing::Test {
protected:
    // The path lies in the fixture's temporary folder, so no test sees the settings another one
    // wrote. No file is created here; a first start finds none.
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("vortel.dat")); }
    // Later calls return the same window. Anything the constructor is to find, such as the
    // settings file, must therefore be ready before the first call.
    VortelForm& form()
    {
        if (!m_form)
            m_form = std::make_unique<VortelForm>(m_platform, settingsPath());
        return *m_form;
    }

    // The order of these three members matters. They are destroyed in reverse, so the window goes
    // first, while the platform it was given and the folder with its settings path still exist.
    QTemporaryDir m_dir;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
};

TEST_F(FormTest, WindowIsFixedAndCaptioned)
{
    auto& f = form();
    EXPECT_EQ(f.windowTitle(), "Orvanta");
    EXPECT_EQ(f.size(), QSize(771, 360));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f.windowIcon().isNull());
    EXPECT_FALSE(f.windowIcon().pixmap(16, 16).isNull());
}

TEST_F(FormTest, EveryControlSitsWhereTheLayoutPutsIt)
{
    auto& f = form();
    struct Place {
        const char* name;
        QWidget* widget;
        QRect rect;
    };
    // Positions are relative to the parent widget. Label6 at (8, 16) is counted from the corner of
    // Frame1 at (8, 296), so it appears at (16, 312) in the window.
    const Place places[] = {
        {"picPreview", f.picPreview, {0, 0, 265, 265}},
        {"Label1", f.Label1, {272, 0, 73, 17}},
        {"Label5(0)", f.Label5[0], {456, 0, 81, 17}},
        {"Label3", f.Label3, {536, 0, 41, 17}},
        {"Label13", f.Label13, {696, 0, 73, 17}},
        {"picAmplitude", f.picAmplitude, {272, 16, 497, 105}},
        {"Label2", f.Label2, {272, 120, 73, 17}},
        {"Label5(1)", f.Label5[1], {456, 120, 81, 17}},
        {"Label4", f.Label4, {536, 120, 33, 17}},
        {"Label14", f.Label14, {696, 120, 73, 17}},
        {"picComplex", f.picComplex, {272, 136, 497, 105}},
        {"Label11", f.Label11, {345, 249, 57, 17}},
        {"Slider1", f.Slider1, {416, 248, 121, 17}},
        {"cmdReset", f.cmdReset, {648, 249, 65, 25}},
        {"Label19", f.Label19, {744, 248, 17, 17}},
        {"cmdPreview", f.cmdPreview, {8, 272, 73, 25}},
        {"Check1", f.Check1, {96, 272, 105, 17}},
        {"Label16", f.Label16, {312, 272, 97, 17}},
        {"Command2", f.Command2, {648, 280, 41, 25}},
        {"HScroll1", f.HScroll1, {288, 288, 137, 17}},
        {"Label17", f.Label17, {432, 288, 33, 17}},
        {"Label12", f.Label12, {480, 288, 48, 17}},
        {"Combo1", f.Combo1, {528, 288, 105, 21}},
        {"Command1(0)", f.Command1[0], {250, 291, 25, 17}},
        {"Frame1", f.Frame1, {8, 296, 129, 57}},
        {"Label6", f.Label6, {8, 16, 65, 17}},
        {"Label10", f.Label10, {88, 16, 33, 17}},
        {"Label8", f.Label8, {8, 32, 73, 17}},
        {"Label9", f.Label9, {88, 32, 33, 17}},
        {"Text1", f.Text1, {208, 296, 41, 25}},
        {"Label7", f.Label7, {157, 299, 45, 17}},
        {"HScroll2", f.HScroll2, {288, 304, 137, 17}},
        {"Label18", f.Label18, {432, 304, 33, 17}},
        {"Command1(1)", f.Command1[1], {250, 309, 25, 17}},
        {"cmdSave", f.cmdSave, {664, 312, 81, 25}},
        {"Label15", f.Label15, {480, 320, 33, 17}},
        {"Combo2", f.Combo2, {528, 320, 105, 21}},
        {"Combo3", f.Combo3, {312, 328, 105, 21}},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        // Stops before a missing control is dereferenced; the trace above tells which row of the
        // table it was.
        ASSERT_NE(p.widget, nullptr);
        EXPECT_EQ(p.widget->geometry(), p.rect);
        // The four "Info" labels are placed inside the frame, everything else in the window.
        const bool inFrame = p.widget == f.Label6 || p.widget == f.Label8 || p.widget == f.Label9
                             || p.widget == f.Label10;
        EXPECT_EQ(p.widget->parentWidget(), inFrame ? static_cast<QWidget*>(f.Frame1) : &f);
    }
    // The client size is the outer size less the border on both sides: 265 - 2 * 2 = 261 for the
    // preview, and 497 - 2 * 1 = 495 and 105 - 2 * 1 = 103 for the envelope panels.
    EXPECT_EQ(f.picPreview->clientWidth(), 261.0f);
    EXPECT_EQ(f.picPreview->clientHeight(), 261.0f);
    EXPECT_EQ(f.picAmplitude->clientWidth(), 495.0f);
    EXPECT_EQ(f.picComplex->clientHeight(), 103.0f);
}

TEST_F(FormTest, ControlsStartWithTheirContents)
{
    auto& f = form();
    EXPECT_EQ(f.Label1->text(), "Amplitude");
    EXPECT_TRUE(f.Label1->font().bold());
    EXPECT_EQ(f.Label2->text(), "Complexity");
    EXPECT_EQ(f.Label5[0]->text(), "Made points");
    EXPECT_EQ(f.Label5[1]->text(), "Made points");
    EXPECT_EQ(f.Label3->text(), "2");
    EXPECT_EQ(f.Label4->text(), "2");
    EXPECT_EQ(f.Label13->text(), "");
    EXPECT_EQ(f.Label14->text(), "");
    EXPECT_EQ(f.Label10->text(), "1");
    EXPECT_EQ(f.Label17->text(), "1");
    EXPECT_EQ(f.Label18->text(), "1");
    EXPECT_EQ(f.Label19->text(), "?");
    EXPECT_EQ(f.Label19->toolTip(), "About");
    EXPECT_EQ(f.Frame1->title(), "Info");
    EXPECT_EQ(f.cmdPreview->text(), "Preview");
    EXPECT_EQ(f.cmdSave->text(), "Save");
    EXPECT_EQ(f.Command1[0]->text(), "+");
    EXPECT_EQ(f.Command1[1]->text(), "--");
    EXPECT_EQ(f.Text1->text(), "100");
    EXPECT_TRUE(f.Text1->alignment() & Qt::AlignRight);
    EXPECT_EQ(f.Check1->text(), "Show points");

    EXPECT_EQ(f.Slider1->minimum(), 1);
    EXPECT_EQ(f.Slider1->maximum(), 30);
    EXPECT_EQ(f.Slider1->singleStep(), 1);
    EXPECT_EQ(f.Slider1->pageStep(), 5);
    EXPECT_EQ(f.Slider1->tickInterval(), 1);
    // Both bars start at 50, well inside a range that also reaches below zero. Arrow and page
    // clicks move them by the same single step.
    for (QScrollBar* bar : {f.HScroll1, f.HScroll2}) {
        EXPECT_EQ(bar->minimum(), -200);
        EXPECT_EQ(bar->maximum(), 500);
        EXPECT_EQ(bar->value(), 50);
        EXPECT_EQ(bar->singleStep(), 1);
        EXPECT_EQ(bar->pageStep(), 1);
    }
    // isHidden() asks whether the control itself was hidden. isVisible() would be false for every
    // control here, because this test never shows the window.
    for (QPushButton* hidden : {f.cmdReset, f.Command2}) {
        EXPECT_TRUE(hidden->isHidden());
        EXPECT_FALSE(hidden->isEnabled());
    }

    struct List {
        QComboBox* box;
        QString text;
        QStringList items;
    };
    const List lists[] = {
        {f.Combo1, "Float", {"Float", "Integer"}},
        {f.Combo2, "Red", {"Red", "Green", "Blue", "White", "Yellow", "Magenta", "Mixed    Colors"}},
        {f.Combo3, "Select preset", {"Default", "Star", "Vertical Wave", "Horizontal wave", "Square", "Quellin"}},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.text.toStdString());
        EXPECT_TRUE(l.box->isEditable());
        // No entry is selected at the start, even where the text equals one: Combo1 reads "Float"
        // while its index is -1. Code that needs the choice cannot rely on the index alone.
        EXPECT_EQ(l.box->currentIndex(), -1);
        EXPECT_EQ(l.box->currentText(), l.text);
        QStringList items;
        for (int i = 0; i < l.box->count(); ++i)
            items << l.box->itemText(i);
        EXPECT_EQ(items, l.items);
    }
}

TEST_F(FormTest, TabOrderFollowsTheLayout)
{
    auto& f = form();
    const std::vector<QWidget*> order = {f.picPreview, f.picAmplitude, f.picComplex, f.cmdReset, f.Slider1,
                                         f.cmdPreview, f.Text1, f.Command1[0], f.Command1[1], f.cmdSave,
                                         f.Check1, f.Combo1, f.Combo2, f.HScroll1, f.HScroll2, f.Command2,
                                         f.Combo3};
    // Walk the focus chain once round; the text fields inside the combo boxes come along.
    std::vector<QWidget*> chain;
    QWidget* w = order.front();
    // Widgets outside the expected list are passed over, so only the relative order of the 17
    // controls counts. The size limit ends the walk after 18 matches if the chain never comes back
    // to its first widget, and the lengths then differ.
    do {
        if (std::find(order.begin(), order.end(), w) != order.end())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != order.front() && chain.size() <= order.size());
    EXPECT_EQ(chain, order);
}

TEST_F(FormTest, StartUpShowsTheDefaultEnvelopesAndFirstFrame)
{
    auto& f = form();
    const auto& s = f.state();
    // The breakpoint arrays count from 1, so two breakpoints occupy the entries 1 and 2. The
    // sample arrays are indexed by panel column instead: AmpSamples[2] belongs to the first
    // breakpoint, which sits at column 2.
    EXPECT_EQ(s.AmpCount, 2);
    EXPECT_EQ(s.AmpX[1], 2);
    EXPECT_EQ(s.AmpX[2], 492);
    EXPECT_EQ(s.AmpY[1], 52);
    EXPECT_EQ(s.CmpY[2], 52);
    EXPECT_EQ(s.LastAmp, 52);
    EXPECT_EQ(s.LastCmp, 52);
    EXPECT_EQ(s.FrameCount, 100.0f);
    EXPECT_EQ(s.PointStep, 15);
    EXPECT_EQ(s.AmpSamples[2], 52.0f);
    EXPECT_EQ(s.CmpSamples[492], 52.0f);
    EXPECT_EQ(s.PointCount, 633);
    EXPECT_EQ(f.Label9->text(), "633");

    const QColor grid(200, 200, 255);
    for (auto* panel : {f.picAmplitude, f.picComplex}) {
        // Pixels of the panel's image are counted from the client area, without the border, in the
        // same coordinates as the breakpoints.
        const QImage& img = panel->image();
        EXPECT_EQ(img.pixelColor(20, 30), grid) << "vertical grid line";
        EXPECT_EQ(img.pixelColor(33, 21), grid) << "horizontal grid line";
        EXPECT_EQ(img.pixelColor(250, 52), QColor(Qt::black)) << "flat envelope";
        EXPECT_EQ(img.pixelColor(2, 51), QColor(Qt::green)) << "first breakpoint";
        EXPECT_EQ(img.pixelColor(492, 52), QColor(Qt::red)) << "last breakpoint";
        // The background is taken from the palette, so the check holds under any colour scheme of
        // the desktop.
        EXPECT_EQ(img.pixelColor(250, 40), QGuiApplication::palette().color(QPalette::Base)) << "background";
    }
    // The figure starts at the right of the preview, in red.
    const QImage& preview = f.picPreview->image();
    // Each matching pixel adds one. The bound is loose on purpose of the comparison: it shows that
    // a figure was drawn, not where its lines run.
    int red = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            red += preview.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 500);
}

// One start and one close of the window: what lies at the settings path before, what the window
// shows after reading it, and what is on disk at the end.
struct SettingsCase {
    // Also becomes the end of the test's name, so it has to be unique and may hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    std::optional<std::vector<char>> file; // nothing: no file; "dir": a directory in its place
    // When this is set, file is not looked at and afterClose is not compared; the test only checks
    // that the directory is still there.
    bool directory;
    bool showPoints;
    int step;
    // Follows from the step with the default envelopes, so a changed step needs a new count as
    // well.
    int points;
    int closeSlider;                  // the slider value set before closing, 0 to keep
    std::vector<char> afterClose;     // bytes of the file after closing
};

// The window comes from FormTest and the case from the parameter. No SetUp builds the window,
// which leaves the test body time to write the file.
class SettingsTest : public FormTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, RestoredAtStartAndWrittenAtClose)
{
    const auto& c = GetParam();
    // All of this has to happen before the first form() call below, because the settings are
    // restored while the window is built.
    if (c.directory)
        ASSERT_TRUE(QDir().mkpath(settingsPath()));
    else if (c.file)
        writeBytes(settingsPath(), *c.file);

    auto& f = form();
    // ShowPoints is a number that is -1 for on and 0 for off, so comparing it with true would
    // fail.
    EXPECT_EQ(f.state().ShowPoints, c.showPoints ? -1 : 0);
    EXPECT_EQ(f.Check1->isChecked(), c.showPoints);
    EXPECT_EQ(f.Slider1->value(), c.step);
    EXPECT_EQ(f.state().PointStep, c.step);
    EXPECT_EQ(f.state().PointCount, c.points);
    EXPECT_EQ(f.Label9->text(), QString::number(c.points));

    // Zero can stand for "leave it alone" because the slider's range starts at 1. The change comes
    // after the checks above, so they still see the restored step.
    if (c.closeSlider != 0)
        f.Slider1->setValue(c.closeSlider);
    // Closing is what writes the file, so the bytes are read only afterwards. It has to succeed
    // even when a directory blocks the path.
    EXPECT_TRUE(f.close());
    if (c.directory)
        EXPECT_TRUE(QFileInfo(settingsPath()).isDir());
    else
        EXPECT_EQ(readBytes(settingsPath()), c.afterClose);
}

// Two bytes hold the step, low byte first, and the next two the flag. Steps 31 and -1 fall back to
// 15, while a readable flag survives; a flag of 2 counts as on and is written as 1. Three bytes
// are enough for the flag, and bytes after the fourth are kept. The point counts fit a curve
// length of 9360: 9360 / 15 + 9 = 633, 9360 / 5 + 9 = 1881, and at step 7 the quotient rounds up
// to 1338, giving 1347.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTest,
    ::testing::Values(
        SettingsCase{"none", std::nullopt, false, false, 15, 633, 0, {15, 0, 0, 0}},
        SettingsCase{"empty", std::vector<char>{}, false, false, 15, 633, 0, {15, 0, 0, 0}},
        SettingsCase{"step5", std::vector<char>{5, 0, 1, 0}, false, true, 5, 1881, 0, {5, 0, 1, 0}},
        SettingsCase{"step31", std::vector<char>{31, 0, 1, 0}, false, true, 15, 633, 0, {15, 0, 1, 0}},
        SettingsCase{"threeBytes", std::vector<char>{7, 0, 1}, false, true, 7, 1347, 0, {7, 0, 1, 0}},
        SettingsCase{"twoBytes", std::vector<char>{7, 0}, false, false, 7, 1347, 0, {7, 0, 0, 0}},
        SettingsCase{"flagTwo", std::vector<char>{15, 0, 2, 0}, false, true, 15, 633, 0, {15, 0, 1, 0}},
        SettingsCase{"tenBytes", std::vector<char>{3, 0, 0, 0, 4, 5, 6, 7, 8, 9}, false, false, 3, 3129, 30,
                     {30, 0, 0, 0, 4, 5, 6, 7, 8, 9}},
        SettingsCase{"negativeStep", std::vector<char>{-1, -1, 0, 0}, false, false, 15, 633, 0, {15, 0, 0, 0}},
        SettingsCase{"directory", std::nullopt, true, false, 15, 633, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, LockOutTables)
{
    auto& f = form();
    // The order here is the order of the expected vectors below; cmdPreview comes first, so the
    // single true in the preview case is that button.
    QWidget* const controls[] = {f.cmdPreview, f.cmdReset, f.cmdSave, f.Command1[0], f.Command1[1],
                                 f.Combo1, f.Slider1, f.picAmplitude, f.picComplex};
    // These controls must stay usable while the others are locked for saving.
    QWidget* const live[] = {f.Check1, f.Combo2, f.Combo3, f.HScroll1, f.HScroll2, f.Text1, f.Label19};
    auto enabled = [&] {
        std::vector<bool> r;
        for (auto* w : controls)
            r.push_back(w->isEnabled());
        return r;
    };
    // overrideCursor() returns null when no override is set, so it is tested before its shape is
    // read.
    auto waitPointer = [] {
        return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };

    f.DisableControlsForPreview();
    // Only the preview button stays enabled during a preview, and the pointer does not change.
    // Saving locks that button too and sets the wait pointer.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, false, false, false, false, false}));
    EXPECT_FALSE(waitPointer());
    f.EnableControls();
    EXPECT_EQ(enabled(), std::vector<bool>(9, true));
    f.DisableControlsForSaving();
    EXPECT_EQ(enabled(), std::vector<bool>(9, false));
    EXPECT_TRUE(waitPointer());
    for (auto* w : live)
        EXPECT_TRUE(w->isEnabled());
    f.EnableControls();
    EXPECT_EQ(enabled(), std::vector<bool>(9, true));
    // The override pointer belongs to the whole application, so one left behind would also show
    // outside this window and in later tests.
    EXPECT_FALSE(waitPointer());
    // EnableControls() enables cmdReset, which starts disabled, but does not show it. Command2 is
    // not among the controls it turns on.
    EXPECT_TRUE(f.cmdReset->isHidden());
    EXPECT_FALSE(f.Command2->isEnabled());
}

// Mouse tests need a window that is really on screen. SetUp already builds it, so a settings file
// written in a test body would come too late to be read.
class ShownFormTest : public FormTest {
protected:
    void SetUp() override
    {
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }
    // A click on a panel at client pixel (x, y).
    static void press(orvanta::window::SurfaceWidget* panel, int x, int y)
    {
        // Skips the border: on an envelope panel with its border of one pixel, client pixel (100,
        // 10) is widget pixel (101, 11).
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->contentsRect().topLeft() + QPoint(x, y));
    }
    static void move(orvanta::window::SurfaceWidget* panel, int x, int y)
    {
        QTest::mouseMove(panel, panel->contentsRect().topLeft() + QPoint(x, y));
    }
};

TEST_F(ShownFormTest, PressesEditTheEnvelopesAndRedrawTheFrame)
{
    auto& f = form();
    // The click adds a breakpoint between the two at columns 2 and 492. Rows count downwards but
    // heights upwards, so row 10 gives the height 104 - 10 = 94, while the sample keeps the row
    // itself.
    press(f.picAmplitude, 100, 10);
    EXPECT_EQ(f.state().AmpCount, 3);
    EXPECT_EQ(f.Label3->text(), "3");
    EXPECT_EQ(f.state().LastAmp, 94);
    EXPECT_EQ(f.state().AmpSamples[100], 10.0f);
    EXPECT_EQ(f.picAmplitude->image().pixelColor(100, 10), QColor(Qt::black));

    // Column 2 is where the first breakpoint already sits. Row 101 gives the height 104 - 101 = 3,
    // and half of that is the complexity of 1.5 used below.
    press(f.picComplex, 2, 101);
    EXPECT_EQ(f.state().LastCmp, 3);
    EXPECT_EQ(f.state().CmpSamples[2], 101.0f);
    // Amplitude 52 at column 2, complexity 1.5: L = 540, 36 curve points at step 15.
    EXPECT_EQ(f.state().PointCount, 36 + 9);
    EXPECT_EQ(f.Label9->text(), "45");

    // The count is kept so that the ignored click can be shown to leave the frame alone as well as
    // the breakpoints.
    const auto before = f.state().PointCount;
    press(f.picAmplitude, 494, 10); // beyond the last breakpoint
    EXPECT_EQ(f.state().AmpCount, 3);
    EXPECT_EQ(f.state().PointCount, before);
}

TEST_F(ShownFormTest, MouseMoveShowsReadOutAndPointer)
{
    auto& f = form();
    // The read-out shows the height, not the row: 104 - 52 is again 52, so the other positions
    // below are the ones that tell the two apart.
    move(f.picAmplitude, 120, 52);
    EXPECT_EQ(f.Label13->text(), "X: 120  Y: 52");
    EXPECT_EQ(f.picAmplitude->cursor().shape(), Qt::ArrowCursor);
    // Row 7 is far from the breakpoint's row 52, yet the cross appears: being in its column is
    // enough.
    move(f.picAmplitude, 492, 7);
    EXPECT_EQ(f.picAmplitude->cursor().shape(), Qt::CrossCursor);
    // Row 0 reads as 104. The move also must not touch the other panel's label, which keeps 104 -
    // 7 = 97 from the move before.
    move(f.picComplex, 0, 0);
    EXPECT_EQ(f.Label14->text(), "X: 0  Y: 104");
    EXPECT_EQ(f.Label13->text(), "X: 492  Y: 97");
}

TEST_F(ShownFormTest, PanelBordersIgnoreTheMouse)
{
    auto& f = form();
    for (auto* panel : {f.picAmplitude, f.picComplex}) {
        const QRect outer = panel->rect();
        // Puts a known text into the label first, 104 - 50 = 54, so that a border pixel changing
        // it would be noticed.
        move(panel, 120, 50);
        const QString readout = (panel == f.picAmplitude ? f.Label13 : f.Label14)->text();
        ASSERT_EQ(readout, "X: 120  Y: 54");
        // One point on each side of the border. QRect::bottom() and right() are the last row and
        // column inside the widget, so these points still hit the panel.
        for (QPoint at : {QPoint(200, 0), QPoint(200, outer.bottom()), QPoint(0, 50), QPoint(outer.right(), 50)}) {
            SCOPED_TRACE(::testing::Message() << "(" << at.x() << ", " << at.y() << ")");
            // The events use widget coordinates directly; move() and press() would shift them past
            // the border into the client area.
            QTest::mouseMove(panel, at);
            QTest::mouseClick(panel, Qt::LeftButton, {}, at);
            EXPECT_EQ(f.state().AmpCount, 2);
            EXPECT_EQ(f.state().CmpCount, 2);
            EXPECT_EQ((panel == f.picAmplitude ? f.Label13 : f.Label14)->text(), readout);
        }
    }
}

TEST_F(ShownFormTest, LockedPanelsIgnoreTheMouse)
{
    auto& f = form();
    f.DisableControlsForPreview();
    press(f.picAmplitude, 100, 10);
    EXPECT_EQ(f.state().AmpCount, 2);
    f.EnableControls();
    // The same click works once the lock is gone, which shows that the lock stopped the first one
    // and not its position.
    press(f.picAmplitude, 100, 10);
    EXPECT_EQ(f.state().AmpCount, 3);
}

TEST_F(ShownFormTest, WindowRendersToPng)
{
    auto& f = form();
    const QImage shot = f.grab().toImage();
    // The checks below use layout coordinates as image pixels. That holds only when the picture
    // has exactly the window's size, so a scaled screen has to stop the test here.
    ASSERT_EQ(shot.size(), QSize(771, 360));
    // The picture goes to the folder set at build time, not to the temporary one, so it remains
    // for viewing after the test.
    const QString out = QDir(QStringLiteral(ORVANTA_TEST_OUTPUT_DIR)).filePath(QStringLiteral("window.png"));
    ASSERT_TRUE(shot.save(out)) << out.toStdString();
    // The preview is black with the red figure on it; the panels show their grid.
    EXPECT_EQ(shot.pixelColor(2 + 130, 2 + 130), QColor(Qt::black));
    // Panel corner, border of one pixel, then image pixel (20, 30), the vertical grid line also
    // checked at start-up: window pixel (293, 47).
    EXPECT_EQ(shot.pixelColor(272 + 1 + 20, 16 + 1 + 30), QColor(200, 200, 255));
}

} // namespace
