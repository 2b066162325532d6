#pragma once

// Design files: a figure's design (both envelopes and every parameter control) kept as a small
// versioned JSON document with the suffix ".orvanta".
//
//   {
//       "algorithm": "float",                            "float" or "integer"
//       "amplitude": [[2, 52], [100, 10], [492, 52]],    breakpoints [column, row], panel pixels
//       "color": "red",                                  red green blue white yellow magenta mixed
//       "complexity": [[2, 101], [492, 52]],
//       "factor1": -1.5,                                 division factors, -4..10 in steps of 0.02
//       "factor2": 1.52,
//       "format": "orvanta-design",
//       "frames": 100,                                   10..90 in tens, 100..32000 in hundreds
//       "pointStep": 2,                                  degrees, 1..30
//       "previewColumn": 2,                              envelope column of the frame on show
//       "showPoints": false,
//       "version": 1
//   }
//
// A reader takes every field it knows from any version from 1 on and ignores the others, so a
// file of a newer version opens with what this version knows of it. "previewColumn" may be left
// out: the preview then shows the frame at the first column.

#include <optional>

#include <QByteArray>
#include <QString>

#include "engine/design.h"
#include "export/output_file.h"

namespace orvanta::document {

// The suffix of design files, without the dot.
inline constexpr char kDesignSuffix[] = ORVANTA_DESIGN_SUFFIX;
// The MIME type of design files, as the package registers it.
inline constexpr char kDesignMimeType[] = ORVANTA_DESIGN_MIME_TYPE;
// The largest file taken for a design; the largest real design is a few dozen kilobytes.
inline constexpr qint64 kMaxDesignFileSize = 1 << 20;

// The outcome of reading a design: the design, or what is wrong with the text.
struct DesignRead {
    std::optional<engine::Design> design;
    QString problem; // empty when the design was read
    int column = engine::limits::kFirstColumn; // the envelope column of the preview's frame
};

// The design as the text of a design file, with the envelope column of the frame on show.
QByteArray designToJson(const engine::Design& design, int column = engine::limits::kFirstColumn);

// Reads the text of a design file; a design is given only when it is valid as a whole.
DesignRead designFromJson(const QByteArray& text);

// The text of the design file at path; nothing, with the reason, when it cannot be read or is
// larger than any design.
std::optional<QByteArray> readDesignText(const QString& path, QString& problem);

// Reads the design file at path; the problem, if any, is one sentence naming the file.
DesignRead readDesignFile(const QString& path);

// Writes the design to path through the output files: an older file is replaced only once the
// new one is complete. Gives an empty text on success, else one sentence naming the file and the
// reason.
QString writeDesignFile(sequence::OutputFiles& files, const QString& path, const engine::Design& design,
                        int column = engine::limits::kFirstColumn);

// Writes bytes as the file at path through the output files; gives the reason on failure.
QString writeOutputFile(sequence::OutputFiles& files, const QString& path, const QByteArray& bytes);

} // namespace orvanta::document
