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

#include "envelope/frame_arguments.h"
#include "window/accessibility.h"
#include "window/app_icon.h"
#include "window/envelope_editor.h"
#include "window/info_box.h"
#include "window/parameter_controls.h"
#include "window/playback_menu.h"
#include "document/save_task.h"
#include "window/surface_widget.h"
#include "document/system_path.h"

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
    setWindowIcon(appIcon());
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
    m_undoStack = new QUndoStack(this);
    m_undoStack->setUndoLimit(document::kUndoLimit);
    m_playTimer.setSingleShot(true);
    m_playTimer.setTimerType(Qt::PreciseTimer);
    createParts();
    connectParts();
    setUpShortcuts();
    setTabOrder();
    startUp();
    setUpFileActions();
    setUpMenus();
    setUpLaserOutput();
    layout()->activate(); // the window takes its fixed size now, before it is first shown
}

MainWindow::~MainWindow()
{
    // The window gives up the focus while all of it still exists: a field that loses the focus
    // shows the value in force, which it reads from its part.
    hide();
    m_save.reset();
    m_playTimer.stop();
}

void MainWindow::createParts()
{
    // The preview keeps its own black under any desktop theme: the figure colours are fixed.
    QWidget* area = centralWidget();
    m_preview = new SurfaceWidget(QSize(limits::kPreviewSize, limits::kPreviewSize), Qt::black,
                                  SurfaceWidget::Border::Sunken, area);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->move(0, 0);
    m_preview->setAccessibleName(tr("Preview"));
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
    m_playbackMenu = new PlaybackMenu(this);
    m_pace = storedPlaybackPace();
    m_playbackMenu->showPace(m_pace);
}

void MainWindow::connectParts()
{
    using envelope::Envelope;
    connect(m_amplitudeEditor, &EnvelopeEditor::pressed, this,
            [this](float x, float y) { press(Envelope::Amplitude, x, y); });
    connect(m_complexityEditor, &EnvelopeEditor::pressed, this,
            [this](float x, float y) { press(Envelope::Complexity, x, y); });
    const ParameterControls* c = m_controls;
    // Dots, algorithm and colour redraw the preview from the last press values.
    connect(c, &ParameterControls::showPointsToggled, this,
            [this](bool shown) { push(redrawn(edited([shown](engine::Design& d) { d.showPoints = shown; }))); });
    connect(c, &ParameterControls::algorithmChosen, this, [this](int index) {
        push(redrawn(edited(
            [index](engine::Design& d) { d.algorithm = index == 0 ? limits::kAlgFloat : limits::kAlgInteger; })));
    });
    connect(c, &ParameterControls::colorChosen, this, [this](int index) {
        push(redrawn(edited([index](engine::Design& d) { d.color = std::uint8_t(index); })));
    });
    connect(c, &ParameterControls::presetChosen, this, &MainWindow::choosePreset);
    connect(c, &ParameterControls::frameCountStepped, this, &MainWindow::stepFrameCount);
    connect(c, &ParameterControls::factor1Changed, this, [this](int v) { setFactor(document::Gesture::Factor1, v); });
    connect(c, &ParameterControls::factor2Changed, this, [this](int v) { setFactor(document::Gesture::Factor2, v); });
    connect(c, &ParameterControls::pointStepChanged, this, &MainWindow::setPointStep);
    connect(c, &ParameterControls::aboutClicked, this, &MainWindow::showAbout);
    connect(c, &ParameterControls::previewClicked, this, &MainWindow::togglePlayback);
    connect(c, &ParameterControls::saveClicked, this, &MainWindow::startSave);
    connect(&m_playTimer, &QTimer::timeout, this, &MainWindow::showNextPlaybackFrame);
    connect(m_playbackMenu, &PlaybackMenu::paceChosen, this, [this](const sequence::PlaybackPace& pace) {
        setPlaybackPace(pace);
        storePlaybackPace(pace);
    });
    m_preview->installEventFilter(this);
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

void MainWindow::startUp()
{
    engine::Design design;
    // The two saved settings; whatever cannot be read keeps its start value, and unreadable
    // settings show no dots.
    const auto stored = engine::readSettingsFile(document::systemPath(m_settingsPath).toStdString());
    design.showPoints = stored && stored->flag != 0;
    if (stored && stored->step >= limits::kMinPointStep && stored->step <= limits::kMaxPointStep)
        design.pointStep = std::uint8_t(stored->step);

    EnvelopeEditor::drawGrids(*m_amplitudeEditor, *m_complexityEditor);
    document::WindowState start;
    start.design = std::make_shared<const envelope::SampledDesign>(envelope::sampled(std::move(design)));
    // The first frame is the one at the envelopes' first column; the next redraw starts from the
    // last press values of flat envelopes.
    const envelope::FrameArguments first =
        envelope::frameArgumentsAt(*start.design, std::size_t(limits::kFirstColumn));
    start.frame = engine::frameOf(start.design->design, first.amplitude, first.complexity);
    start.lists = m_controls->lists();
    m_startDesign = start.design->design;
    showState(start);
}

// A close asked for while the dialog is open cancels it, and the window closes once it has
// returned: what the dialog answered is then dropped.
void MainWindow::closeWithoutQuestion()
{
    m_closeWithoutQuestion = true;
    if (m_inDialog) {
        // Inside a close that asks, a second close() would be taken for the first one.
        m_closeRequested = true;
        cancelModalDialogs();
        return;
    }
    close();
}

bool MainWindow::closedDuringDialog(const std::function<void()>& dialog)
{
    m_inDialog = true;
    dialog();
    m_inDialog = false;
    if (!m_closeRequested)
        return false;
    m_closeRequested = false;
    close();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_inDialog) {
        // A close can reach the window past a modal dialog only from the program itself: a
        // termination request, which asks nothing.
        m_closeRequested = true;
        m_closeWithoutQuestion = true;
        cancelModalDialogs();
        event->ignore();
        return;
    }
    // The session's end and a termination request close at once. A termination request that
    // comes while the question is open cancels it, and the window then closes all the same.
    const bool asks = !m_closeWithoutQuestion && !qApp->isSavingSession();
    if (asks && !settleUnsavedChanges() && !m_closeWithoutQuestion) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void MainWindow::shutDown()
{
    cancelSave();
    if (isPlaying())
        stopPlayback();
    stopLaserOutput();
    // A settings file that cannot be written does not keep the window open.
    engine::writeSettingsFile(document::systemPath(m_settingsPath).toStdString(), design().pointStep,
                              design().showPoints ? 1 : 0);
}

void MainWindow::terminate()
{
    // The dialogs return as cancelled once their event loops turn; what opened them then finds
    // nothing to do, and a question about unsaved work lets the close go on. A close asked for
    // while one was open is taken over by this end.
    m_closeWithoutQuestion = true;
    cancelModalDialogs();
    m_closeRequested = false;
    shutDown();
    hide();
}

} // namespace orvanta::window
