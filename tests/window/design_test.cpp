// The design as one value, and undo and redo of its changes.

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QUndoStack>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/frame_curve.h"
#include "tests/window/fake_platform.h"
#include "window/vortel_form.h"

using orvanta::engine::Design;
using orvanta::testing::FakePlatform;
using orvanta::window::VortelForm;

namespace {

// What the user sees of a design: the panels, counts, controls and the preview.
struct Shown {
    Design design;
    QImage preview, amplitude, complexity;
    QString amplitudeCount, complexityCount, points, pointsTip, frames, factor1, factor2;
    int scroll1, scroll2, slider;
    QString algorithm, color, preset;
    bool showPoints;

    bool operator==(const Shown&) const = default;
};

Shown shown(VortelForm& f)
{
    return {f.design(),
            f.picPreview->image().copy(),
            f.picAmplitude->image().copy(),
            f.picComplex->image().copy(),
            f.Label3->text(),
            f.Label4->text(),
            f.Label9->text(),
            f.Label9->toolTip(),
            f.Text1->text(),
            f.Label17->text(),
            f.Label18->text(),
            f.HScroll1->value(),
            f.HScroll2->value(),
            f.Slider1->value(),
            f.Combo1->currentText(),
            f.Combo2->currentText(),
            f.Combo3->currentText(),
            f.Check1->isChecked()};
}

class DesignTest : public ::testing::Test {
protected:
    std::unique_ptr<VortelForm> makeForm()
    {
        return std::make_unique<VortelForm>(m_platform, m_dir.filePath(QStringLiteral("vortel.dat")));
    }
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    QTemporaryDir m_dir;
    FakePlatform m_platform;
};

TEST_F(DesignTest, AppliedDesignShowsAsWhereItWasMade)
{
    auto made = makeForm();
    choose(made->Combo3, 4);
    emit made->picAmplitude->mouseDown(1, 0, 120, 30);
    emit made->picComplex->mouseDown(1, 0, 300, 80);
    emit made->picComplex->mouseDown(1, 0, 2, 90);
    made->HScroll1->setValue(-37);
    choose(made->Combo1, 1);
    choose(made->Combo2, 6);
    made->Check1->setChecked(true);
    made->Command1[0]->click();
    const Design d = made->design();
    EXPECT_EQ(d.amplitude.size(), 3u);
    EXPECT_EQ(d.complexity.size(), 3u);
    EXPECT_EQ(d.scroll1, -37);
    EXPECT_EQ(d.algorithm, 1);
    EXPECT_EQ(d.color, 6);
    EXPECT_TRUE(d.showPoints);
    EXPECT_EQ(d.frameCount, 200.0f);

    auto other = makeForm();
    other->applyDesign(d);
    EXPECT_EQ(other->design(), d);
    const auto& a = other->state();
    const auto& b = made->state();
    EXPECT_EQ(a.AmpSamples, b.AmpSamples);
    EXPECT_EQ(a.CmpSamples, b.CmpSamples);
    EXPECT_EQ(other->picAmplitude->image(), made->picAmplitude->image());
    EXPECT_EQ(other->picComplex->image(), made->picComplex->image());
    for (auto [x, y] : {std::pair{other->Label3, made->Label3}, {other->Label4, made->Label4},
                        {other->Label17, made->Label17}, {other->Label18, made->Label18}})
        EXPECT_EQ(x->text(), y->text());
    EXPECT_EQ(other->Text1->text(), "200");
    EXPECT_EQ(other->HScroll1->value(), -37);
    EXPECT_EQ(other->Slider1->value(), made->Slider1->value());
    EXPECT_EQ(other->Combo1->currentText(), "Integer");
    EXPECT_EQ(other->Combo2->currentText(), "Mixed    Colors");
    EXPECT_TRUE(other->Check1->isChecked());

    // The preview shows the first frame of a long sequence: made's own, drawn once more.
    made->state().FrameCount = 1000.0f;
    emit made->picAmplitude->mouseDown(1, 0, 2, float(made->state().AmpY[1]));
    EXPECT_EQ(other->picPreview->image(), made->picPreview->image());
    EXPECT_EQ(other->Label9->text(), made->Label9->text());

    // Applying the design a window already has changes nothing it shows.
    const Shown before = shown(*other);
    other->applyDesign(other->design());
    EXPECT_TRUE(shown(*other) == before);

    // Applying a design is one step of the history.
    auto fresh = makeForm();
    const Shown start = shown(*fresh);
    fresh->applyDesign(d);
    EXPECT_EQ(fresh->undoStack().count(), 1);
    fresh->undo();
    EXPECT_TRUE(shown(*fresh) == start);
    fresh->redo();
    EXPECT_EQ(fresh->design(), d);
}

// A shown, active window, so that its shortcuts reach it.
class UndoTest : public DesignTest {
protected:
    void SetUp() override
    {
        m_form = makeForm();
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }
    VortelForm& form() { return *m_form; }
    int steps() const { return m_form->undoStack().index(); }

    void keys(QKeySequence sequence)
    {
        const QKeyCombination key = sequence[0];
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }
    static void press(orvanta::window::SurfaceWidget* panel, QPoint client)
    {
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->contentsRect().topLeft() + client);
    }
    // One key press on a control with the focus, or a held key's repeat.
    static void keyOn(QWidget* control, Qt::Key key, bool repeat = false)
    {
        control->setFocus(Qt::TabFocusReason);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(control, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(control, &release);
    }

    std::unique_ptr<VortelForm> m_form;
};

TEST_F(UndoTest, RandomWalkUndoesToTheStartAndRedoesToTheEnd)
{
    auto& f = form();
    std::mt19937 rng(20261222);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Shown> states{shown(f)};
    ASSERT_EQ(steps(), 0);

    for (int action = 0; action < 80; ++action) {
        const int kind = uniform(0, 11);
        SCOPED_TRACE(::testing::Message() << "action " << action << " kind " << kind);
        switch (kind) {
        case 0:
        case 1: press(f.picAmplitude, {uniform(0, 494), uniform(0, 102)}); break;
        case 2:
        case 3: press(f.picComplex, {uniform(0, 494), uniform(0, 102)}); break;
        case 4: choose(f.Combo3, uniform(0, 5)); break;
        case 5: QTest::mouseClick(f.Command1[std::size_t(uniform(0, 1))], Qt::LeftButton); break;
        case 6: QTest::mouseClick(f.Check1, Qt::LeftButton); break;
        case 7: choose(f.Combo1, uniform(0, 1)); break;
        case 8: choose(f.Combo2, uniform(0, 6)); break;
        case 9: keyOn(f.HScroll1, uniform(0, 1) ? Qt::Key_Right : Qt::Key_Left); break;
        case 10: keyOn(f.HScroll2, uniform(0, 1) ? Qt::Key_Right : Qt::Key_PageDown); break;
        case 11: keyOn(f.Slider1, uniform(0, 1) ? Qt::Key_Right : Qt::Key_PageUp); break;
        }
        const Shown now = shown(f);
        if (steps() == int(states.size())) {
            states.push_back(now);
        } else {
            ASSERT_EQ(steps(), int(states.size()) - 1);
            EXPECT_TRUE(now == states.back()) << "a change that made no step changed what is shown";
        }
    }
    ASSERT_GT(states.size(), 50u);

    f.cmdPreview->setFocus();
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
        keys(redoKeys[k % 2]);
        ASSERT_EQ(steps(), int(k));
        ASSERT_TRUE(shown(f) == states[k]);
    }

}

TEST_F(UndoTest, ADragOrAHeldArrowIsOneStep)
{
    auto& f = form();
    const Shown start = shown(f);

    // A held arrow key: one press, then its repeats.
    keyOn(f.HScroll1, Qt::Key_Right);
    for (int i = 0; i < 10; ++i)
        keyOn(f.HScroll1, Qt::Key_Right, true);
    EXPECT_EQ(std::abs(f.HScroll1->value() - 50), 11) << "the press and its ten repeats";
    EXPECT_EQ(steps(), 1);
    const Shown held = shown(f);

    // A held arrow button: the scroll bar repeats while the mouse button stays down.
    const QPoint arrow(f.HScroll2->width() - 3, f.HScroll2->height() / 2);
    QTest::mousePress(f.HScroll2, Qt::LeftButton, {}, arrow);
    QTest::qWait(800);
    QTest::mouseRelease(f.HScroll2, Qt::LeftButton, {}, arrow);
    EXPECT_GT(std::abs(f.HScroll2->value() - 50), 2) << "the arrow repeated";
    EXPECT_EQ(steps(), 2);

    // Two separate presses are two steps.
    keyOn(f.Slider1, Qt::Key_Left);
    keyOn(f.Slider1, Qt::Key_Left);
    EXPECT_EQ(steps(), 4);

    f.undo();
    f.undo();
    f.undo();
    EXPECT_TRUE(shown(f) == held);
    f.undo();
    EXPECT_TRUE(shown(f) == start);
}

TEST_F(UndoTest, UndoReachesPastTextFieldsWithNothingToUndo)
{
    auto& f = form();
    const Shown start = shown(f);
    f.Combo3->setFocus(Qt::MouseFocusReason);
    choose(f.Combo3, 1); // Star, chosen while the list keeps the focus
    const Shown star = shown(f);
    keys(QKeySequence::Undo);
    EXPECT_TRUE(shown(f) == start) << "Ctrl+Z right after a choice undoes it";
    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_TRUE(shown(f) == star);

    // Typing in the frame count is the field's own to undo, not the design's.
    f.Text1->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(f.Text1, QStringLiteral("5"));
    keys(QKeySequence::Undo);
    EXPECT_EQ(f.Text1->text(), "100");
    EXPECT_TRUE(shown(f) == star);
    keys(QKeySequence::Undo); // nothing left of its own: the design's step goes
    EXPECT_TRUE(shown(f) == start);
}

TEST_F(UndoTest, NothingIsUndoneWhileAPreviewPlaysOrAFileIsSaved)
{
    auto& f = form();
    emit f.picAmplitude->mouseDown(1, 0, 200, 20);
    emit f.picComplex->mouseDown(1, 0, 300, 90);
    ASSERT_EQ(steps(), 2);
    const Design before = f.design();

    int tried = 0;
    m_platform.onPump = [&](int pump) {
        if (pump == 5) {
            keys(QKeySequence::Undo);
            f.undo();
            ++tried;
            EXPECT_EQ(f.design(), before);
            EXPECT_EQ(steps(), 2);
        }
    };
    f.cmdPreview->setFocus();
    QTest::mouseClick(f.cmdPreview, Qt::LeftButton);
    m_platform.savePath = m_dir.filePath(QStringLiteral("out.ild"));
    m_platform.pumps = 0;
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    EXPECT_EQ(tried, 2);
    EXPECT_EQ(f.design(), before);

    // Once it is over, undo works again.
    f.cmdPreview->setFocus();
    keys(QKeySequence::Undo);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(f.state().CmpCount, 2);
}

} // namespace
