#pragma once

// How Orvanta hangs together
//
//   document/ (no widgets)  Document: the design on show with its samples, its last press values,
//                           the frame it shows and what the lists show (a DocumentState); its
//                           undo stack of StateChanges; the file it belongs to and whether it is
//                           modified (the stack's clean state); open and save of design files
//                           (design_file.h) and the recent designs. Playback: the pace, schedule,
//                           clock and timer of a playback; it tells each frame due and the end.
//                           SaveTask: a SaveJob (export/) whose reports arrive as queued signals.
//                           LaserOutput: the live output to an IDN server or an Ether Dream,
//                           armed or not, through the projector profile (projector_file.h keeps
//                           it). The command line and its jobs without a window (command_line.h,
//                           headless_jobs.h, laser_scan.h).
//                           OscServer: the remote control over OSC, acting as the controls do.
//   MainWindow (this file)  the window: composes the parts below, the menus and the dialogs,
//                           hands what the user does to the Document, the Playback and the save,
//                           and shows what they tell in the parts.
//   EnvelopeEditor (x2)     an envelope's panel with its captions; reports presses.
//   SurfaceWidget           the preview and the panels: a canvas on a QImage. The laser view
//                           reaches the preview as a painter of its frame (laser_view_drawing.h).
//   PreviewKeys             the preview's keys and wheel, which step through the frames.
//   ParameterControls       the controls below the panels; report what the user does.
//   InfoBox                 the frame number and the point count.
//   LaserControl            the live output as the window runs it: the LaserOutput, its
//                           LaserDialog (which starts, arms and fits it; Escape anywhere darkens
//                           and stops it) and the projector profile kept for the next start.
//   RemoteControl           the OscServer with its dialog, the choice kept for the next start
//                           and why the server chosen does not listen.
//   Desktop, OutputFiles    the dialogs and the output files: DesktopPlatform and
//                           SaveFileOutputs (platform.h), or the tests' own.
//
// Data flows one way: a part reports a user action, the Document computes the new design
// (envelope::press, applyPreset, ...) and the frame to show (engine::frameOf) and tells them
// (stateChanged, frameShown), and the window shows them. The title names the document's file,
// marked while the design differs from it, and a modified design is not set aside without a
// question. A playback shows frame i of the sequence (sequence::frameAt) when it is due at the
// playback's pace (sequence::PlaybackSchedule, PlaybackMenu); the preview's keys show any frame i
// the same way; a save is a SaveJob on other threads, handed each new design while it runs. The
// Frame read-out names i while frame i of the sequence is on show, and is empty while the preview
// shows the frame of an edit.

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QString>

#include "document/desktop.h"
#include "engine/settings_file.h"
#include "export/ilda_format.h"
#include "export/output_file.h"
#include "export/playback_schedule.h"
#include "export/projector_profile.h"
#include "window/parameter_controls.h"

class QAction;
class QMenu;

namespace orvanta::document {
class Document;
class LaserView;
struct DocumentState;
class LaserOutput;
struct LaserAddress;
enum class LaserState;
class OscServer;
class Playback;
class RecoveryCopy;
class SaveTask;
}

namespace orvanta::window {

class EnvelopeEditor;
class InfoBox;
class PlaybackMenu;
class LaserControl;
class PreviewKeys;
class RemoteControl;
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

    // The design on show, its history, its file and the frame on show; and the playback.
    document::Document& document() { return *m_document; }
    const document::Document& document() const { return *m_document; }
    const document::Playback& playback() const { return *m_playback; }
    // The preview's laser view: on or off, its scanner and its rate.
    const document::LaserView& laserView() const { return *m_laserView; }

    // Opens a design file as one undo step, which then is the file of the window; one that cannot
    // be opened is refused with a message.
    bool openDesignFile(const QString& path);
    // Opens a design file as the user's choice: a modified design is asked about first.
    void openDesignAsked(const QString& path);
    // At the start: offers the design of a window that ended without closing, kept in its
    // recovery copy (document/recovery.h). True when it was taken back and is on show, modified.
    bool offerRecovery();
    // The window's own recovery copy, written while the design is modified.
    const document::RecoveryCopy& recoveryCopy() const { return *m_recovery; }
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
    // The Playback menu, for the choices of how a preview plays.
    QMenu* playbackBarMenu() const { return m_menus.playbackBar; }

    // Starts the live output of the frame on show to a laser server; the output follows every
    // frame the preview shows until it is stopped: by Stop output, Escape, a failure or a close.
    // It starts unarmed: nothing is lit until armLaserOutput() or the dialog's Arm.
    void startLaserOutput(const document::LaserAddress& address, int pointsPerSecond);
    void stopLaserOutput();
    // Escape: dark at once, then the stop.
    void emergencyStopLaserOutput();
    void armLaserOutput();
    bool isLaserOutputOn() const;
    document::LaserState laserState() const;
    // Takes the projector profile of a file for the output (and keeps it as the one last used);
    // false, with *error naming the file and the field, when it cannot be used: the output then
    // keeps the profile it had.
    bool useProjectorFile(const QString& path, QString* error);
    void useProjectorProfile(const sequence::ProjectorProfile& profile);

    // The remote control: an OSC server listening on "[HOST:]PORT", sending feedback to
    // "HOST:PORT" (none when empty), for the command line (the dialog's own choice is kept apart).
    // Gives the problem, one sentence, when it cannot listen or send there.
    QString startRemoteControl(const QString& listen, const QString& feedback);
    void stopRemoteControl();
    document::OscServer& remoteControl();

    bool isPlaying() const;
    bool isSaving() const { return m_save.task != nullptr; }
    bool isBusy() const { return isPlaying() || isSaving(); }
    // How a playback paces its frames. The window starts with the pace last chosen from the
    // playback menu; setting it here does not keep it for the next start.
    void setPlaybackPace(const sequence::PlaybackPace& pace);
    // The playback's choices, which the preview's menu offers.
    PlaybackMenu* playbackMenu() const { return m_playbackMenu; }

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
    void connectDocument();
    void setUpShortcuts();
    void setTabOrder();
    // What every end of the window does: cancels a save, stops a playback, writes the settings.
    void shutDown();
    // Runs a modal dialog; true when a close came while it was open (the window has closed then).
    bool closedDuringDialog(const std::function<void()>& dialog);

    // the menu bar, the title and what keeps unsaved work (main_window_menus.cpp)
    void setUpMenus();
    void addEditAndPlaybackMenus();
    void updateTitle();
    // Enables the file entries while nothing runs; Preview reads Stop while a preview plays.
    void updateActions(ParameterControls::LockOut lockOut);
    // Undo and Redo are enabled while there is a step to take and nothing runs.
    void updateUndoActions();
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
    // Where a file dialog starts: the design's folder, and its name with the suffix given.
    std::string suggestedPath(const char* suffix) const;

    // the live laser output (main_window_laser.cpp)
    void setUpLaserOutput();
    void loadProjectorProfile();
    void saveProjectorProfile();
    // Writes the profile in use to the config folder, for the next start, when it changed.
    void keepProjectorProfile();

    // the remote control (main_window_remote.cpp)
    void setUpRemoteControl();

    // files (main_window_files.cpp)
    void setUpFileActions();
    QAction* addFileAction(const char* name, const QString& text, const QList<QKeySequence>& keys,
                           document::Desktop::FileDialog dialog);
    // A file dialog of the menus or their shortcuts, then what it is for.
    bool runFileDialog(document::Desktop::FileDialog dialog);

    // showing the document (main_window_edits.cpp)
    void showState(const document::DocumentState& state);
    // Puts a frame on the preview and its point count in the Info box; number is the frame of the
    // sequence it is, 0 for the frame of an edit. The laser output takes it in place of what it
    // has waiting, or, for a frame of a playback (queued), after the playback's frames before it.
    void showFrame(std::shared_ptr<const engine::Frame> frame, int number, bool queued);
    // The frame on the preview, as a laser view while that is on, and its figures in the Info box.
    void showOnPreview(std::shared_ptr<const engine::Frame> frame);

    // playback and save (main_window_jobs.cpp)
    void togglePlayback();
    void showAbout();
    void finishPlayback();
    void startSave();
    void finishSave(const QString& error);
    void cancelSave();
    void setLockOut(ParameterControls::LockOut lockOut);

    // The menus the lock-out and the recent designs change, and the Preview entry.
    struct Menus {
        QAction* play = nullptr;
        QMenu* file = nullptr;
        QMenu* recent = nullptr;
        QMenu* playbackBar = nullptr;
        bool locked = false; // a preview plays or a file is saved
    };
    // The save under way: its task and file, and the file type of the last save, which the next
    // save dialog offers first.
    struct Save {
        std::unique_ptr<document::SaveTask> task;
        QString path;
        sequence::IldaFormat format = sequence::IldaFormat::Indexed;
    };
    // A modal dialog and a close that came while it was open.
    struct Closing {
        bool inDialog = false;        // a file dialog is open
        bool requested = false;       // a close came while it was
        bool withoutQuestion = false; // the close under way asks nothing
    };

    document::Desktop& m_desktop;
    sequence::OutputFiles& m_files;
    QString m_settingsPath;
    document::Document* m_document = nullptr;
    document::Playback* m_playback = nullptr;
    document::LaserView* m_laserView = nullptr;
    document::RecoveryCopy* m_recovery = nullptr;

    SurfaceWidget* m_preview = nullptr;
    EnvelopeEditor* m_amplitudeEditor = nullptr;
    EnvelopeEditor* m_complexityEditor = nullptr;
    ParameterControls* m_controls = nullptr;
    InfoBox* m_infoBox = nullptr;
    PlaybackMenu* m_playbackMenu = nullptr;
    PreviewKeys* m_previewKeys = nullptr;

    Save m_save;
    Closing m_closing;
    Menus m_menus;
    bool m_waitCursor = false;
    LaserControl* m_laser = nullptr;
    RemoteControl* m_remote = nullptr;
};

} // namespace orvanta::window
