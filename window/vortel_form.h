#pragma once

// How Orvanta hangs together
//
//   VortelForm (this file)  the one window: owns the PatternState, the controls and the three
//                           drawing surfaces, and wires every event to its handler. Its code is
//                           split by idea: vortel_form.cpp (parts and reports), _layout, _startup
//                           (start-up and shutdown), _handlers, _lockout, design_snapshot and undo.
//   SurfaceWidget           a drawing surface on a QImage (preview and the two envelope panels).
//   DesignActions           the preview's context menu, its shortcuts and dropped files: opens
//                           and saves design files (design_file.h) and saves the preview as PNG.
//   envelope/               the two envelopes: presses edit breakpoints, MakeArrays samples them
//                           per column, DrawAmplitude/DrawComplex show them.
//   engine/                 the PatternState, the frame computation (a frame as a value: its point
//                           records and what the preview draws), ClickVortelDraw, ILDACOLOR and
//                           the settings file.
//   export/                 the frame rule, preview playback and the ILDA save (frames computed
//                           ahead on worker threads). They report to the window through
//                           engine::Form and reach the desktop through sequence::Host, which
//                           DesktopPlatform fills and tests fill with their own.
//
// Data flows one way: an event changes the PatternState, then ClickVortelDraw computes the
// current frame from it, stores it and hands it to the window, whose preview paints it when it
// is next painted. Playback and saving are loops on the window's thread that pump events once
// per frame, so the controls left unlocked act on the frames that follow; a save computes its
// frames ahead on worker threads and drops them when a handler changes what they depend on.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <QLocale>
#include <QWidget>

#include "engine/design.h"
#include "engine/form_view.h"
#include "engine/frame.h"
#include "engine/pattern_state.h"
#include "engine/settings_file.h"
#include "export/host.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"
#include "window/undo.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QUndoStack;

namespace orvanta::window {

class DesignActions;

// The main window.
class VortelForm : public QWidget, public engine::Form, public engine::FrameDisplay {
    Q_OBJECT

public:
    // Builds the window and runs the start-up; the host gives the event loop, the dialogs and the
    // output files, settingsPath is the settings file to use.
    explicit VortelForm(sequence::Host& host, QString settingsPath = QString::fromLatin1(engine::kSettingsFileName),
                        QWidget* parent = nullptr);
    ~VortelForm() override;

    engine::PatternState& state() { return m_state; }
    const engine::PatternState& state() const { return m_state; }

    // The lock-out procedures.
    void DisableControlsForPreview() override;
    void DisableControlsForSaving() override;
    void EnableControls() override;

    // Handlers of the controls, also called directly by the presets and by tests.
    void Check1Click();
    void Combo1Click(int index);
    void Combo2Click(int index);
    void Combo3Click(int index);
    void Command1Click(int index);
    void Command2Click();
    void cmdResetClick();
    void HScroll1Change();
    void HScroll2Change();
    void Slider1Click();
    void Label19Click();
    void cmdPreviewClick();
    void cmdSaveClick();

    // The design the frames are made of: both envelopes and every parameter control.
    engine::Design design() const;
    // Makes a design the window's own: both envelopes with their samples, panels and counts, every
    // parameter control, and the preview showing the design's first frame (that of a sequence of
    // more than 490 frames), from which the next redraw starts. One undo step takes it back.
    void applyDesign(const engine::Design& design);

    // Opening and saving designs and saving the preview picture.
    DesignActions& designActions() { return *m_designActions; }

    // Undo and redo of the design (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y); neither acts while a
    // playback or a save runs.
    void undo();
    void redo();
    const QUndoStack& undoStack() const { return *m_undoStack; }

    // True while a playback or a save runs.
    bool isBusy() const { return m_busy > 0; }
    // How many frames have been computed and shown with their point count so far.
    int framesShown() const { return m_framesShown; }

    // The controls, by their window names.
    SurfaceWidget* picPreview = nullptr;
    SurfaceWidget* picAmplitude = nullptr;
    SurfaceWidget* picComplex = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    std::array<QLabel*, 2> Label5{};
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    ReadoutLabel* Label9 = nullptr;
    ReadoutLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    QSlider* Slider1 = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdPreview = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* Command2 = nullptr;
    std::array<QPushButton*, 2> Command1{};
    QCheckBox* Check1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* HScroll2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // engine::Form: the values the logic reports, in the window's controls
    void showBreakpointCount(engine::Envelope envelope, std::int16_t count) override;
    void showPointerReadout(engine::Envelope envelope, const std::string& readout) override;
    void showFrameNumber(std::int32_t frame) override;
    void showPlaying(bool playing) override;
    bool closeRequested() const override { return m_closeRequested; }
    // engine::FrameDisplay: the frame on the preview, its point count in the "Points" read-out
    void showFrame(std::shared_ptr<const engine::Frame> frame) override;

    void createControls();
    void connectControls();
    void setTabOrder();
    void Form_Load();
    void Form_Unload();
    void redraw();
    // Everything of applyDesign except the preview.
    void showDesign(const engine::Design& design);

    friend class DesignChange;
    void setUpUndo();
    void startHistory();
    void beginDesignChange();
    void endDesignChange(Gesture gesture);
    Snapshot snapshot();
    void restoreSnapshot(const Snapshot& snapshot);
    void setSliderFromProgram(int value);
    // The "Points" tooltip: the frame rates of a frame of this many points.
    void showPointsToolTip(int pointCount);
    // Runs a playback or a save; a close asked for meanwhile is carried out once it is over.
    template <typename Loop>
    void runLoop(Loop loop);

    sequence::Host& m_host;
    QString m_settingsPath;
    engine::PatternState m_state;
    std::unique_ptr<engine::FormView> m_view;
    int m_busy = 0;
    bool m_closeRequested = false;
    bool m_sliderSetByProgram = false;
    bool m_waitPointer = false;
    int m_framesShown = 0;
    int m_toolTipCount = -1;  // the point count the "Points" tooltip was made for
    QLocale m_toolTipLocale; // and the locale it was made in
    // The file type of the last save, offered first by the next save dialog.
    sequence::IldaFormat m_saveFormat = sequence::IldaFormat::Indexed;

    QUndoStack* m_undoStack = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    int m_changeDepth = 0;
    bool m_restoring = false;
    Snapshot m_before;
    std::shared_ptr<const ShownFrame> m_shownFrame; // the frame on show, once a snapshot took it
    int m_shownFrameNumber = 0;                     // frames shown when it was taken
    struct Lists {
        std::array<int, 3> index{};
        std::array<QString, 3> text{};
    } m_lists; // the three lists as the last change or undo left them
    std::array<int, 4> m_gestureNumbers{};
    DesignActions* m_designActions = nullptr;
};

} // namespace orvanta::window
