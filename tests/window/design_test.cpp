// The design as one value, and undo and redo of its changes.

#include <memory>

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
    QString amplitudeCount, complexityCount, points, frames, factor1, factor2;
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
}

} // namespace
