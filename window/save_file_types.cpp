/*
 * Maps the save dialog's name filters to ILDA formats and back through one table, in the order
 * offered.
 */
#include "window/save_file_types.h"

#include <array>
#include <utility>

namespace orvanta::window {

namespace {

using sequence::IldaFormat;

// Both filters have the pattern *.ild, so only the whole text tells the formats apart and the
// texts must stay distinct. The first entry is also the fallback of nameFilterOf().
const std::array<std::pair<IldaFormat, const char*>, 2> kFileTypes{{
    {IldaFormat::Indexed, ".ild (*.ild)"},
    {IldaFormat::TrueColor, "ILDA true colour, format 5 (*.ild)"},
}};

} // namespace

QStringList saveNameFilters()
{
    QStringList filters;
    for (const auto& [format, filter] : kFileTypes)
        filters << QString::fromLatin1(filter);
    return filters;
}

QString nameFilterOf(IldaFormat format)
{
    for (const auto& [f, filter] : kFileTypes)
        if (f == format)
            return QString::fromLatin1(filter);
    return QString::fromLatin1(kFileTypes.front().second);
}

IldaFormat formatOfNameFilter(const QString& filter)
{
    for (const auto& [format, text] : kFileTypes)
        if (filter == QLatin1String(text))
            return format;
    return IldaFormat::Indexed;
}

} // namespace orvanta::window
