// The design as one value: read from the window, and shown by the window.

#include <algorithm>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include "engine/frame_curve.h"
#include "engine/numeric.h"
#include "envelope/envelope_model.h"
#include "envelope/envelope_panels.h"
#include "window/parameters.h"
#include "window/vortel_form.h"

namespace orvanta::window {

namespace {

using Breakpoints = std::array<std::int16_t, engine::kMaxBreakpoint + 1>;

// Slot 0 of the state's arrays is skipped: a count of 3 reads slots 1 to 3 into points 0 to 2.
// setBreakpoints does the reverse.
std::vector<engine::Breakpoint> breakpointsOf(std::int16_t count, const Breakpoints& columns, const Breakpoints& rows)
{
    // A negative count gives an empty list instead of a huge reserve, and kMaxBreakpoint is the
    // last index the arrays have.
    const int n = std::clamp<int>(count, 0, engine::kMaxBreakpoint);
    std::vector<engine::Breakpoint> points;
    points.reserve(std::size_t(n));
    for (int i = 1; i <= n; ++i)
        points.push_back({columns[std::size_t(i)], rows[std::size_t(i)]});
    return points;
}

void setBreakpoints(const std::vector<engine::Breakpoint>& points, std::int16_t& count, Breakpoints& columns,
                    Breakpoints& rows)
{
    // Points past kMaxBreakpoint are dropped, since slot n must still exist in the arrays.
    const std::size_t n = std::min<std::size_t>(points.size(), engine::kMaxBreakpoint);
    // Clearing first keeps slots of a longer, earlier envelope from staying behind the new ones.
    columns.fill(0);
    rows.fill(0);
    for (std::size_t i = 0; i < n; ++i) {
        columns[i + 1] = points[i].column;
        rows[i + 1] = points[i].row;
    }
    count = std::int16_t(n);
}

// The byte a last-press value keeps for a panel value.
std::uint8_t lastPressValue(double value)
{
    // The clamp comes first because a panel value can lie outside a byte's range.
    return engine::toNearest<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

} // namespace

// Built from m_state alone, not from the controls, so the state has to be up to date with them.
engine::Design VortelForm::design() const
{
    engine::Design d;
    d.amplitude = breakpointsOf(m_state.AmpCount, m_state.AmpX, m_state.AmpY);
    d.complexity = breakpointsOf(m_state.CmpCount, m_state.CmpX, m_state.CmpY);
    // Factors are stored as scroll positions in steps of 0.02: -1.5 becomes -75 and 1.52 becomes
    // 76. Rounding absorbs the floating-point error of the product.
    d.scroll1 = engine::toNearest<std::int16_t>(m_state.Factor1 * 50.0);
    d.scroll2 = engine::toNearest<std::int16_t>(m_state.Factor2 * 50.0);
    d.pointStep = m_state.PointStep;
    d.algorithm = m_state.AlgMode;
    d.color = m_state.ColorSel;
    d.showPoints = m_state.ShowPoints != engine::kFalse;
    d.frameCount = m_state.FrameCount;
    return d;
}

void VortelForm::showDesign(const engine::Design& d)
{
    setBreakpoints(d.amplitude, m_state.AmpCount, m_state.AmpX, m_state.AmpY);
    setBreakpoints(d.complexity, m_state.CmpCount, m_state.CmpX, m_state.CmpY);
    // Columns outside the envelopes hold no samples.
    m_state.AmpSamples.fill(0.0f);
    m_state.CmpSamples.fill(0.0f);
    // Runs after the breakpoints are set and the samples cleared; applyDesign reads the samples
    // afterwards.
    envelope::MakeArrays(m_state);
    envelope::DrawAmplitude(m_state, *picAmplitude);
    envelope::DrawComplex(m_state, *picComplex);
    setCaption(engine::Caption::Label3, std::to_string(m_state.AmpCount));
    setCaption(engine::Caption::Label4, std::to_string(m_state.CmpCount));

    // The controls take their values without reporting them as changes.
    {
        const QSignalBlocker b1(HScroll1);
        const QSignalBlocker b2(HScroll2);
        HScroll1->setValue(d.scroll1);
        HScroll2->setValue(d.scroll2);
    }
    // With the scroll bars' signals blocked, the factors and their labels are set here by hand.
    // Dividing by 50.0 keeps the fraction: 76 gives 1.52.
    m_state.Factor1 = d.scroll1 / 50.0;
    m_state.Factor2 = d.scroll2 / 50.0;
    Label17->setText(factorText(m_state.Factor1));
    Label18->setText(factorText(m_state.Factor2));

    setSliderFromProgram(d.pointStep);
    m_state.PointStep = d.pointStep;

    // Any value other than kAlgInteger falls back to float. The result also serves as the index in
    // Combo1.
    m_state.AlgMode = d.algorithm == engine::kAlgInteger ? engine::kAlgInteger : engine::kAlgFloat;
    if (Combo1->currentIndex() != m_state.AlgMode) {
        const QSignalBlocker b(Combo1);
        Combo1->setCurrentIndex(m_state.AlgMode);
    }
    m_state.ColorSel = d.color;
    // The combo moves only to an entry it has, while the state takes the colour either way.
    if (Combo2->currentIndex() != int(d.color) && int(d.color) < Combo2->count()) {
        const QSignalBlocker b(Combo2);
        Combo2->setCurrentIndex(d.color);
    }
    m_state.ShowPoints = d.showPoints ? engine::kTrue : engine::kFalse;
    {
        const QSignalBlocker b(Check1);
        Check1->setChecked(d.showPoints);
    }
    m_state.FrameCount = d.frameCount;
    setCaption(engine::Caption::Text1, std::to_string(engine::toNearest<std::int32_t>(d.frameCount)));
}

void VortelForm::applyDesign(const engine::Design& d)
{
    // Lives until the function returns, so it spans both the new state and the redraw.
    const DesignChange change(*this);
    showDesign(d);
    // The preview shows the first frame of a long sequence, and the next redraw starts from it.
    const double amplitude = 104.0 - double(m_state.AmpSamples[2]);
    // Samples count downwards from 104: a sample of 101 gives 3, and one above 104 gives a
    // negative value, which lastPressValue raises to 0.
    const double complexity = 104.0 - double(m_state.CmpSamples[2]);
    m_state.LastAmp = lastPressValue(amplitude);
    m_state.LastCmp = lastPressValue(complexity);
    // The draw call takes half the complexity, while LastCmp keeps it whole: 52 is passed as 26.
    // Both values go in unclamped.
    engine::ClickVortelDraw(m_state, *picPreview, *this, float(amplitude), float(complexity / 2.0),
                            m_state.PointStep);
}

} // namespace orvanta::window
