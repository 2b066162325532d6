#include "window/parameters.h"

#include <QStringList>

namespace orvanta::window {

std::optional<float> frameCountAfter(float frameCount, int index)
{
    const float f = frameCount;
    if (index == 0) {
        if (float(f + 100.0f) > 32000.0f)
            return std::nullopt;
        return f < 100.0f ? f + 10.0f : f + 100.0f;
    }
    const float step = f > 100.0f ? 100.0f : 10.0f;
    if (float(f - step) < 2.0f)
        return std::nullopt;
    return f - step;
}

QString factorText(double factor, const QLocale& locale)
{
    // Factors are multiples of 0.02 between -4 and 10: 15 significant digits show each exactly
    // without trailing zeros or an exponent.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(factor, 'g', 15);
}

const std::array<Preset, 6>& presets()
{
    using P = Preset::Panel;
    static const std::array<Preset, 6> list{{
        {"Default", {}, 50, 50, 15},
        {"Star", {{P::Complexity, 101}}, -75, 76, 2},
        {"Vertical Wave", {{P::Complexity, 99}}, 0, 50, 5},
        {"Horizontal wave", {{P::Complexity, 99}}, 50, 0, 5},
        {"Square", {{P::Complexity, 98}, {P::Amplitude, 90}}, 50, -52, 10},
        {"Quellin", {{P::Complexity, 39}, {P::Amplitude, 39}}, 51, 48, 15},
    }};
    return list;
}

QString aboutText()
{
    return QStringList{QStringLiteral("Orvanta"),
                       QStringLiteral("Author: ") + QStringLiteral(ORVANTA_AUTHOR),
                       QStringLiteral("email: ") + QStringLiteral(ORVANTA_CONTACT)}
        .join(QStringLiteral("\r\n"));
}

} // namespace orvanta::window
