#pragma once

#include <QString>
#include <QStringList>

#include "export/ilda_format.h"

namespace orvanta::window {

// The file types the save dialog offers, the document's own format 0 first.
QStringList saveNameFilters();

// The name filter that stands for a format in the save dialog.
QString nameFilterOf(sequence::IldaFormat format);

// The format that a name filter of saveNameFilters() stands for; format 0 for any other text.
sequence::IldaFormat formatOfNameFilter(const QString& filter);

} // namespace orvanta::window
