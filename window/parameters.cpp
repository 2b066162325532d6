#include "window/parameters.h"

#include <QStringList>

namespace orvanta::window {

QString factorText(double factor, const QLocale& locale)
{
    // Factors are multiples of 0.02 between -4 and 10: 15 significant digits show each exactly
    // without trailing zeros or an exponent.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(factor, 'g', 15);
}

QString aboutText()
{
    return QStringList{QStringLiteral("Orvanta"), QStringLiteral("Author: ") + QStringLiteral(ORVANTA_AUTHOR),
                       QStringLiteral("email: ") + QStringLiteral(ORVANTA_CONTACT)}
        .join(QStringLiteral("\r\n"));
}

} // namespace orvanta::window
