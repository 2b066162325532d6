#pragma once

#include <memory>
#include <optional>

#include <QImage>

#include "document/command_line.h"
#include "engine/frame.h"

namespace orvanta::document {

// The exit status of a job that failed: a design that cannot be read or is not valid, or a file
// that could not be written. With several designs the others are still written.
inline constexpr int kFailureExitStatus = 1;

// Opens /dev/null on each of descriptors 0-2 that is closed, so that no file the program opens
// later becomes its standard input, output or error; the first thing at the start. A standard
// output that was closed is remembered: an export or a picture to "-" is then refused.
void openClosedStandardStreams();

// Writes the ILDA file of each design of the command line, as the window's Save does, with no
// window and no display: the files are the window's byte for byte. Progress goes to standard
// error while it is a terminal, errors go there as one line each. SIGINT, SIGTERM, SIGHUP, SIGUSR1
// and SIGALRM end the export with no partial file (an older file stays as it was) and the status
// 128 + the signal. An output that is one of the designs (the same file, links followed) is
// refused before anything is written.
// Needs a QCoreApplication; gives the exit status.
int runExport(const CommandLine& commandLine);

// Writes the scan report of the command line's design (sequence::writeScanReport with its
// scanner and rate, on its threads) to standard output, a JSON line a frame, as they come. Errors
// go to standard error as one line. Needs a QCoreApplication; gives the exit status.
int runScanReport(const CommandLine& commandLine);

// The scanner model of the command line's laser view; null when it asks for none.
std::shared_ptr<const sequence::ScanModel> laserViewModel(const CommandLine& commandLine);

// The frame whose preview picture the command line asks for: the frame the window shows when it
// opens the design, or frame K of its sequence. Nothing once the reason is told (the exit status
// is then kFailureExitStatus). Needs a QCoreApplication.
std::optional<std::shared_ptr<const engine::Frame>> previewFrame(const CommandLine& commandLine);

// Writes the preview picture (the window's preview of the frame, window::previewPicture) as a
// PNG, as the window's "Save preview as PNG" does. Gives the exit status.
int writePreviewPicture(const CommandLine& commandLine, const QImage& picture);

} // namespace orvanta::document
