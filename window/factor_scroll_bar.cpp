#include "window/factor_scroll_bar.h"

#include <cmath>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>

#include "engine/limits.h"

namespace orvanta::window {

namespace limits = engine::limits;

FactorScrollBar::FactorScrollBar(QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent)
{
    setRange(limits::kFactorScrollMin, limits::kFactorScrollMax);
    setValue(limits::kFactorScrollStart);
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
}

double FactorScrollBar::factor() const
{
    return value() / double(limits::kFactorScale);
}

void FactorScrollBar::setFactor(double factor)
{
    setValue(int(std::lround(factor * limits::kFactorScale)));
}

void FactorScrollBar::keyPressEvent(QKeyEvent* event)
{
    // A scroll bar inverts its keys for the page it scrolls (Up shows what lies above, a lower
    // value); a factor's bar is a control of its own, whose keys follow its arrows. The mouse
    // wheel keeps the scroll bar's direction.
    setInvertedControls(false);
    QScrollBar::keyPressEvent(event);
    setInvertedControls(true);
}

void FactorScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionSlider bar;
    initStyleOption(&bar);
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = style()->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, this).adjusted(2, 2, -2, -2);
    option.backgroundColor = palette().color(QPalette::Button);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace orvanta::window
