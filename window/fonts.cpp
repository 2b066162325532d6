/*
 * Builds the window's two fonts from a list of look-alike families, a style hint, a point size and
 * a weight; both public functions differ only in families and hint.
 */
#include "window/fonts.h"

#include <QStringList>

namespace orvanta::window {

namespace {

QFont font(const QStringList& families, QFont::StyleHint hint, double points, bool bold)
{
    QFont f;
    // Qt tries the families in order, so the earliest one installed wins; the style hint guides
    // the substitute when none of them is there.
    f.setFamilies(families);
    f.setStyleHint(hint);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

QFont sansFont(double points, bool bold)
{
    return font({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")},
                QFont::SansSerif, points, bold);
}

QFont serifFont(double points, bool bold)
{
    return font({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                 QStringLiteral("DejaVu Serif")},
                QFont::Serif, points, bold);
}

} // namespace orvanta::window
