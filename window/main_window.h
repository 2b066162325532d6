#pragma once

// How Orvanta hangs together
//
//   MainWindow (this file)  the window: keeps the design on show with its samples, the last press
//                           values and the frame on the preview (a WindowState), and composes
//                           the parts below. Every edit computes a new state with the core's
//                           functions and pushes it as one StateChange on the undo stack, whose
//                           redo shows it in the parts.
//   EnvelopeEditor (x2)     an envelope's panel with its captions; reports presses.
//   SurfaceWidget           the preview and the panels: a canvas on a QImage.
//   ParameterControls       the controls below the panels; report what the user does.
//   InfoBox                 the frame number and the point count.
//   SaveTask                a SaveJob (export/) whose reports arrive as queued signals.
//   design files            a Design value as JSON (design_file.h), opened from the File menu,
//                           the preview's menu, their shortcuts, a drop or the command line. The
//                           window keeps the file the design on show belongs to; its title names
//                           it, marked while the design differs from it (the undo stack's clean
//                           state), and a modified design is not set aside without a question.
//   RecentDesigns           the last designs opened or saved, kept in the user's configuration.
//   LaserOutput, LaserDialog  the live output of the frame on show to a laser over IDN (an
//                           IdnOutput of export/ whose reports arrive as queued calls), and the
//                           dialog that starts it; Escape anywhere stops it.
//   Desktop, OutputFiles    the dialogs and the output files: DesktopPlatform and
//                           SaveFileOutputs (platform.h), or the tests' own.
//   command line            what the program is started for (command_line.h): the window, or
//                           an export or a preview picture done without one (headless_jobs.h).
//
// Data flows one way: a part reports a user action, the window computes the new design
// (envelope::press, applyPreset, ...) and the frame to show (engine::frameOf), and shows them.
// A playback is a single-shot QTimer showing frame i of the sequence (sequence::frameAt) when it
// is due at the playback's pace (sequence::PlaybackSchedule, PlaybackMenu); the preview's keys
// show any frame i the same way; a save is a SaveJob on other threads, handed each new design
// while it runs. The Frame read-out names i while frame i of the sequence is on show, and is
// empty while the preview shows the frame of an edit.

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QTimer>

#include "engine/design.h"
#include "engine/settings_file.h"
#include "export/ilda_format.h"
#include "export/output_file.h"
#include "export/playback_schedule.h"
#include "document/desktop.h"
#include "window/parameter_controls.h"
#include "document/state_change.h"

class QAction;
class QMenu;
class QUndoStack;

namespace orvanta::document {
class LaserOutput;
struct LaserAddress;
class SaveTask;
}

namespace orvanta::window {

class EnvelopeEditor;
class InfoBox;
class PlaybackMenu;
class LaserDialog;
class SurfaceWidget;

// The About text: name, author and contact address, one per line.
QString aboutText();

// The main window: a menu bar above the window's own area, which holds the parts.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window and runs the start-up; the desktop gives the dialogs, the files the output
    // files, settingsPath is the settings file to use.
    MainWindow(document::Desktop& desktop, sequence::OutputFiles& files,
               QString settingsPath = QString::fromLatin1(engine::kSettingsFileName), QWidget* parent = nullptr);
    // Hides the window first; cancels a running save (no file is written) and stops a playback.
    ~MainWindow() override;

    // Closes the window as a termination request or the end of the session does: a modified
    // design is not asked about, and an open dialog is cancelled first.
    void closeWithoutQuestion();

    // The design on show.
    const engine::Design& design() const;
    // Shows a design as opening it does: one undo step; the preview shows the frame at the
    // envelope column (the first when none is given), from which the next redraw starts, and the
    // preset list shows no preset.
    void applyDesign(const engine::Design& design, int column = engine::limits::kFirstColumn);
    // Opens a design file as one undo step, which then is the file of the window; one that cannot
    // be opened is refused with a message.
    bool openDesignFile(const QString& path);
    // Saves the design, which then belongs to that file, or the preview as a PNG picture, through
    // the output files; a failure is told with a message. All three are refused while a preview
    // plays or a file is saved.
    bool saveDesignFile(const QString& path);
    bool savePreviewFile(const QString& path);

    // Ends the window at once, asking nothing, for a termination request: the open dialogs and
    // messages are cancelled, a save is abandoned (no file is written, nothing is told), a
    // playback stops, the settings file is written and the window hides. The program ends next.
    void terminate();

    // Undo and redo of the design (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y); refused while busy.
    void undo();
    void redo();
    const QUndoStack& undoStack() const { return *m_undoStack; }
    // The design file the design on show belongs to; empty before the first save.
    const QString& designPath() const { return m_designPath; }
    // The Playback menu, for the choices of how a preview plays.
    QMenu* playbackBarMenu() const { return m_playbackBarMenu; }

    // Starts the live output of the frame on show to a laser server; the output follows every
    // frame the preview shows until it is stopped: by Stop output, Escape, a failure or a close.
    void startLaserOutput(const document::LaserAddress& address, int pointsPerSecond);
    void stopLaserOutput();
    bool isLaserOutputOn() const;

    bool isPlaying() const { return m_playing; }
    bool isSaving() const { return m_save != nullptr; }
    bool isBusy() const { return isPlaying() || isSaving(); }
    // The frame the preview shows.
    std::shared_ptr<const engine::Frame> frameOnShow() const { return m_onShow; }
    // The number (1-based) of the frame of the sequence on show, as the Frame read-out names it;
    // 0 while the preview shows the frame of an edit.
    int frameNumberOnShow() const { return m_numberOnShow; }
    // The envelope column of the frame on show, which a design file keeps.
    int columnOnShow() const;
    // How a playback paces its frames. The window starts with the pace last chosen from the
    // playback menu; setting it here does not keep it for the next start.
    sequence::PlaybackPace playbackPace() const { return m_pace; }
    void setPlaybackPace(const sequence::PlaybackPace& pace);
    // The playback's choices, which the preview's menu offers.
    PlaybackMenu* playbackMenu() const { return m_playbackMenu; }
    // Of the last playback: how long it played on its own clock, and the sum of the times of the
    // frames it showed, in nanoseconds.
    std::int64_t playedNanoseconds() const { return m_playedNs; }
    std::int64_t plannedNanoseconds() const { return m_plannedBeforeNs + m_schedule.planned(); }
    // How many frames have been put on the preview so far.
    int framesShown() const { return m_framesShown; }

signals:
    // A playback ended: at the end of the sequence, by Stop or by a close.
    void playbackFinished();
    // A save ended; an empty text when the file was written and committed, else the message the
    // user was shown. Not emitted for a save cancelled by a close.
    void saveFinished(const QString& error);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Dropped design files, over the window and over its text fields.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // start-up and shutdown (main_window.cpp)
    void createParts();
    void connectParts();
    void setUpShortcuts();
    void setTabOrder();
    void startUp();
    // What every end of the window does: cancels a save, stops a playback, writes the settings.
    void shutDown();
    // Runs a modal dialog; true when a close came while it was open (the window has closed then).
    bool closedDuringDialog(const std::function<void()>& dialog);

    // the menu bar, the title and what keeps unsaved work (main_window_menus.cpp)
    void setUpMenus();
    void updateTitle();
    // Enables the file entries while nothing runs; Preview reads Stop while a preview plays.
    void updateActions(ParameterControls::LockOut lockOut);
    // The file's name as the title and the questions show it.
    QString designName() const;
    // Asks what to do with a modified design before it is set aside; true when the caller may go
    // on: nothing was modified, the changes were saved, or they are to be dropped.
    bool settleUnsavedChanges();
    void newDesign();
    // Ctrl+S: to the design's file, or to a name asked for; true once the file is written.
    bool saveDesign();
    bool saveDesignAs();
    void openDesignWithQuestion();
    void openRecentDesign(const QString& path);
    void fillRecentMenu();
    // The design's file after an open or a save: named in the title, unmodified, and recent.
    void setDesignFile(const QString& path);
    // Where a file dialog starts: the design's folder, and its name with the suffix given.
    std::string suggestedPath(const char* suffix) const;

    // the live laser output (main_window_laser.cpp)
    void setUpLaserOutput();
    void showLaserDialog();

    // files (main_window_files.cpp)
    void setUpFileActions();
    QAction* addFileAction(const char* name, const QString& text, const QList<QKeySequence>& keys,
                           document::Desktop::FileDialog dialog);
    // A file dialog of the menus or their shortcuts, then what it is for.
    bool runFileDialog(document::Desktop::FileDialog dialog);
    // Opens a design file as the user's choice: a modified design is asked about first.
    void openDesignAsked(const QString& path);

    // edits (main_window_edits.cpp)
    // The state on show with the design edited (its envelopes unchanged) and the lists as they
    // show now.
    document::WindowState edited(const std::function<void(engine::Design&)>& edit) const;
    // The state with the frame redrawn from its last press values.
    static document::WindowState redrawn(document::WindowState state);
    // One change: shown, and pushed as an undo step when it shows anything new. Unless the lists
    // are as given, a change of what a preset sets lets the preset list go of its preset.
    void push(document::WindowState after, document::Gesture gesture = document::Gesture::None, bool listsAsGiven = false);
    void editDesign(const std::function<void(engine::Design&)>& edit);
    void showState(const document::WindowState& state);
    // Puts a frame on the preview and its point count in the Info box; number is the frame of the
    // sequence it is, 0 for the frame of an edit. The laser output takes it in place of what it
    // has waiting, or, for a frame of a playback (queued), after the playback's frames before it.
    void showFrame(std::shared_ptr<const engine::Frame> frame, int number, bool queued = false);
    // The preview's keys and wheel step through the frames of the sequence.
    bool stepWithPreview(QEvent* event);
    void showSequenceFrame(int number);
    void press(envelope::Envelope envelope, float x, float y);
    void choosePreset(int index);
    void setFactor(document::Gesture gesture, int scroll);
    void setPointStep(int step);
    void stepFrameCount(engine::FrameCountStep step);

    // playback and save (main_window_jobs.cpp)
    void togglePlayback();
    void showAbout();
    void showNextPlaybackFrame();
    // The playback's timer, set for when the next frame is due.
    void armPlaybackTimer();
    std::int64_t playbackClock() const;
    void stopPlayback();
    void startSave();
    void finishSave(const QString& error);
    void cancelSave();
    void setLockOut(ParameterControls::LockOut lockOut);

    document::Desktop& m_desktop;
    sequence::OutputFiles& m_files;
    QString m_settingsPath;
    document::WindowState m_state;

    SurfaceWidget* m_preview = nullptr;
    EnvelopeEditor* m_amplitudeEditor = nullptr;
    EnvelopeEditor* m_complexityEditor = nullptr;
    ParameterControls* m_controls = nullptr;
    InfoBox* m_infoBox = nullptr;
    QUndoStack* m_undoStack = nullptr;

    std::shared_ptr<const engine::Frame> m_onShow;
    int m_numberOnShow = 0;
    int m_wheelRest = 0; // wheel turns short of a whole step

    PlaybackMenu* m_playbackMenu = nullptr;
    sequence::PlaybackPace m_pace;
    sequence::PlaybackSchedule m_schedule;
    QElapsedTimer m_playClock;
    std::int64_t m_pausedNs = 0;        // the time the playback was held, off its clock
    std::int64_t m_plannedBeforeNs = 0; // frame times planned at an earlier pace of this playback
    std::int64_t m_playedNs = 0;
    QTimer m_playTimer;
    bool m_playing = false;
    int m_playFrame = 0;  // the frame of the playback on show
    int m_playLength = 0; // the frames of the playback
    std::unique_ptr<document::SaveTask> m_save;
    QString m_savePath;
    // The file type of the last save, offered first by the next save dialog.
    sequence::IldaFormat m_saveFormat = sequence::IldaFormat::Indexed;
    int m_framesShown = 0;
    bool m_inDialog = false;       // a file dialog is open
    bool m_closeRequested = false; // a close came while it was
    bool m_closeWithoutQuestion = false; // the close under way asks nothing
    bool m_waitCursor = false;

    QString m_designPath;         // the design's file; empty before the first save
    engine::Design m_startDesign; // the design the window started with, and a new design's
    QAction* m_openAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_savePreviewAction = nullptr;
    QAction* m_playAction = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_playbackBarMenu = nullptr;
    document::LaserOutput* m_laser = nullptr;
    LaserDialog* m_laserDialog = nullptr;
};

} // namespace orvanta::window
