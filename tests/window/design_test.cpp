// The design as one value, and undo and redo of its changes.

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include "envelope/envelope_model.h"
#include "tests/support/files.h"
#include "tests/window/fake_platform.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

using orvanta::engine::Design;
using orvanta::testing::FakeDesktop;
using orvanta::testing::part;
using orvanta::window::MainWindow;
using orvanta::window::ReadoutLabel;
using orvanta::window::SurfaceWidget;

namespace {

// What the user sees of a design: the panels, counts, controls and the preview.
struct Shown {
    Design design;
    QImage preview, amplitude, complexity;
    // The count labels, the number fields and the point count's tooltip are kept as text, so two
    // snapshots differ even where only the wording on screen does.
    QString amplitudeCount, complexityCount, points, pointsTip, frames, factor1, factor2;
    int scroll1, scroll2, slider;
    QString algorithm, color, preset;
    bool showPoints;

    // Compares member by member, images by their pixels. A field added to the struct joins every
    // whole-snapshot check in the tests below without further work, provided shown() fills it.
    bool operator==(const Shown&) const = default;
};

// The design is read from the document and the rest from the widgets, so a control that was not
// brought up to date with the document shows up as a difference.
Shown shown(MainWindow& f)
{
    // copy() gives the snapshot pixels of its own, which later drawing in the window cannot reach.
    auto image = [&](const char* name) { return part<SurfaceWidget>(f, name).image().copy(); };
    auto text = [&](const char* name) { return part<QLabel>(f, name).text(); };
    auto listText = [&](const char* name) { return part<QComboBox>(f, name).currentText(); };
    // The values must stand in the order of the struct's members. Many neighbours are both QString
    // or both int, so a swapped pair such as the two counts would still compile.
    return {f.document().design(),
            image("preview"),
            image("amplitudePanel"),
            image("complexityPanel"),
            text("amplitudeCount"),
            text("complexityCount"),
            part<ReadoutLabel>(f, "pointCount").text(),
            part<ReadoutLabel>(f, "pointCount").toolTip(),
            part<QLineEdit>(f, "frameCountField").text(),
            text("factor1Value"),
            text("factor2Value"),
            part<QScrollBar>(f, "factor1ScrollBar").value(),
            part<QScrollBar>(f, "factor2ScrollBar").value(),
            part<QSlider>(f, "pointStepSlider").value(),
            listText("algorithmList"),
            listText("colorList"),
            listText("presetList"),
            part<QCheckBox>(f, "showPointsBox").isChecked()};
}

class DesignTest : public ::testing::Test {
protected:
    // Every window made in one test shares the fixture's desktop, outputs and settings path. The
    // window sees later changes to m_desktop, such as a new savePath, so the fixture's members
    // must outlive it.
    std::unique_ptr<MainWindow> makeWindow()
    {
        return std::make_unique<MainWindow>(m_desktop, m_files, m_dir.filePath(orvanta::testing::settingsFileName()));
    }
    static void choose(MainWindow& f, const char* list, int index)
    {
        auto& box = part<QComboBox>(f, list);
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the signal is sent by hand after it. It goes out even if the index was already the
        // current one.
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    static void press(MainWindow& f, const char* panel, QPoint client)
    {
        auto& p = part<SurfaceWidget>(f, panel);
        // The client point counts from the contents rectangle, so a border around the panel does
        // not shift the column and row being pressed.
        QTest::mouseClick(&p, Qt::LeftButton, {}, p.contentsRect().topLeft() + client);
    }

    QTemporaryDir m_dir;
    FakeDesktop m_desktop;
    orvanta::window::SaveFileOutputs m_files;
};

// One window builds the design through its controls and another receives it as a value. Envelopes,
// counts and controls are compared between the two, while the preview and point count are checked
// against a frame computed from the design.
TEST_F(DesignTest, AppliedDesignShowsAsWhereItWasMade)
{
    auto made = makeWindow();
    choose(*made, "presetList", 4);
    press(*made, "amplitudePanel", {120, 30});
    press(*made, "complexityPanel", {300, 80});
    // Column 2 holds the left end's breakpoint, so this press moves it instead of adding one. That
    // leaves the three expected below: the two ends and the one at column 300.
    press(*made, "complexityPanel", {2, 90});
    part<QScrollBar>(*made, "factor1ScrollBar").setValue(-37);
    choose(*made, "algorithmList", 1);
    choose(*made, "colorList", 6);
    part<QCheckBox>(*made, "showPointsBox").setChecked(true);
    part<QPushButton>(*made, "moreFramesButton").click();
    const Design d = made->document().design();
    EXPECT_EQ(d.amplitude.size(), 3u);
    EXPECT_EQ(d.complexity.size(), 3u);
    EXPECT_EQ(d.factor1Scroll, -37);
    EXPECT_EQ(d.algorithm, orvanta::engine::Algorithm::Integer);
    EXPECT_EQ(d.color, orvanta::engine::ColorChoice::Mixed);
    EXPECT_TRUE(d.showPoints);
    EXPECT_EQ(d.frameCount, 200);

    auto other = makeWindow();
    other->document().applyDesign(d);
    EXPECT_EQ(other->document().design(), d);
    const Shown a = shown(*other);
    const Shown b = shown(*made);
    EXPECT_EQ(a.amplitude, b.amplitude);
    EXPECT_EQ(a.complexity, b.complexity);
    EXPECT_EQ(a.amplitudeCount, b.amplitudeCount);
    EXPECT_EQ(a.complexityCount, b.complexityCount);
    EXPECT_EQ(a.factor1, b.factor1);
    EXPECT_EQ(a.factor2, b.factor2);
    EXPECT_EQ(a.frames, "200");
    EXPECT_EQ(a.scroll1, -37);
    EXPECT_EQ(a.slider, b.slider);
    EXPECT_EQ(a.algorithm, "Integer");
    EXPECT_EQ(a.color, "Mixed    Colors");
    // A Design carries no preset, so the receiving window shows the list's prompt although the
    // first window started from preset 4.
    EXPECT_EQ(a.preset, "Select preset");
    EXPECT_TRUE(a.showPoints);

    // The preview shows the frame at the first column, that of a sequence of more than 490 frames.
    const auto first = orvanta::envelope::frameArgumentsAt(orvanta::envelope::sampled(d), 2);
    // Computed directly by the engine from the two envelope values at column 2, so the check does
    // not depend on the window's own drawing path.
    const auto expected = orvanta::engine::frameOf(d, first.amplitude, first.complexity);
    // Fatal on null, because the next lines dereference the frame.
    ASSERT_NE(other->document().frameOnShow(), nullptr);
    EXPECT_EQ(other->document().frameOnShow()->x, expected->x);
    EXPECT_EQ(other->document().frameOnShow()->color, expected->color);
    EXPECT_EQ(a.points, QString::number(expected->pointCount()));

    // Applying the design a window already has changes nothing it shows.
    other->document().applyDesign(other->document().design());
    EXPECT_TRUE(shown(*other) == a);

    // Applying a design is one step of the history.
    auto fresh = makeWindow();
    // The design changes many controls at once, and a single undo has to bring back everything in
    // this snapshot, preset text and preview included.
    const Shown start = shown(*fresh);
    fresh->document().applyDesign(d);
    EXPECT_EQ(fresh->document().undoStack().count(), 1);
    fresh->undo();
    EXPECT_TRUE(shown(*fresh) == start);
    fresh->redo();
    EXPECT_EQ(fresh->document().design(), d);
}

// A shown, active window, so that its shortcuts reach it.
class UndoTest : public DesignTest {
protected:
    // Shortcuts need an active window, and keys() needs a focus widget to send to. A failed
    // assertion here keeps the test body from running without them.
    void SetUp() override
    {
        m_window = makeWindow();
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
    MainWindow& window() { return *m_window; }
    template <typename T>
    T& control(const char* name) { return part<T>(*m_window, name); }
    // The index, not the count: undone steps stay in the stack for redo. After three changes and
    // one undo the index is 2 while the count is still 3.
    int steps() const { return m_window->document().undoStack().index(); }

    void keys(QKeySequence sequence)
    {
        // Only the first key combination of the sequence is sent. It goes to whichever widget has
        // the focus, so that widget may use the key before the window's shortcut does; tests
        // choose the focus accordingly.
        const QKeyCombination key = sequence[0];
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }
    // One key press on a control with the focus, or a held key's repeat.
    void keyOn(const char* name, Qt::Key key, bool repeat = false)
    {
        auto& c = control<QWidget>(name);
        c.setFocus(Qt::TabFocusReason);
        // The events are built by hand so that the auto-repeat flag can be set on both the press
        // and the release, as it is for a key held down.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&c, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&c, &release);
    }

    // Declared in the derived fixture, so the window is destroyed before the desktop, outputs and
    // folder it uses.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(UndoTest, RandomWalkUndoesToTheStartAndRedoesToTheEnd)
{
    auto& f = window();
    std::mt19937 rng(20261222);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Invariant of the walk: states[k] is what the window showed at undo index k, so the last
    // entry is the present state and the index is one less than the size.
    std::vector<Shown> states{shown(f)};
    ASSERT_EQ(steps(), 0);

    for (int action = 0; action < 80; ++action) {
        const int kind = uniform(0, 11);
        SCOPED_TRACE(::testing::Message() << "action " << action << " kind " << kind);
        switch (kind) {
        case 0:
        // Columns 0 to 494 reach past the end breakpoints at 2 and 492. Braces evaluate left to
        // right, so the column is always drawn before the row and the seeded walk stays
        // repeatable.
        case 1: press(f, "amplitudePanel", {uniform(0, 494), uniform(0, 102)}); break;
        case 2:
        case 3: press(f, "complexityPanel", {uniform(0, 494), uniform(0, 102)}); break;
        case 4: choose(f, "presetList", uniform(0, 5)); break;
        case 5:
            QTest::mouseClick(&control<QPushButton>(uniform(0, 1) ? "moreFramesButton" : "fewerFramesButton"),
                              Qt::LeftButton);
            break;
        case 6: QTest::mouseClick(&control<QCheckBox>("showPointsBox"), Qt::LeftButton); break;
        case 7: choose(f, "algorithmList", uniform(0, 1)); break;
        case 8: choose(f, "colorList", uniform(0, 6)); break;
        case 9: keyOn("factor1ScrollBar", uniform(0, 1) ? Qt::Key_Right : Qt::Key_Left); break;
        case 10: keyOn("factor2ScrollBar", uniform(0, 1) ? Qt::Key_Right : Qt::Key_PageDown); break;
        case 11: keyOn("pointStepSlider", uniform(0, 1) ? Qt::Key_Right : Qt::Key_PageUp); break;
        }
        const Shown now = shown(f);
        // Exactly one new step was made: with 4 states the index was 3 and is now 4. Otherwise the
        // index must not have moved, as when a list entry already selected is chosen again, and
        // the window must look unchanged.
        if (steps() == int(states.size())) {
            states.push_back(now);
        } else {
            ASSERT_EQ(steps(), int(states.size()) - 1);
            EXPECT_TRUE(now == states.back()) << "a change that made no step changed what is shown";
        }
    }
    // At most 81 states are possible, the start and 80 actions. This guards against a walk in
    // which too few actions changed anything for the undo and redo passes to mean much.
    ASSERT_GT(states.size(), 50u);

    // A button has no text to undo, so the keys below reach the design's history.
    control<QWidget>("previewButton").setFocus();
    // Starts two below the size because the last state is already on show: with 60 states the
    // index is 59 and the first undo must give 58.
    for (int k = int(states.size()) - 2; k >= 0; --k) {
        SCOPED_TRACE(::testing::Message() << "undo to " << k);
        keys(QKeySequence::Undo);
        ASSERT_EQ(steps(), k);
        ASSERT_TRUE(shown(f) == states[std::size_t(k)]);
    }
    keys(QKeySequence::Undo); // nothing more to undo
    EXPECT_TRUE(shown(f) == states.front());

    const QKeySequence redoKeys[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)};
    for (std::size_t k = 1; k < states.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "redo to " << k);
        // Alternates the two redo shortcuts: odd steps use Ctrl+Y and even ones Ctrl+Shift+Z.
        keys(redoKeys[k % 2]);
        ASSERT_EQ(steps(), int(k));
        ASSERT_TRUE(shown(f) == states[k]);
    }
}

TEST_F(UndoTest, ADragOrAHeldArrowIsOneStep)
{
    auto& f = window();
    const Shown start = shown(f);
    auto& factor1 = control<QScrollBar>("factor1ScrollBar");
    auto& factor2 = control<QScrollBar>("factor2ScrollBar");

    // A held arrow key: one press, then its repeats.
    keyOn("factor1ScrollBar", Qt::Key_Right);
    for (int i = 0; i < 10; ++i)
        keyOn("factor1ScrollBar", Qt::Key_Right, true);
    // Both factors start at 50, and one press with ten repeats moves 11 in either direction, to 61
    // or 39.
    EXPECT_EQ(std::abs(factor1.value() - 50), 11) << "the press and its ten repeats";
    EXPECT_EQ(steps(), 1);
    const Shown held = shown(f);

    // A held arrow button: the scroll bar repeats while the mouse button stays down.
    const QPoint arrow(factor2.width() - 3, factor2.height() / 2);
    // Press and release are sent apart so that the scroll bar's repeat timer can run while qWait
    // processes events. The point lies 3 pixels inside the right edge, at mid-height.
    QTest::mousePress(&factor2, Qt::LeftButton, {}, arrow);
    QTest::qWait(800);
    QTest::mouseRelease(&factor2, Qt::LeftButton, {}, arrow);
    // How often the arrow repeats depends on timing, so only a lower bound is checked, one that a
    // single step of 1 could not reach.
    EXPECT_GT(std::abs(factor2.value() - 50), 2) << "the arrow repeated";
    EXPECT_EQ(steps(), 2);

    // Two separate presses are two steps.
    keyOn("pointStepSlider", Qt::Key_Left);
    keyOn("pointStepSlider", Qt::Key_Left);
    EXPECT_EQ(steps(), 4);

    // Two undos take back the slider presses and the third the whole arrow-button hold, which
    // leaves the state after the held key. The fourth takes that back too.
    f.undo();
    f.undo();
    f.undo();
    EXPECT_TRUE(shown(f) == held);
    f.undo();
    EXPECT_TRUE(shown(f) == start);
}

TEST_F(UndoTest, UndoReachesPastTextFieldsWithNothingToUndo)
{
    auto& f = window();
    const Shown start = shown(f);
    control<QWidget>("presetList").setFocus(Qt::MouseFocusReason);
    choose(f, "presetList", 1); // Star, chosen while the list keeps the focus
    const Shown star = shown(f);
    keys(QKeySequence::Undo);
    EXPECT_TRUE(shown(f) == start) << "Ctrl+Z right after a choice undoes it";
    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_TRUE(shown(f) == star);

    // Typing in the frame count is the field's own to undo, not the design's.
    auto& frames = control<QLineEdit>("frameCountField");
    frames.setFocus(Qt::MouseFocusReason);
    // No Enter follows, so the typed digit stays in the field and the design has not changed yet.
    QTest::keyClicks(&frames, QStringLiteral("5"));
    keys(QKeySequence::Undo);
    EXPECT_EQ(frames.text(), "100");
    EXPECT_TRUE(shown(f) == star);
    keys(QKeySequence::Undo); // nothing left of its own: the design's step goes
    EXPECT_TRUE(shown(f) == start);
}

TEST_F(UndoTest, NothingIsUndoneWhileAPreviewPlaysOrAFileIsSaved)
{
    auto& f = window();
    press(f, "amplitudePanel", {200, 20});
    press(f, "complexityPanel", {300, 90});
    ASSERT_EQ(steps(), 2);
    const Design before = f.document().design();
    auto tryUndo = [&] {
        // Tried both by key and by a direct call, since the call does not pass through the
        // shortcut and has to be refused by the window itself.
        keys(QKeySequence::Undo);
        f.undo();
        EXPECT_EQ(f.document().design(), before);
        EXPECT_EQ(steps(), 2);
    };

    auto& preview = control<QPushButton>("previewButton");
    preview.setFocus();
    QTest::mouseClick(&preview, Qt::LeftButton);
    // Fatal, because undo would rightly work in an idle window and tryUndo would then report the
    // wrong thing.
    ASSERT_TRUE(f.isPlaying());
    tryUndo();
    // The second click stops the playback, so that the save can begin.
    QTest::mouseClick(&preview, Qt::LeftButton);

    m_desktop.savePath = m_dir.filePath(QStringLiteral("out.ild"));
    // The spy has to exist before the click, or a signal sent early would go uncounted.
    QSignalSpy saved(&f, &MainWindow::saveFinished);
    QTest::mouseClick(&control<QPushButton>("saveButton"), Qt::LeftButton);
    ASSERT_TRUE(f.isSaving());
    tryUndo();
    ASSERT_TRUE(saved.wait(20000));

    // Once it is over, undo works again.
    preview.setFocus();
    keys(QKeySequence::Undo);
    EXPECT_EQ(steps(), 1);
    // The complexity press was the last step, so undoing it leaves that envelope its two end
    // breakpoints, while the amplitude press remains as step 1.
    EXPECT_EQ(f.document().design().complexity.size(), 2u);
}

} // namespace
