// The window put together from its parts, its start-up and its shutdown.

#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QUndoStack>

#include "document/document.h"
#include "document/laser_view_choice.h"
#include "document/playback.h"
#include "document/recovery.h"
#include "document/save_task.h"
#include "document/system_path.h"
#include "window/accessibility.h"
#include "window/app_icon.h"
#include "window/envelope_editor.h"
#include "window/info_box.h"
#include "window/parameter_controls.h"
#include "window/playback_menu.h"
#include "window/preview_keys.h"
#include "window/remote_control.h"
#include "window/surface_widget.h"

namespace orvanta::window {

namespace {

namespace limits = engine::limits;

// Ends the open modal dialogs as cancelled, innermost first (an overwrite question above the save
// dialog, then the save dialog itself).
void cancelModalDialogs()
{
    QWidget* last = nullptr;
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (dialog == last)
            break; // it would not close
        last = dialog;
        dialog->reject();
    }
}

// The start design: flat envelopes with the two saved settings; whatever cannot be read keeps its
// start value, and unreadable settings show no dots.
engine::Design startDesign(const QString& settingsPath)
{
    engine::Design design;
    const auto stored = engine::readSettingsFile(document::systemPath(settingsPath).toStdString());
    design.showPoints = stored && stored->flag != 0;
    if (stored && stored->step >= limits::kMinPointStep && stored->step <= limits::kMaxPointStep)
        design.pointStep = std::uint8_t(stored->step);
    return design;
}

} // namespace

MainWindow::MainWindow(document::Desktop& desktop, sequence::OutputFiles& files, QString settingsPath, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_desktop(desktop)
    , m_files(files)
    , m_settingsPath(std::move(settingsPath))
{
    setObjectName(QStringLiteral("mainWindow"));
    installAccessibleInterfaces();
    QFont sans;
    sans.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    sans.setStyleHint(QFont::SansSerif);
    sans.setPointSizeF(8.25);
    setFont(sans);
    // The window's own area keeps its size under the menu bar; the window fits the two.
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("windowArea"));
    area->setFixedSize(771, 360);
    setCentralWidget(area);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_document = new document::Document(startDesign(m_settingsPath), this);
    m_playback = new document::Playback(this);
    m_recovery = new document::RecoveryCopy(*m_document, document::recoveryFolder(), this);
    createParts();
    connectParts();
    connectDocument();
    setUpShortcuts();
    setTabOrder();
    setUpFileActions();
    setUpMenus();
    setUpLaserOutput();
    setUpRemoteControl();
    // Last: the program draws the icon meanwhile (startDrawingAppIcon).
    setWindowIcon(appIcon());
    layout()->activate(); // the window takes its fixed size now, before it is first shown
}

MainWindow::~MainWindow()
{
    // The window gives up the focus while all of it still exists: a field that loses the focus
    // shows the value in force, which it reads from its part.
    hide();
    m_save.task.reset();
    // The document and the playback outlive the window's parts by a little: they tell it nothing
    // more.
    disconnect(m_document, nullptr, this, nullptr);
    disconnect(&m_document->undoStack(), nullptr, this, nullptr);
    disconnect(m_playback, nullptr, this, nullptr);
    disconnect(m_laserView, nullptr, this, nullptr);
    delete m_remote;
    m_remote = nullptr;
    m_playback->stop();
    // The copy stays for the next start unless a close settled the design; its lock goes.
    delete m_recovery;
    m_recovery = nullptr;
}

void MainWindow::createParts()
{
    // The preview keeps its own black under any desktop theme: the figure colours are fixed.
    QWidget* area = centralWidget();
    m_preview = new SurfaceWidget(QSize(limits::kPreviewSize, limits::kPreviewSize), Qt::black,
                                  SurfaceWidget::Border::Sunken, area);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->move(0, 0);
    // Named apart from the Preview button, which plays the sequence.
    m_preview->setAccessibleName(tr("Figure preview"));
    m_amplitudeEditor = new EnvelopeEditor(envelope::Envelope::Amplitude, area);
    m_amplitudeEditor->move(272, 0);
    // The complexity captions lie on the amplitude panel's bottom border, above it.
    m_complexityEditor = new EnvelopeEditor(envelope::Envelope::Complexity, area);
    m_complexityEditor->move(272, 120);
    m_controls = new ParameterControls(area);
    // The Info box's title lies on the Preview button's bottom row, above it.
    m_infoBox = new InfoBox(area);
    m_infoBox->setGeometry(8, 296, 129, 57);
    // The controls' part reaches under the preview's lower corner, where it has no control: the
    // preview lies above it and takes the mouse there.
    m_preview->raise();
    m_previewKeys = new PreviewKeys(*m_preview, *m_document, this);
    m_playbackMenu = new PlaybackMenu(this);
    m_playback->setPace(storedPlaybackPace());
    m_playbackMenu->showPace(m_playback->pace());
    m_laserView = new document::LaserView(document::storedLaserViewChoice(),
                                          document::laserViewRate(m_playback->pace()), this);
    m_playbackMenu->showLaserView(m_laserView->choice());
}

void MainWindow::connectParts()
{
    using envelope::Envelope;
    document::Document* d = m_document;
    connect(m_amplitudeEditor, &EnvelopeEditor::pressed, d, [d](float x, float y) { d->press(Envelope::Amplitude, x, y); });
    connect(m_complexityEditor, &EnvelopeEditor::pressed, d,
            [d](float x, float y) { d->press(Envelope::Complexity, x, y); });
    const ParameterControls* c = m_controls;
    connect(c, &ParameterControls::showPointsToggled, d, &document::Document::setShowPoints);
    connect(c, &ParameterControls::algorithmChosen, d, &document::Document::chooseAlgorithm);
    connect(c, &ParameterControls::colorChosen, d, &document::Document::chooseColor);
    connect(c, &ParameterControls::presetChosen, d, &document::Document::applyPreset);
    connect(c, &ParameterControls::frameCountStepped, d, &document::Document::stepFrameCount);
    // The steps of one drag or held key merge: the controls number their gestures.
    using document::Gesture;
    connect(c, &ParameterControls::factor1Changed, d,
            [d, c](int v) { d->setFactor(Gesture::Factor1ScrollBar, v, c->gestureNumber(Gesture::Factor1ScrollBar)); });
    connect(c, &ParameterControls::factor2Changed, d,
            [d, c](int v) { d->setFactor(Gesture::Factor2ScrollBar, v, c->gestureNumber(Gesture::Factor2ScrollBar)); });
    connect(c, &ParameterControls::pointStepChanged, d,
            [d, c](int step) { d->setPointStep(step, c->gestureNumber(Gesture::PointStepSlider)); });
    connect(c, &ParameterControls::aboutClicked, this, &MainWindow::showAbout);
    connect(c, &ParameterControls::previewClicked, this, &MainWindow::togglePlayback);
    connect(c, &ParameterControls::saveClicked, this, &MainWindow::startSave);
    connect(m_playbackMenu, &PlaybackMenu::paceChosen, this, [this](const sequence::PlaybackPace& pace) {
        setPlaybackPace(pace);
        storePlaybackPace(pace);
    });
    connect(m_playbackMenu, &PlaybackMenu::laserViewChosen, this, [this](const document::LaserViewChoice& choice) {
        m_laserView->setChoice(choice);
        document::storeLaserViewChoice(choice);
    });
    // The frame on show is drawn again as the new laser view, or as the preview without one.
    connect(m_laserView, &document::LaserView::changed, this, [this] { showOnPreview(m_document->frameOnShow()); });
}

void MainWindow::connectDocument()
{
    connect(m_document, &document::Document::stateChanged, this, &MainWindow::showState);
    connect(m_document, &document::Document::frameShown, this, &MainWindow::showFrame);
    // A playback and a save compute their next frames from the design on show.
    connect(m_document, &document::Document::designChanged, this,
            [this](std::shared_ptr<const envelope::SampledDesign> design) {
                m_playback->setDesign(design);
                if (m_save.task)
                    m_save.task->setDesign(std::move(design));
            });
    connect(m_playback, &document::Playback::frameDue, m_document,
            [this](int number, std::shared_ptr<const engine::Frame> frame) {
                // Every frame of the playback reaches the laser in turn, at the laser's frame times.
                m_document->showSequenceFrame(std::move(frame), number, true);
            });
    connect(m_playback, &document::Playback::finished, this, &MainWindow::finishPlayback);
    // The window shows what the document started with.
    EnvelopeEditor::drawGrids(*m_amplitudeEditor, *m_complexityEditor);
    showState(m_document->state());
    showFrame(m_document->frameOnShow(), 0, false);
}

void MainWindow::setUpShortcuts()
{
    auto* undoAction = new QAction(tr("&Undo"), this);
    undoAction->setObjectName(QStringLiteral("undo"));
    undoAction->setShortcuts(QKeySequence::Undo);
    auto* redoAction = new QAction(tr("&Redo"), this);
    redoAction->setObjectName(QStringLiteral("redo"));
    // Ctrl+Shift+Z and Ctrl+Y redo wherever the desktop's own redo key is something else.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        if (!redoKeys.contains(key))
            redoKeys << key;
    redoAction->setShortcuts(redoKeys);
    for (QAction* action : {undoAction, redoAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(undoAction, &QAction::triggered, this, &MainWindow::undo);
    connect(redoAction, &QAction::triggered, this, &MainWindow::redo);
}

void MainWindow::setTabOrder()
{
    static constexpr const char* kOrder[] = {
        "preview",         "amplitudePanel", "complexityPanel",   "pointStepSlider",   "previewButton",
        "frameCountField", "moreFramesButton", "fewerFramesButton", "saveButton",       "showPointsBox",
        "algorithmList",   "colorList",      "factor1ScrollBar",  "factor2ScrollBar", "presetList", "aboutLabel"};
    QWidget* previous = nullptr;
    for (const char* name : kOrder) {
        auto* widget = findChild<QWidget*>(QLatin1StringView(name));
        if (qobject_cast<SurfaceWidget*>(widget))
            widget->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// A close asked for while the dialog is open cancels it, and the window closes once it has
// returned: what the dialog answered is then dropped.
void MainWindow::closeWithoutQuestion()
{
    m_closing.withoutQuestion = true;
    if (m_closing.inDialog) {
        // Inside a close that asks, a second close() would be taken for the first one.
        m_closing.requested = true;
        cancelModalDialogs();
        return;
    }
    close();
}

bool MainWindow::closedDuringDialog(const std::function<void()>& dialog)
{
    m_closing.inDialog = true;
    dialog();
    m_closing.inDialog = false;
    if (!m_closing.requested)
        return false;
    m_closing.requested = false;
    close();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing.inDialog) {
        // A close can reach the window past a modal dialog only from the program itself: a
        // termination request, which asks nothing.
        m_closing.requested = true;
        m_closing.withoutQuestion = true;
        cancelModalDialogs();
        event->ignore();
        return;
    }
    // The session's end and a termination request close at once. A termination request that
    // comes while the question is open cancels it, and the window then closes all the same.
    const bool asks = !m_closing.withoutQuestion && !qApp->isSavingSession();
    if (asks && !settleUnsavedChanges() && !m_closing.withoutQuestion) {
        event->ignore();
        return;
    }
    shutDown();
    // A close that asked has settled the design (saved, discarded, or unmodified): its copy goes.
    // One that asked nothing keeps it, with the latest change, for the next start.
    if (m_closing.withoutQuestion || qApp->isSavingSession())
        m_recovery->flush();
    else
        m_recovery->remove();
    event->accept();
}

void MainWindow::shutDown()
{
    cancelSave();
    m_playback->stop();
    stopLaserOutput();
    keepProjectorProfile();
    m_remote->server().close();
    // A settings file that cannot be written does not keep the window open.
    engine::writeSettingsFile(document::systemPath(m_settingsPath).toStdString(),
                              m_document->design().pointStep, m_document->design().showPoints ? 1 : 0);
}

void MainWindow::terminate()
{
    // The dialogs return as cancelled once their event loops turn; what opened them then finds
    // nothing to do, and a question about unsaved work lets the close go on. A close asked for
    // while one was open is taken over by this end.
    m_closing.withoutQuestion = true;
    cancelModalDialogs();
    m_closing.requested = false;
    shutDown();
    m_recovery->flush();
    hide();
}

bool MainWindow::offerRecovery()
{
    bool recovered = false;
    if (isBusy()
        || closedDuringDialog([&] { recovered = document::offerRecovery(*m_document, m_desktop, *m_recovery); }))
        return false;
    return recovered;
}

} // namespace orvanta::window
