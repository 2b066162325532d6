// The window put together from its parts, and what it shows of the values the program logic
// reports. The layout, the start-up and shutdown, the handlers and the lock-out have files of
// their own (vortel_form_*.cpp).

#include "window/vortel_form.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "window/app_icon.h"
#include "window/design_actions.h"
#include "window/points_tooltip.h"

namespace orvanta::window {

VortelForm::VortelForm(sequence::Host& host, QString settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_host(host)
    , m_settingsPath(std::move(settingsPath))
{
    setWindowTitle(QStringLiteral("Orvanta"));
    setWindowIcon(appIcon());
    createControls();
    m_view = std::make_unique<engine::FormView>(engine::FormView{*this, *picAmplitude, *picComplex, *this});
    setUpUndo();
    connectControls();
    setTabOrder();
    Form_Load();
    // The history starts with the design the window opens with.
    startHistory();
    m_designActions = new DesignActions(*this, m_host);
}

VortelForm::~VortelForm()
{
    // The window gives up the focus while all of it still exists: a field that loses the focus
    // shows the value in force, which it reads from the window.
    hide();
}

void VortelForm::showBreakpointCount(engine::Envelope envelope, std::int16_t count)
{
    (envelope == engine::Envelope::Amplitude ? Label3 : Label4)->setText(QString::number(count));
}

void VortelForm::showPointerReadout(engine::Envelope envelope, const std::string& readout)
{
    (envelope == engine::Envelope::Amplitude ? Label13 : Label14)->setText(QString::fromStdString(readout));
}

void VortelForm::showFrameNumber(std::int32_t frame)
{
    Label10->setText(QString::number(frame));
}

void VortelForm::showPlaying(bool playing)
{
    cmdPreview->setText(playing ? QStringLiteral("Stop") : QStringLiteral("Preview"));
}

void VortelForm::showPointsToolTip(int pointCount)
{
    // A playback or a save shows thousands of frames of one count: the text is made again only
    // when the count or the locale changes.
    const QLocale locale;
    if (pointCount == m_toolTipCount && locale == m_toolTipLocale)
        return;
    m_toolTipCount = pointCount;
    m_toolTipLocale = locale;
    Label9->setToolTip(pointsToolTip(pointCount, locale));
    Label8->setToolTip(Label9->toolTip());
}

void VortelForm::showFrame(std::shared_ptr<const engine::Frame> frame)
{
    Label9->setText(QString::number(frame->pointCount()));
    showPointsToolTip(frame->pointCount());
    ++m_framesShown;
    picPreview->showFrame(std::move(frame));
}

} // namespace orvanta::window
