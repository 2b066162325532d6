// Drawing the envelopes from the keyboard: the focus order, the cursor and its keys, presses
// that make the same design as the mouse's, and the focus mark that only a focused panel shows.

#include <memory>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QUndoStack>

#include "engine/limits.h"
#include "tests/support/files.h"
#include "tests/window/fake_platform.h"
#include "window/envelope_editor.h"
#include "window/surface_widget.h"

namespace {

using orvanta::testing::FakeDesktop;
using orvanta::testing::part;
using orvanta::window::EnvelopeEditor;
using orvanta::window::MainWindow;
using orvanta::window::SurfaceWidget;
namespace limits = orvanta::engine::limits;

// Key events go to whichever widget holds the application's focus, so each test depends on the
// right window being active and on reaching a panel from a known starting point. The helpers set
// that up: activate() brings a window to the front, tabTo() enters a panel by the focus chain, and
// key() then types into it.
class KeyboardTest : public orvanta::testing::WindowTest {
protected:
    static void activate(MainWindow& w)
    {
        w.show();
        w.activateWindow();
        // Until the window is active, QApplication::focusWidget() may be null or belong to another
        // window, and key() would have no proper target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    void SetUp() override { activate(window()); }

    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    }
    // Tabs from the preview to the panel: the preview, then amplitude, then complexity.
    static void tabTo(MainWindow& w, const char* panel)
    {
        // Starting from the preview fixes the number of Tabs, one for amplitude and two for
        // complexity, wherever the focus was before. It also enters the panel afresh, which puts
        // the cursor back on the first breakpoint.
        part<SurfaceWidget>(w, "preview").setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        if (QByteArray(panel) == "complexityPanel")
            key(Qt::Key_Tab);
    }
    // The pointer read-out, once it shows the text it was last given (at the display's rate).
    static QString readout(MainWindow& w, const char* role, const QString& expected)
    {
        auto& label = part<QLabel>(w, (QByteArray(role) + "Readout").constData());
        // The result of the wait is dropped on purpose: after a second without a match the text is
        // returned as it stands, so the caller's comparison reports what was really shown.
        [[maybe_unused]] const bool shown = QTest::qWaitFor([&] { return label.text() == expected; }, 1000);
        return label.text();
    }
};

TEST_F(KeyboardTest, TabReachesThePanelsWithTheCursorOnTheirFirstBreakpoint)
{
    part<SurfaceWidget>(window(), "preview").setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control<SurfaceWidget>("preview").hasFocus());
    for (const char* role : {"amplitude", "complexity"}) {
        key(Qt::Key_Tab);
        const QByteArray panel = QByteArray(role) + "Panel";
        EXPECT_TRUE(control<SurfaceWidget>(panel.constData()).hasFocus()) << role;
        auto& editor = control<EnvelopeEditor>((QByteArray(role) + "Editor").constData());
        EXPECT_EQ(editor.cursorPosition(), QPoint(limits::kFirstColumn, limits::kFlatRow)) << role;
        EXPECT_EQ(readout(window(), role, QStringLiteral("X: 2  Y: 52")), QStringLiteral("X: 2  Y: 52")) << role;
    }
}

TEST_F(KeyboardTest, KeysMoveTheCursorWithinThePanel)
{
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint after;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier;
    const std::vector<Step> steps = {
        {Qt::Key_Left, none, {2, 52}},        {Qt::Key_Right, none, {3, 52}},    {Qt::Key_Right, shift, {13, 52}},
        {Qt::Key_Left, shift, {3, 52}},       {Qt::Key_Left, shift, {2, 52}},    {Qt::Key_Up, none, {2, 51}},
        {Qt::Key_Up, shift, {2, 41}},         {Qt::Key_Down, none, {2, 42}},     {Qt::Key_Down, shift, {2, 52}},
        {Qt::Key_End, none, {492, 52}},       {Qt::Key_Right, shift, {492, 52}}, {Qt::Key_Home, shift, {2, 52}},
        {Qt::Key_Right, Qt::KeypadModifier, {3, 52}},
    };
    tabTo(window(), "amplitudePanel");
    auto& editor = control<EnvelopeEditor>("amplitudeEditor");
    for (const Step& s : steps) {
        key(s.key, s.modifiers);
        EXPECT_EQ(editor.cursorPosition(), s.after) << QTest::toString(s.key);
    }
    const QString followed = QStringLiteral("X: 3  Y: 52");
    EXPECT_EQ(readout(window(), "amplitude", followed), followed) << "the read-out follows the cursor";
    // The panel's rows end at the top and the bottom.
    for (int i = 0; i < 12; ++i)
        key(Qt::Key_Up, shift);
    EXPECT_EQ(editor.cursorPosition(), QPoint(3, limits::kTopRow));
    for (int i = 0; i < 12; ++i)
        key(Qt::Key_Down, shift);
    EXPECT_EQ(editor.cursorPosition(), QPoint(3, limits::kBottomRow));
    EXPECT_EQ(readout(window(), "amplitude", QStringLiteral("X: 3  Y: 2")), QStringLiteral("X: 3  Y: 2"));
    // Keys with Ctrl are the window's shortcuts, not the cursor's.
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(editor.cursorPosition(), QPoint(3, limits::kBottomRow));
    EXPECT_EQ(window().document().undoStack().count(), 0) << "moving the cursor changes no design";
}

TEST_F(KeyboardTest, TheCursorKeepsItsPlaceWhileThePanelKeepsTheFocus)
{
    tabTo(window(), "amplitudePanel");
    auto& editor = control<EnvelopeEditor>("amplitudeEditor");
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    key(Qt::Key_Space);
    ASSERT_EQ(window().document().design().amplitude.size(), 3u);
    EXPECT_EQ(editor.cursorPosition(), QPoint(12, 42)) << "a press leaves the cursor where it is";
    window().undo();
    EXPECT_EQ(editor.cursorPosition(), QPoint(12, 42)) << "so does an undo";
    // Given the focus again, the panel starts over on its first breakpoint.
    key(Qt::Key_Tab);
    key(Qt::Key_Backtab);
    ASSERT_TRUE(control<SurfaceWidget>("amplitudePanel").hasFocus());
    EXPECT_EQ(editor.cursorPosition(), QPoint(2, 52));
}

// Presses at the same columns and rows, with the mouse in one window and with the keyboard in
// another, give the same design file and the same undo steps.
TEST_F(KeyboardTest, KeyboardPressesMakeTheDesignMousePressesMake)
{
    struct Press {
        const char* panel;
        int column, row;
        Qt::Key key; // the key that presses
    };
    const std::vector<Press> presses = {
        {"amplitudePanel", 120, 30, Qt::Key_Space},    {"amplitudePanel", 300, 90, Qt::Key_Return},
        {"amplitudePanel", 120, 10, Qt::Key_Space},    {"complexityPanel", 2, 0, Qt::Key_Enter},
        {"complexityPanel", 250, 102, Qt::Key_Space},  {"complexityPanel", 492, 70, Qt::Key_Space},
        {"amplitudePanel", 492, 52, Qt::Key_Return},   {"complexityPanel", 251, 40, Qt::Key_Space},
    };
    auto& mouse = window();
    FakeDesktop keyboardDesktop;
    MainWindow keyboard(keyboardDesktop, m_files, m_dir.filePath(QStringLiteral("keyboard.dat")));
    activate(keyboard);

    for (const Press& p : presses) {
        auto& panel = part<SurfaceWidget>(mouse, p.panel);
        QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(p.column, p.row));

        activate(keyboard);
        tabTo(keyboard, p.panel);
        const QByteArray editorName = QByteArray(p.panel).replace("Panel", "Editor");
        auto& editor = part<EnvelopeEditor>(keyboard, editorName.constData());
        key(Qt::Key_Home);
        while (editor.cursorPosition().x() + 10 <= p.column)
            key(Qt::Key_Right, Qt::ShiftModifier);
        while (editor.cursorPosition().x() < p.column)
            key(Qt::Key_Right);
        while (editor.cursorPosition().y() > p.row)
            key(Qt::Key_Up);
        while (editor.cursorPosition().y() < p.row)
            key(Qt::Key_Down);
        ASSERT_EQ(editor.cursorPosition(), QPoint(p.column, p.row));
        key(p.key);
        activate(mouse);

        ASSERT_EQ(keyboard.document().design(), mouse.document().design()) << p.panel << " " << p.column << "," << p.row;
        ASSERT_EQ(keyboard.document().undoStack().count(), mouse.document().undoStack().count()) << "one undo step a press";
    }
    ASSERT_GE(mouse.document().design().amplitude.size(), 4u);
    ASSERT_TRUE(mouse.saveDesignFile(outputPath("mouse.orvanta")));
    ASSERT_TRUE(keyboard.saveDesignFile(outputPath("keyboard.orvanta")));
    const orvanta::testing::Bytes saved = orvanta::testing::readFile(outputPath("mouse.orvanta"));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(orvanta::testing::readFile(outputPath("keyboard.orvanta")), saved);
}

TEST_F(KeyboardTest, OnlyAFocusedPanelShowsTheFocusMarkAndTheCursor)
{
    auto& panel = control<SurfaceWidget>("amplitudePanel");
    control<SurfaceWidget>("preview").setFocus(Qt::TabFocusReason);
    const QImage unfocused = panel.grab().toImage();
    key(Qt::Key_Tab);
    ASSERT_TRUE(panel.hasFocus());
    const QImage focused = panel.grab().toImage();
    EXPECT_NE(focused, unfocused);
    // The mark lies on the client area's edge, the cursor around the first breakpoint, whose
    // own pixel it leaves uncovered.
    const QPoint client = panel.contentsRect().topLeft();
    // Counts how many of n pixels differ between the two grabs, starting at a point of the client
    // area and moving by the given step each time.
    auto changed = [&](QPoint from, QPoint step, int n) {
        int count = 0;
        for (int i = 0; i < n; ++i)
            count += focused.pixel(client + from + i * step) != unfocused.pixel(client + from + i * step);
        return count;
    };
    // A quarter of the pixels is enough, so the mark need not be a solid line. The run starts at
    // column 100, well away from the cursor at column 2.
    EXPECT_GE(changed({100, 0}, {1, 0}, 100), 25) << "the mark along the top edge";
    EXPECT_GE(changed({0, 10}, {0, 1}, 80), 20) << "and the left edge";
    // Covers rows 46 to 50 in column 2, all of which must change; row 51, next to the breakpoint,
    // is left out.
    EXPECT_EQ(changed({2, 52 - 6}, {0, 1}, 5), 5) << "the cursor above the breakpoint";
    EXPECT_EQ(changed({2 + 2, 52}, {1, 0}, 5), 5) << "and to its right";
    EXPECT_EQ(changed({2, 52}, {0, 0}, 1), 0) << "the breakpoint's own pixel stays uncovered";
    // The grab takes in the widget's border, so the client area is cut out of it first. The panel
    // still has the focus here, which shows that the mark is drawn on the widget and not into its
    // image.
    EXPECT_EQ(QImage(panel.image()), unfocused.copy(QRect(client, panel.image().size())))
        << "the panel's own image has no mark";
    key(Qt::Key_Tab);
    // The whole grab must match again, so neither the mark nor the cursor leaves a pixel behind.
    EXPECT_EQ(panel.grab().toImage(), unfocused) << "the mark goes with the focus";
}

// The division factors from the keyboard: each key moves the bar as the arrow it names points on
// screen, as the mouse on the bar's own arrows does; the bar shows a mark while it has the focus
// and looks as any scroll bar while it has not.
TEST_F(KeyboardTest, FactorScrollBarsMoveAsTheirArrowsPointAndShowTheirFocus)
{
    struct Step {
        Qt::Key key;
        int change; // in fiftieths of the factor
    };
    const Step steps[] = {{Qt::Key_Right, 1},    {Qt::Key_Up, 1},   {Qt::Key_PageUp, 1},
                          {Qt::Key_Left, -1},    {Qt::Key_Down, -1}, {Qt::Key_PageDown, -1},
                          {Qt::Key_End, limits::kFactorScrollMax - limits::kFactorScrollStart},
                          {Qt::Key_Home, limits::kFactorScrollMin - limits::kFactorScrollMax}};
    for (const char* name : {"factor1ScrollBar", "factor2ScrollBar"}) {
        SCOPED_TRACE(name);
        auto& bar = control<QScrollBar>(name);
        const bool first = QByteArray(name) == "factor1ScrollBar";
        auto scroll = [&] {
            const auto& d = window().document().design();
            return int(first ? d.factor1Scroll : d.factor2Scroll);
        };
        control<SurfaceWidget>("preview").setFocus(Qt::TabFocusReason);
        const QImage unfocused = bar.grab().toImage();
        // Without the focus the bar is drawn as any scroll bar is.
        QScrollBar plain(Qt::Horizontal, bar.parentWidget());
        plain.setGeometry(bar.geometry().translated(0, 100));
        plain.setRange(bar.minimum(), bar.maximum());
        plain.setPageStep(bar.pageStep());
        plain.setValue(bar.value());
        plain.show();
        EXPECT_EQ(plain.grab().toImage(), unfocused);
        plain.hide();

        // Reached with the keyboard, as the style shows a focus mark for.
        bar.setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        key(Qt::Key_Backtab);
        ASSERT_TRUE(bar.hasFocus());
        EXPECT_NE(bar.grab().toImage(), unfocused) << "no focus mark";
        for (const Step& step : steps) {
            const int before = scroll();
            key(step.key);
            EXPECT_EQ(scroll(), before + step.change) << QKeySequence(step.key).toString().toStdString();
            EXPECT_EQ(bar.value(), scroll());
        }
        bar.setValue(limits::kFactorScrollStart);
        // The mouse on the bar's right arrow raises the factor, as Right does.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Horizontal;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        const QRect right = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, right.center());
        EXPECT_EQ(bar.value(), limits::kFactorScrollStart + 1);
        control<SurfaceWidget>("preview").setFocus(Qt::TabFocusReason);
        bar.setValue(limits::kFactorScrollStart);
        EXPECT_EQ(bar.grab().toImage(), unfocused) << "the mark goes with the focus";
    }
}

} // namespace
