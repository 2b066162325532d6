// Input the window must not take: wheel turns over controls without the focus, typed text.

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "tests/window/fake_platform.h"
#include "window/vortel_form.h"

using orvanta::testing::FakePlatform;
using orvanta::window::VortelForm;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_form = std::make_unique<VortelForm>(m_platform, m_dir.filePath(QStringLiteral("vortel.dat")));
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }
    VortelForm& form() { return *m_form; }

    // One notch of the wheel, down, over the middle of the widget.
    static void turnWheel(QWidget* widget)
    {
        const QPointF at = QRectF(widget->rect()).center();
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }

    // What the controls and the preview show.
    struct Shown {
        orvanta::engine::Design design;
        QImage preview;
        QString combo1, combo2, combo3;
        int slider, scroll1, scroll2;
        bool operator==(const Shown&) const = default;
    };
    Shown shown()
    {
        auto& f = form();
        return {f.design(),           f.picPreview->image().copy(), f.Combo1->currentText(), f.Combo2->currentText(),
                f.Combo3->currentText(), f.Slider1->value(),        f.HScroll1->value(),     f.HScroll2->value()};
    }

    QTemporaryDir m_dir;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
};

TEST_F(InputTest, WheelActsOnlyOnTheControlWithTheFocus)
{
    auto& f = form();
    // Draw something first, so that a preset's reset would show.
    emit f.picAmplitude->mouseDown(1, 0, 200, 20);
    QWidget* controls[] = {f.Combo1, f.Combo2, f.Combo3, f.Slider1, f.HScroll1, f.HScroll2};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        f.cmdSave->setFocus();
        ASSERT_FALSE(control->hasFocus());
        const Shown before = shown();
        turnWheel(control);
        if (auto* box = qobject_cast<QComboBox*>(control))
            turnWheel(box->lineEdit());
        EXPECT_FALSE(control->hasFocus()) << "the wheel does not take the focus";
        EXPECT_TRUE(shown() == before) << "a wheel turn without the focus changes nothing";

        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const int index = qobject_cast<QComboBox*>(control) ? qobject_cast<QComboBox*>(control)->currentIndex() : 0;
        turnWheel(control);
        if (auto* box = qobject_cast<QComboBox*>(control))
            EXPECT_NE(box->currentIndex(), index) << "with the focus the wheel chooses";
        else
            EXPECT_FALSE(shown() == before) << "with the focus the wheel acts";
    }
    // The focused slider's wheel moved the point step, as its keys would.
    EXPECT_EQ(f.state().PointStep, f.Slider1->value());
    EXPECT_EQ(f.state().Factor1, f.HScroll1->value() / 50.0);
}

TEST_F(InputTest, TypedTextGivesWayToTheValueInForceWhenEditingEnds)
{
    auto& f = form();
    struct Case {
        QLineEdit* field;
        const char* ending; // "return", "enter", "tab" or "focus"
        QString inForce;
    };
    f.Command1[0]->click(); // 200 frames
    f.Combo2->setCurrentIndex(2);
    emit f.Combo2->activated(2);
    const Case cases[] = {
        {f.Text1, "return", "200"},          {f.Text1, "enter", "200"},
        {f.Text1, "tab", "200"},             {f.Text1, "focus", "200"},
        {f.Combo1->lineEdit(), "return", "Float"},  {f.Combo1->lineEdit(), "focus", "Float"},
        {f.Combo2->lineEdit(), "enter", "Blue"},    {f.Combo2->lineEdit(), "tab", "Blue"},
        {f.Combo3->lineEdit(), "return", "Select preset"}, {f.Combo3->lineEdit(), "focus", "Select preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inForce.toStdString() << " " << c.ending);
        const Shown before = shown();
        c.field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(c.field->hasFocus());
        c.field->selectAll();
        // Keys go where the keyboard sends them: to the focus widget.
        QWidget* keys = QApplication::focusWidget();
        QTest::keyClicks(keys, QStringLiteral("500"));
        EXPECT_EQ(c.field->text(), "500") << "typing shows until the editing ends";
        const std::string ending = c.ending;
        if (ending == "return")
            QTest::keyClick(keys, Qt::Key_Return);
        else if (ending == "enter")
            QTest::keyClick(keys, Qt::Key_Enter);
        else if (ending == "tab")
            QTest::keyClick(keys, Qt::Key_Tab);
        else
            f.cmdPreview->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(c.field->text(), c.inForce);
        EXPECT_TRUE(shown() == before) << "nothing else changes";
        EXPECT_EQ(f.state().FrameCount, 200.0f);
    }
}

} // namespace
