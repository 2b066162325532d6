// Input the window must not take: wheel turns over controls without the focus, typed text.

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "tests/window/fake_platform.h"
#include "window/surface_widget.h"

namespace {

using orvanta::testing::part;

// Drives the real window with synthetic wheel and key events and checks what they leave behind.
// Each test takes a Shown snapshot of the design, the preview and the control values, sends its
// input, then compares a second snapshot with the first. The fixture first has to bring the window
// to the front, because the tests turn on which widget has the focus and a widget in an inactive
// window never has it.
class InputTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    // One notch of the wheel, down, over the middle of the widget.
    static void turnWheel(QWidget* widget)
    {
        const QPointF at = QRectF(widget->rect()).center();
        // The angle delta counts in eighths of a degree, so 120 is the 15 degrees of a usual
        // notch, and the minus sign turns the wheel towards the user. The pixel delta stays null.
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Delivered before the call returns, so the caller can compare at once.
        QApplication::sendEvent(widget, &wheel);
    }

    // What the controls and the preview show.
    struct Shown {
        orvanta::engine::Design design;
        QImage preview;
        QString algorithm, color, preset;
        int slider, scroll1, scroll2;
        // Compares member by member, the image by its pixels; a member added later joins the
        // comparison by itself.
        bool operator==(const Shown&) const = default;
    };
    Shown shown()
    {
        // The values fill Shown in the order of its members, so the two lists must change
        // together. copy() gives the snapshot pixels of its own, out of reach of later drawing.
        return {window().document().design(),
                control<orvanta::window::SurfaceWidget>("preview").image().copy(),
                control<QComboBox>("algorithmList").currentText(),
                control<QComboBox>("colorList").currentText(),
                control<QComboBox>("presetList").currentText(),
                control<QSlider>("pointStepSlider").value(),
                control<QScrollBar>("factor1ScrollBar").value(),
                control<QScrollBar>("factor2ScrollBar").value()};
    }
};

TEST_F(InputTest, WheelActsOnlyOnTheControlWithTheFocus)
{
    auto& f = window();
    // Draw something first, so that a preset's reset would show.
    auto& panel = control<orvanta::window::SurfaceWidget>("amplitudePanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(200, 20));
    for (const char* name : {"algorithmList", "colorList", "presetList", "pointStepSlider", "factor1ScrollBar",
                             "factor2ScrollBar"}) {
        SCOPED_TRACE(name);
        QWidget* control = &part<QWidget>(f, name);
        // Parks the focus elsewhere in each round, as the round before ended with the focus on its
        // own control.
        part<QWidget>(f, "saveButton").setFocus();
        ASSERT_FALSE(control->hasFocus());
        const Shown before = shown();
        turnWheel(control);
        // The line edit covers most of an editable combo box and would be the widget under a real
        // pointer, so it gets a turn as well.
        if (auto* box = qobject_cast<QComboBox*>(control))
            turnWheel(box->lineEdit());
        EXPECT_FALSE(control->hasFocus()) << "the wheel does not take the focus";
        EXPECT_TRUE(shown() == before) << "a wheel turn without the focus changes nothing";

        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        // Only the combo boxes use the index; the 0 for the others is never compared.
        const int index = qobject_cast<QComboBox*>(control) ? qobject_cast<QComboBox*>(control)->currentIndex() : 0;
        turnWheel(control);
        if (auto* box = qobject_cast<QComboBox*>(control))
            EXPECT_NE(box->currentIndex(), index) << "with the focus the wheel chooses";
        else
            EXPECT_FALSE(shown() == before) << "with the focus the wheel acts";
    }
    // The focused slider's wheel moved the point step, as its keys would.
    EXPECT_EQ(f.document().design().pointStep, control<QSlider>("pointStepSlider").value());
    // Compares control and design after both have moved, so a scroll bar that moved without
    // passing its value on would fail here.
    EXPECT_EQ(f.document().design().factor1Scroll, control<QScrollBar>("factor1ScrollBar").value());
}

TEST_F(InputTest, TypedTextGivesWayToTheValueInForceWhenEditingEnds)
{
    auto& f = window();
    struct Case {
        QLineEdit* field;
        const char* ending; // "return", "enter", "tab" or "focus"
        QString inForce;
    };
    control<QPushButton>("moreFramesButton").click(); // 200 frames
    auto& colors = control<QComboBox>("colorList");
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice by the user,
    // so the test emits it to make the choice count as one.
    colors.setCurrentIndex(2);
    emit colors.activated(2);
    QLineEdit* frames = &control<QLineEdit>("frameCountField");
    QLineEdit* algorithm = control<QComboBox>("algorithmList").lineEdit();
    QLineEdit* color = colors.lineEdit();
    QLineEdit* preset = control<QComboBox>("presetList").lineEdit();
    const Case cases[] = {
        {frames, "return", "200"},          {frames, "enter", "200"},
        {frames, "tab", "200"},             {frames, "focus", "200"},
        {algorithm, "return", "Float"},     {algorithm, "focus", "Float"},
        {color, "enter", "Blue"},           {color, "tab", "Blue"},
        {preset, "return", "Select preset"}, {preset, "focus", "Select preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inForce.toStdString() << " " << c.ending);
        const Shown before = shown();
        c.field->setFocus(Qt::MouseFocusReason);
        // The line edit of an editable QComboBox has the box as its focus proxy: hasFocus() is
        // true on the line edit while focusWidget() is the box.
        ASSERT_TRUE(c.field->hasFocus());
        // With everything selected the typed digits replace the old text; otherwise the field
        // could read 200500.
        c.field->selectAll();
        // Keys go where the keyboard sends them: to the focus widget.
        QWidget* keys = QApplication::focusWidget();
        QTest::keyClicks(keys, QStringLiteral("500"));
        EXPECT_EQ(c.field->text(), "500") << "typing shows until the editing ends";
        // A std::string, so that == below compares the text and not two pointers.
        const std::string ending = c.ending;
        if (ending == "return")
            QTest::keyClick(keys, Qt::Key_Return);
        else if (ending == "enter")
            QTest::keyClick(keys, Qt::Key_Enter);
        else if (ending == "tab")
            QTest::keyClick(keys, Qt::Key_Tab);
        else
            control<QWidget>("previewButton").setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(c.field->text(), c.inForce);
        EXPECT_TRUE(shown() == before) << "nothing else changes";
        EXPECT_EQ(f.document().design().frameCount, 200);
    }
}

} // namespace
