// What a screen reader finds in the window: a name and a role for every control, read-outs read
// with their captions, lists named by what they are, and "?" a button reached with Tab.

#include <memory>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QScrollBar>
#include <QTest>

#include "tests/window/fake_platform.h"
#include "window/platform.h"
#include "window/surface_widget.h"

namespace {

using orvanta::testing::part;

// Looks up the accessibility interfaces Qt gives a shown window's controls and checks the names,
// roles, values and actions a screen reader would get. The fixture first brings the window to the
// front. Its two helpers then go from a control's name to its interface, and from there to its
// accessible name. The tests change the window through keys, mouse, widget calls or the interface
// itself, then read the interface again, so many expectations depend on the steps before them.
class AccessibilityTest : public orvanta::testing::WindowTest {
protected:
    // Focus and Tab work only in the active window, so each test waits for activation; a failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    // Throws instead of asserting, since gtest's ASSERT macros need a function that returns void;
    // the exception fails the test and names the control. Qt owns the interface, so callers must
    // not delete it.
    QAccessibleInterface& accessible(const char* name)
    {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(&control<QWidget>(name));
        if (!found)
            throw std::runtime_error(std::string("no accessible interface for ") + name);
        return *found;
    }
    QString name(const char* control) { return accessible(control).text(QAccessible::Name); }
};

TEST_F(AccessibilityTest, EveryControlHasANameAndARoleThatSayWhatItIs)
{
    struct Case {
        const char* control;
        QAccessible::Role role;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"preview", QAccessible::Canvas, "Figure preview"},
        {"amplitudePanel", QAccessible::Canvas, "Amplitude envelope"},
        {"complexityPanel", QAccessible::Canvas, "Complexity envelope"},
        {"pointStepSlider", QAccessible::Slider, "Point step"},
        {"factor1ScrollBar", QAccessible::ScrollBar, "First division factor"},
        {"factor2ScrollBar", QAccessible::ScrollBar, "Second division factor"},
        {"frameCountField", QAccessible::EditableText, "Frame count"},
        {"moreFramesButton", QAccessible::Button, "More frames"},
        {"fewerFramesButton", QAccessible::Button, "Fewer frames"},
        {"algorithmList", QAccessible::ComboBox, "Algorithm"},
        {"colorList", QAccessible::ComboBox, "Colour"},
        {"presetList", QAccessible::ComboBox, "Presets"},
        {"aboutLabel", QAccessible::Button, "About"},
        {"previewButton", QAccessible::Button, "Preview"},
        {"saveButton", QAccessible::Button, "Save"},
        {"showPointsBox", QAccessible::CheckBox, "Show points"},
    };
    // EXPECT with the control's name lets one run report every control that is wrong.
    for (const Case& c : cases) {
        QAccessibleInterface& a = accessible(c.control);
        EXPECT_EQ(a.role(), c.role) << c.control;
        EXPECT_EQ(a.text(QAccessible::Name), QString::fromLatin1(c.name)) << c.control;
        EXPECT_TRUE(a.state().focusable) << c.control;
    }
    EXPECT_FALSE(accessible("amplitudePanel").text(QAccessible::Description).isEmpty())
        << "the panel tells which keys draw on it";
}

TEST_F(AccessibilityTest, ListsAreNamedByWhatTheyAreWhateverTheyShow)
{
    for (const char* list : {"algorithmList", "colorList", "presetList"}) {
        // Read before the selection changes, so that a list named after its current entry would
        // show a different name below.
        const QString before = name(list);
        auto& box = control<QComboBox>(list);
        box.setCurrentIndex(1);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it to run what a real choice would.
        emit box.activated(1);
        EXPECT_EQ(name(list), before) << list;
        // The list's text field is read as the list.
        auto* field = QAccessible::queryAccessibleInterface(box.lineEdit());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(QAccessible::Name), before) << list;
    }
}

TEST_F(AccessibilityTest, ReadOutsAreReadWithTheirCaptionsAndFollowTheirValues)
{
    // At rest the preview shows an edit's frame, no frame of the sequence: the read-out is empty.
    EXPECT_EQ(name("frameNumber"), QStringLiteral("Frame"));
    // Steps the preview onto a frame of the sequence, which fills the frame read-out checked next.
    QTest::keyClick(&control<QWidget>("preview"), Qt::Key_Right);
    EXPECT_EQ(name("frameNumber"), QStringLiteral("Frame: 1"));
    const QString points = control<QLabel>("pointCount").text();
    ASSERT_FALSE(points.isEmpty());
    EXPECT_EQ(name("pointCount"), QStringLiteral("Points: ") + points);
    EXPECT_EQ(accessible("pointCount").text(QAccessible::Value), points);
    EXPECT_EQ(name("amplitudeCount"), QStringLiteral("Made points: 2"));
    EXPECT_EQ(name("complexityCount"), QStringLiteral("Made points: 2"));
    // Moves only the second factor, by one step of the bar, so the first must still read 1.
    control<QScrollBar>("factor2ScrollBar").setValue(control<QScrollBar>("factor2ScrollBar").value() + 1);
    EXPECT_EQ(name("factor1Value"), QStringLiteral("First division factor: 1"));
    const QString factor2 = control<QLabel>("factor2Value").text();
    EXPECT_EQ(name("factor2Value"), QStringLiteral("Second division factor: ") + factor2);
    // Makes sure the label really moved; otherwise the check above could pass with both texts
    // still at the old value.
    EXPECT_NE(control<QLabel>("factor2Value").text(), QStringLiteral("1"));

    auto& panel = control<orvanta::window::SurfaceWidget>("amplitudePanel");
    // The click is offset from the contents' corner, not the widget's, so a frame around the panel
    // does not shift it. It adds a third point to the amplitude envelope and must leave the
    // complexity count at 2.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(200, 30));
    EXPECT_EQ(name("amplitudeCount"), QStringLiteral("Made points: 3"));
    EXPECT_EQ(name("complexityCount"), QStringLiteral("Made points: 2"));
    QTest::mouseMove(&panel, panel.contentsRect().topLeft() + QPoint(100, 4));
    // X is the offset from the left edge, but Y is not the pixel row: 4 pixels below the top reads
    // as 100.
    EXPECT_EQ(name("amplitudeReadout"), QStringLiteral("Amplitude pointer: X: 100  Y: 100"));
    EXPECT_EQ(accessible("amplitudeReadout").role(), QAccessible::StaticText);
}

TEST_F(AccessibilityTest, AboutIsAButtonReachedWithTabAndPressedWithSpaceOrReturn)
{
    control<QComboBox>("presetList").setFocus(Qt::TabFocusReason);
    // The key goes to whichever widget holds the focus after setFocus, as a user's key press
    // would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto& about = control<QWidget>("aboutLabel");
    ASSERT_EQ(QApplication::focusWidget(), &about);
    EXPECT_TRUE(accessible("aboutLabel").state().focused);
    // Its focus mark shows only while it has the focus.
    const QImage focused = about.grab().toImage();
    // Takes the focus away between the two grabs, so that the images can differ by the focus mark.
    control<QWidget>("preview").setFocus(Qt::TabFocusReason);
    const QImage unfocused = about.grab().toImage();
    EXPECT_NE(focused, unfocused);
    about.setFocus(Qt::TabFocusReason);
    // Goes up by one at each press, so every key must open exactly one About: 1, 2 and 3 for the
    // keys, then 4 for the press action.
    int expected = 0;
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&control<QWidget>("aboutLabel"), key);
        EXPECT_EQ(m_desktop.abouts.size(), ++expected) << QTest::toString(key);
    }
    // A screen reader presses it too.
    auto* actions = accessible("aboutLabel").actionInterface();
    ASSERT_NE(actions, nullptr);
    // Checked first because doAction returns nothing that would tell whether the action was known.
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(m_desktop.abouts.size(), ++expected);
    // And Tab goes on round the window to the preview.
    QTest::keyClick(&control<QWidget>("aboutLabel"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &control<QWidget>("preview"));
}

// A division factor's scroll bar reads the factor the window shows, with its range and step, and
// describes itself with its value as the point step's slider does; a value a screen reader sets
// is the user's change.
TEST_F(AccessibilityTest, FactorScrollBarsReadTheFactorsTheWindowShows)
{
    for (const char* bar : {"factor1ScrollBar", "factor2ScrollBar"}) {
        SCOPED_TRACE(bar);
        QAccessibleInterface& a = accessible(bar);
        QAccessibleValueInterface* value = a.valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toDouble(), 1.0);
        EXPECT_EQ(value->minimumValue().toDouble(), -4.0);
        EXPECT_EQ(value->maximumValue().toDouble(), 10.0);
        EXPECT_EQ(value->minimumStepSize().toDouble(), 0.02);
        EXPECT_EQ(a.text(QAccessible::Value), QStringLiteral("1"));
        EXPECT_EQ(a.text(QAccessible::Description), name(bar) + QStringLiteral(": 1"));
        // The bar holds whole steps of 0.02, so -1.5 becomes -1.5 / 0.02 = -75, the value expected
        // of the bar here and of the design after the loop.
        value->setCurrentValue(-1.5);
        EXPECT_EQ(control<QScrollBar>(bar).value(), -75);
        EXPECT_EQ(value->currentValue().toDouble(), -1.5);
        EXPECT_EQ(a.text(QAccessible::Description), name(bar) + QStringLiteral(": -1.5"));
    }
    EXPECT_EQ(window().document().design().factor1Scroll, -75);
    EXPECT_EQ(window().document().design().factor2Scroll, -75);
    // The degree sign is not ASCII, so the literal is decoded as UTF-8; fromLatin1 would turn its
    // two bytes into two characters.
    EXPECT_EQ(accessible("pointStepSlider").text(QAccessible::Description), QString::fromUtf8("Point step: 15°"));
}

// The About box shows its lines joined by CR LF; a screen reader gets them with plain line breaks.
TEST_F(AccessibilityTest, AboutTextReachesAScreenReaderWithPlainLineBreaks)
{
    // The desktop platform itself, not the fixture's m_desktop, so that a real message box opens.
    orvanta::window::DesktopPlatform desktop;
    QString shown, read;
    // Queued before showAbout, because the box is modal: the lambda runs from the event loop while
    // the box is open.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        // Qt's own object name for the label that holds a message box's text. If it is not found,
        // read stays empty and the comparison below fails.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            read = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        // Closes the box so that showAbout can return; both texts must be taken before this.
        box->done(0);
    });
    desktop.showAbout(orvanta::window::aboutText().toStdString());
    EXPECT_EQ(shown, orvanta::window::aboutText());
    // Without a CR LF in the shown text, the replacement below would change nothing and prove
    // nothing.
    EXPECT_TRUE(shown.contains(QStringLiteral("\r\n")));
    // Replaces in a copy, since QString::replace changes the string it is called on.
    EXPECT_EQ(read, QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_FALSE(read.contains(u'\r'));
}

} // namespace
