#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "window/laser_output.h"

namespace orvanta::window {

// The exit status of a command line that the program does not take.
inline constexpr int kUsageExitStatus = 2;

// What the command line asks for: a design to open, or to end at once with a text to print.
struct CommandLine {
    QString designPath;            // the design file to open; empty for none
    std::optional<LaserAddress> laser; // the laser server to start the output to, if any
    std::optional<int> exitStatus; // set when the program ends before any window appears
    QString output;                // printed before such an end: to standard error for status 2,
                                   // else (help, version) to standard output
};

// Reads the program's arguments (the program's name first, the toolkit's own options already
// taken out): at most one existing design file and a laser server to send it to (--laser), or
// --help, or --version. Anything else ends with the reason and the usage line.
CommandLine readCommandLine(const QStringList& arguments);

} // namespace orvanta::window
