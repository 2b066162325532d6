#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include "document/design_file.h"
#include "document/state_change.h"
#include "engine/design.h"
#include "envelope/envelope_model.h"
#include "envelope/frame_arguments.h"
#include "export/output_file.h"

namespace orvanta::document {

// The frame arguments of the frame a design file's preview shows: the redraw from its last press
// values, or the frame at its column.
envelope::FrameArguments openingFrameArguments(const envelope::SampledDesign& design, const DesignRead& read);

// The design on show, as Qt's Undo Framework example keeps its document: the design with its
// samples and last press values, the frame it shows and what the lists show (a DocumentState),
// the undo stack whose steps put states back, the file the design belongs to and whether it
// differs from it (the stack's clean state), and the frame the preview shows.
//
// Every edit computes the new state with the core's functions from what it is given and pushes
// it as one StateChange; its redo shows it, and stateChanged() tells the window. The frame of an
// edit goes on show (frameShown) unless the document is held: while a preview plays or a file is
// saved the frames of the sequence are shown in its place.
class Document : public QObject {
    Q_OBJECT

public:
    // Starts on the design with flat envelopes, showing the frame at the first column.
    explicit Document(const engine::Design& start, QObject* parent = nullptr);
    // Tells nothing more: the undo stack's end is no change of the file.
    ~Document() override;

    const DocumentState& state() const { return m_state; }
    const engine::Design& design() const { return m_state.design->design; }
    // The design the document started with, which New shows again.
    const engine::Design& startDesign() const { return m_startDesign; }
    QUndoStack& undoStack() { return m_undoStack; }
    const QUndoStack& undoStack() const { return m_undoStack; }

    // The edits, each one undo step when it shows anything new. The gesture number tells the
    // steps of one drag or held key apart from the next one's, so that they merge.
    void press(envelope::Envelope envelope, float x, float y);
    void applyPreset(int index);
    void setFactor(Gesture gesture, int scroll, int gestureNumber);
    void setPointStep(int step, int gestureNumber);
    void setShowPoints(bool shown);
    void chooseAlgorithm(int index);
    void chooseColor(int index);
    void stepFrameCount(engine::FrameCountStep step);
    // Sets a frame count the frame-count buttons reach, as one step; any other is not taken.
    void setFrameCount(int count);
    // Shows a design as opening it does: the preview shows the frame at the column (the first
    // when none is given), from which the next redraw starts, and the preset list no preset. A
    // design file's last press values and redraw, when it keeps them, are shown as they were.
    void applyDesign(const engine::Design& design, int column = engine::limits::kFirstColumn,
                     const PreviewRedraw& redraw = {});
    void undo() { m_undoStack.undo(); }
    void redo() { m_undoStack.redo(); }

    // The design file the design belongs to; empty before the first save or open.
    const QString& path() const { return m_path; }
    bool isModified() const { return !m_undoStack.isClean(); }
    // Opens a design file as one undo step, which then is the document's file; gives the
    // problem (one sentence naming the file) when it cannot be opened.
    QString open(const QString& path);
    // Saves the design through the output files, which then belongs to that file; gives the
    // problem when it could not be written.
    QString save(const QString& path, sequence::OutputFiles& files);
    // New: the start design as one undo step, belonging to no file and unmodified.
    void renew();
    // Shows a design taken back from a recovery copy as one undo step: it belongs to path (none
    // for an untitled design) and is modified, as it was when its window ended.
    void restore(const DesignRead& read, const QString& path);
    // Whether the design's file now differs (size, modification time, inode) from the one this
    // document last read or wrote: someone else wrote it. False with no file, or none there.
    bool fileChangedElsewhere() const;
    // The same, as the watch on the file last saw it: fileChanged() tells each change of it.
    bool isChangedOnDisk() const { return m_changedOnDisk; }
    // What a design file keeps of the preview beside its column (see design_file.h).
    PreviewRedraw previewRedraw() const;

    // The frame the preview shows, and its number (1-based) in the sequence: 0 for the frame of
    // an edit.
    const std::shared_ptr<const engine::Frame>& frameOnShow() const { return m_onShow; }
    int frameNumberOnShow() const { return m_numberOnShow; }
    // The envelope column of the frame on show, which a design file keeps.
    int columnOnShow() const;
    // How many frames have been put on show so far.
    int framesShown() const { return m_framesShown; }
    // Puts frame number of the sequence on show, as a playback or a save shows it; queued for a
    // playback's frame, which the live output sends after the frames before it.
    void showSequenceFrame(std::shared_ptr<const engine::Frame> frame, int number, bool queued = false);
    // Puts frame number (1..the sequence's length) of the sequence on show as the preview's keys
    // step to it; a frame that cannot be computed is not shown, and the preview keeps what it shows.
    void showFrameOfSequence(int number);
    // While held, the frame of an edit is not put on show.
    void setHeld(bool held) { m_held = held; }

signals:
    // The state on show changed: by an edit, an undo or a redo.
    void stateChanged(const orvanta::document::DocumentState& state);
    // The design changed (not only the frame or the lists): a playback's and a save's next
    // frames are computed from it.
    void designChanged(std::shared_ptr<const envelope::SampledDesign> design);
    // A frame went on show; number 0 for the frame of an edit.
    void frameShown(std::shared_ptr<const engine::Frame> frame, int number, bool queued);
    // The document's file, its modified state or whether it was changed on disk changed.
    void fileChanged();

private:
    friend class StateChange;
    // The state with the design edited (its envelopes unchanged).
    DocumentState edited(const std::function<void(engine::Design&)>& edit) const;
    // One change: shown, and pushed as an undo step when it shows anything new. Unless the lists
    // are as given, a change of what a preset sets lets the preset list go of its preset.
    void push(DocumentState after, Gesture gesture = Gesture::None, int gestureNumber = 0, bool listsAsGiven = false);
    // What undo and redo do: shows the state.
    void show(const DocumentState& state);
    void setPath(const QString& path, std::optional<FileStamp> stamp);
    // Watches the document's file, as last read or written (stamp), for changes by others.
    void watchFile(std::optional<FileStamp> stamp);
    void fileChangedOnDisk();

    QUndoStack m_undoStack;
    DocumentState m_state;
    engine::Design m_startDesign;
    QString m_path;
    std::optional<FileStamp> m_stamp;
    QFileSystemWatcher m_watcher;
    bool m_changedOnDisk = false;
    std::shared_ptr<const engine::Frame> m_onShow;
    int m_numberOnShow = 0;
    int m_framesShown = 0;
    bool m_held = false;
};

} // namespace orvanta::document
