#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "document/laser_output.h"
#include "export/ilda_format.h"
#include "export/projector_profile.h"
#include "export/scanner_model.h"
#include "export/udp_endpoint.h"

namespace orvanta::document {

// The exit status of a command line that the program does not take.
inline constexpr int kUsageExitStatus = 2;

// What the program does once the command line is read.
enum class Task {
    Window,         // opens the window, on designPath when one is given
    Export,         // writes the sequence of each design as an ILDA file, without a window
    PreviewPicture, // writes the preview of one frame of a design as a PNG picture, without a window
    ScanLasers,     // lists the lasers within reach, without a window
    ScanReport,     // writes the scan report of a design's sequence to standard output
};

// What the command line asks for: the window, a job without one, or to end at once with a text.
struct CommandLine {
    QString designPath;            // the design file to open in the window; empty for none
    std::optional<LaserAddress> laser; // the laser server the window starts its output to, if any
    std::optional<sequence::ProjectorProfile> projector; // --projector: the profile the output starts with
    bool arm = false;                  // --arm: the output is lit from its start
    int laserRate = kLaserDefaultPointsPerSecond; // --laser-rate: points per second
    QString osc;                   // where the window's remote control listens, "[HOST:]PORT"; empty for
                                   // the kept choice
    QString oscFeedback;           // where its feedback goes, "HOST:PORT"; empty for none
    std::optional<int> exitStatus; // set when the program ends before any work
    QString output;                // printed before such an end: to standard error for status 2,
                                   // else (help, version) to standard output

    Task task = Task::Window;
    QStringList designs;       // the designs of an export or a picture
    QString outputPath;        // the file to write; "-" for standard output; empty with outputDir
    QString outputDir;         // the folder an export writes NAME.ild to, for each NAME.orvanta
    sequence::IldaFormat format = sequence::IldaFormat::Indexed;
    std::optional<int> frames; // the frame count in place of the design's
    std::optional<int> frame;  // the frame of the sequence a picture shows; none: the design's first
    bool quiet = false;        // no progress on standard error
    unsigned jobs = 0;         // the threads an export computes on; 0: every processor
    // The scanner and the rate of a scan report or of a picture's laser view.
    bool laserView = false;    // the picture is the preview's laser view
    sequence::Scanner scanner = sequence::scanner30K();
    std::int32_t scanRate = sequence::kDefaultScanRate;
};

// The file an export writes for the design at path into the folder: NAME.ild for NAME.orvanta.
QString exportPathFor(const QString& folder, const QString& designPath);

// Reads the program's arguments (the program's name first; file names as pathFromSystem reads
// them), passing over the toolkit's own options (-platform, -style, ...), which the window's
// QApplication takes: the window (on at most one existing design, with --laser a server to send
// it to), a job without a window, or --help or --version. Anything else the program does not take
// ends with the reason and the usage text.
CommandLine readCommandLine(const QStringList& arguments);

} // namespace orvanta::document
