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
//       "lastPress": [60, 31],                           optional: the last press values
//       "previewRedrawn": true,                          optional: the preview shows their redraw
//       "showPoints": false,
//       "version": 1
//   }
//
// A reader takes every field it knows from any version from 1 on and ignores the others, so a
// file of a newer version opens with what this version knows of it. "previewColumn" may be left
// out: the preview then shows the frame at the first column.
//
// A redraw (a factor, the point step, the colour, the algorithm) starts from the last press on
// each panel, which need not be at the preview's column. "lastPress" keeps them, [amplitude,
// complexity] as the redraw uses them, where they differ from the values that stand for the
// envelopes at "previewColumn" (which a file without the key means); "previewRedrawn" is there,
// true, while the preview shows the redraw from them rather than the frame at the column. A
// design whose preview shows the frame at its column and whose last presses are those of the
// column is written without either key, as older versions wrote it, and they ignore the keys.

#include <optional>

#include <QByteArray>
#include <QString>

#include "engine/design.h"
#include "envelope/envelope_model.h"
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
    std::optional<envelope::LastPress> lastPress = std::nullopt; // when the file keeps them ("lastPress")
    bool previewRedrawn = false;                  // "previewRedrawn"
};

// What a design file keeps of the redraw beside the column: the last press values when they are
// not those at the column, and whether the preview shows their redraw.
struct PreviewRedraw {
    std::optional<envelope::LastPress> lastPress = std::nullopt;
    bool redrawn = false;
};

// What tells one version of a file from another: its device and inode (a save that replaces a
// file makes a new one), its size and its modification time.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path, its links followed; nothing when there is no such file.
std::optional<FileStamp> fileStamp(const QString& path);

// The design as the text of a design file, with the envelope column of the frame on show.
QByteArray designToJson(const engine::Design& design, int column = engine::limits::kFirstColumn,
                        const PreviewRedraw& redraw = {});

// Reads the text of a design file; a design is given only when it is valid as a whole.
DesignRead designFromJson(const QByteArray& text);

// The text of the design file at path; nothing, with the reason, when it cannot be read or is
// larger than any design. The stamp, when asked for, is that of the file read.
std::optional<QByteArray> readDesignText(const QString& path, QString& problem, FileStamp* stamp = nullptr);

// Reads the design file at path; the problem, if any, is one sentence naming the file.
DesignRead readDesignFile(const QString& path, FileStamp* stamp = nullptr);

// Writes the design to path through the output files: an older file is replaced only once the
// new one is complete. Gives an empty text on success, else one sentence naming the file and the
// reason.
QString writeDesignFile(sequence::OutputFiles& files, const QString& path, const engine::Design& design,
                        int column = engine::limits::kFirstColumn, const PreviewRedraw& redraw = {});

// Writes bytes as the file at path through the output files; gives the reason on failure.
QString writeOutputFile(sequence::OutputFiles& files, const QString& path, const QByteArray& bytes);

} // namespace orvanta::document
