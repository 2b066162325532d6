#pragma once

#include <array>

#include <QLocale>
#include <QWidget>

#include "document/state_change.h"
#include "engine/design.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;

namespace orvanta::window {

// A division factor as its label shows it: the locale's decimal separator, no trailing zeros.
QString factorText(double factor, const QLocale& locale = QLocale());

// The point step slider's tooltip and accessible description, "Point step: 15°", the number as
// the read-outs write it.
QString pointStepText(int step);

// The controls below the panels: the point step, the division factors, the algorithm, colour and
// preset lists, show points, the frame count, Preview, Save and the "?" label. They report what
// the user does with them and show the design they are given; showing a design reports nothing.
class ParameterControls : public QWidget {
    Q_OBJECT

public:
    explicit ParameterControls(QWidget* parent);

    // Every control shows the design's value; the lists are shown with showLists().
    void showDesign(const engine::Design& design);
    // Shows the three lists as the document has them: the design's algorithm and colour, and
    // its preset.
    void showLists(const engine::Design& design, const document::ListChoices& lists);
    // The preset list's text while no preset is chosen.
    static QString noPreset();

    // What stays live while a preview plays or a file is saved.
    enum class LockOut { None, Playback, Save };
    void setLockOut(LockOut lockOut);
    // The Preview button reads "Stop" while a preview plays.
    void showPlaying(bool playing);
    // The number of the gesture on the control that the last change came from.
    int gestureNumber(document::Gesture gesture) const;

signals:
    void pointStepChanged(int step); // by the user only
    void factor1Changed(int scroll);
    void factor2Changed(int scroll);
    void showPointsToggled(bool shown);
    void algorithmChosen(int index);
    void colorChosen(int index);
    void presetChosen(int index);
    void frameCountStepped(engine::FrameCountStep step);
    void previewClicked();
    void saveClicked();
    void aboutClicked();

private:
    void createControls();
    void createLowerControls();
    void nameControls();
    void installGuards();
    void connectControls();
    void fillLists();

    QLabel* m_pointStepCaption = nullptr;
    QSlider* m_pointStepSlider = nullptr;
    QLabel* m_aboutLabel = nullptr;
    QPushButton* m_previewButton = nullptr;
    QCheckBox* m_showPointsBox = nullptr;
    QLabel* m_factorsCaption = nullptr;
    QScrollBar* m_factor1ScrollBar = nullptr;
    QLabel* m_factor1Value = nullptr;
    QLabel* m_algorithmCaption = nullptr;
    QComboBox* m_algorithmList = nullptr;
    QPushButton* m_moreFramesButton = nullptr;
    QLineEdit* m_frameCountField = nullptr;
    QLabel* m_frameCountCaption = nullptr;
    QScrollBar* m_factor2ScrollBar = nullptr;
    QLabel* m_factor2Value = nullptr;
    QPushButton* m_fewerFramesButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QLabel* m_colorCaption = nullptr;
    QComboBox* m_colorList = nullptr;
    QComboBox* m_presetList = nullptr;

    std::int32_t m_frameCount = engine::limits::kStartFrames; // the count in force, for the field
    bool m_sliderSetByProgram = false;
    std::array<int, 4> m_gestureNumbers{};
};

} // namespace orvanta::window
