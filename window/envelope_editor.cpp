#include "window/envelope_editor.h"

#include <QLabel>

#include "envelope/envelope_panels.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

namespace orvanta::window {

namespace {

namespace limits = engine::limits;

// The panel sits below the captions' row.
constexpr int kPanelTop = 16;

} // namespace

EnvelopeEditor::EnvelopeEditor(envelope::Envelope envelope, QWidget* parent)
    : QWidget(parent)
{
    const bool amplitude = envelope == envelope::Envelope::Amplitude;
    const QString role = amplitude ? QStringLiteral("amplitude") : QStringLiteral("complexity");
    setObjectName(role + QStringLiteral("Editor"));

    // The panel keeps its own white under any desktop theme: the envelope colours are fixed.
    m_panel = new SurfaceWidget(QSize(limits::kPanelWidth, limits::kPanelHeight), Qt::white,
                                SurfaceWidget::Border::Flat, this);
    m_panel->setObjectName(role + QStringLiteral("Panel"));
    m_panel->move(0, kPanelTop);
    m_panel->setForeColor(engine::kBlack);

    auto label = [this, &role](const char* name, const QString& text, int x, int width) {
        auto* l = new QLabel(text, this);
        l->setObjectName(role + QLatin1StringView(name));
        l->setGeometry(x, 0, width, 17);
        return l;
    };
    m_caption = label("Caption", amplitude ? QStringLiteral("Amplitude") : QStringLiteral("Complexity"), 0, 73);
    QFont bold = m_caption->font(); // the window's
    bold.setBold(true);
    m_caption->setFont(bold);
    m_countCaption = label("CountCaption", QStringLiteral("Made points"), 184, 81);
    m_count = label("Count", QString::number(engine::flatEnvelope().size()), 264, amplitude ? 41 : 33);
    m_readout = new ReadoutLabel(QString(), this);
    m_readout->setObjectName(role + QStringLiteral("Readout"));
    m_readout->setGeometry(424, 0, 73, 17);

    setFixedSize(m_panel->width(), kPanelTop + m_panel->height());
    connect(m_panel, &SurfaceWidget::mouseDown, this, &EnvelopeEditor::pressed);
    connect(m_panel, &SurfaceWidget::mouseMove, this, &EnvelopeEditor::showPointer);
}

void EnvelopeEditor::drawGrids(EnvelopeEditor& amplitude, EnvelopeEditor& complexity)
{
    envelope::DrawGrids(*amplitude.m_panel, *complexity.m_panel);
}

void EnvelopeEditor::showEnvelope(const engine::Breakpoints& breakpoints)
{
    // The panel keeps what it shows: an envelope shown again is not drawn again.
    if (m_shown && breakpoints == m_breakpoints)
        return;
    m_shown = true;
    m_breakpoints = breakpoints;
    envelope::drawEnvelope(m_breakpoints, *m_panel);
    m_count->setText(QString::number(m_breakpoints.size()));
}

void EnvelopeEditor::setPanelEnabled(bool enabled)
{
    m_panel->setEnabled(enabled);
}

void EnvelopeEditor::showPointer(float x, float y)
{
    m_readout->setText(QString::fromStdString(envelope::readoutText(x, y)));
    m_panel->setPointer(envelope::onBreakpointColumn(m_breakpoints, x) ? engine::Pointer::Cross
                                                                         : engine::Pointer::Arrow);
}

} // namespace orvanta::window
