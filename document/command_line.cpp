/*
 * Turns the arguments the program was started with into one CommandLine value: a window to open, a
 * job to run without one, or a text and an exit status to end with. readCommandLine() drops the
 * toolkit's options, lets the parser split the rest, and has the read helpers fill the CommandLine
 * step by step. A helper returns an empty string when it took its values and the reason otherwise;
 * the first reason goes through refused(), and what was filled so far is dropped. The helpers
 * share that one CommandLine, so their order matters: the laser's address is in place before the
 * options that depend on it are read.
 */
#include "document/command_line.h"

#include <cmath>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include "document/design_file.h"
#include "document/projector_file.h"
#include "document/system_path.h"
#include "engine/design.h"
#include "engine/limits.h"

namespace orvanta::document {

namespace {

// The messages in the user's language.
struct CommandLineText {
    // Gives the struct a static tr(), so the free functions here can translate without a QObject.
    // The name in the brackets is the context translations are looked up under: changing it cuts
    // the texts off from their existing translations.
    Q_DECLARE_TR_FUNCTIONS(orvanta::document::CommandLine)
};

namespace limits = engine::limits;

// The most threads --jobs takes: far more than any machine the program runs on has processors.
constexpr int kMaxJobs = 1024;

// The lines --help puts in place of the parser's own usage line. They are written by hand and not
// translated, so an option added to Options does not show up here by itself.
QString usageText()
{
    return QStringLiteral(
        "Usage: orvanta [--laser HOST[:PORT]] [FILE.orvanta]\n"
        "       orvanta --laser HOST[:PORT] [--projector PROFILE.json] [--arm] [--laser-rate PPS] [FILE.orvanta]\n"
        "       orvanta --scan-lasers\n"
        "       orvanta --osc [HOST:]PORT [--osc-feedback HOST:PORT] [--laser HOST[:PORT]] [FILE.orvanta]\n"
        "       orvanta --export OUT.ild [--format 0|5] [--frames N] [--jobs N] [--quiet] DESIGN.orvanta\n"
        "       orvanta --output-dir DIR [--format 0|5] [--frames N] [--jobs N] [--quiet] DESIGN.orvanta...\n"
        "       orvanta --preview-png OUT.png [--frame K] [--frames N] DESIGN.orvanta\n"
        "       orvanta --preview-png OUT.png --laser-view [SCANNER] [--rate PPS] [--frame K] [--frames N] DESIGN.orvanta\n"
        "       orvanta --scan-report [SCANNER] [--rate PPS] [--frames N] [--jobs N] DESIGN.orvanta\n"
        "         SCANNER: --scanner 12K|30K|Ideal, or --scanner-hz F --damping Z\n"
        "       orvanta --help | --version\n");
}

// A command line the program does not take: the reason and where to read what it takes, as GNU
// tools tell it.
CommandLine refused(const QString& reason)
{
    // Starts from a fresh CommandLine, so nothing of a half-read line gets out with a refusal. The
    // text is handed back, not printed here.
    CommandLine refusal;
    refusal.exitStatus = kUsageExitStatus;
    refusal.output = QStringLiteral("orvanta: %1\n").arg(reason)
                     + CommandLineText::tr("Try 'orvanta --help' for more information.") + u'\n';
    return refusal;
}

// What --version prints, as GNU tools do: the name and version, then the copyright holder and the
// licence, both from the LICENSE file.
QString versionText()
{
    // ORVANTA_COPYRIGHT is joined to its neighbours at compile time and so has to be a string
    // literal. The version comes from the application object's settings, which must be set before
    // the command line is read for it to appear.
    return QStringLiteral("orvanta %1\n" ORVANTA_COPYRIGHT "\n").arg(QCoreApplication::applicationVersion())
           + CommandLineText::tr("License MIT: <https://opensource.org/licenses/MIT>.\n"
                                 "This is free software: you are free to change and redistribute it.\n"
                                 "There is NO WARRANTY, to the extent permitted by law.\n");
}

// A whole number within min..max, or nothing.
std::optional<int> wholeNumber(const QString& text, int min, int max)
{
    // The base is fixed at ten, so "010" is 10 and "0x10" is refused. A number too large for an
    // int clears ok as well and gives nothing, rather than a wrapped value.
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return n;
}

// Spells an option as the user types it, for a message. The name goes into the translated texts as
// an argument, so a translation cannot alter it.
QString option(const char* name)
{
    return QStringLiteral("--") + QLatin1StringView(name);
}

// The toolkit's own options (Qt's, for the window: -platform, -style, ...), which the window's
// QApplication takes; the program's own options do not see them.
QStringList withoutToolkitOptions(const QStringList& arguments)
{
    // The names whose value follows as the next argument or after "=". A name missing here would
    // be kept and reach the program's own parser, which has no such option.
    static const QSet<QString> withValue{
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),          QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),    QStringLiteral("session"),            QStringLiteral("display"),
        QStringLiteral("geometry"),        QStringLiteral("style"),              QStringLiteral("stylesheet")};
    // These stand alone: the argument after them is kept. Listed among those with a value,
    // "-reverse a.orvanta" would lose the design.
    static const QSet<QString> flags{QStringLiteral("reverse"), QStringLiteral("widgetcount")};
    QStringList kept;
    // The argument at 0 is the program's name and is kept whatever it is, since the parser skips
    // the first entry. For example, {orvanta, -style, fusion, --quiet, a.orvanta} becomes
    // {orvanta, --quiet, a.orvanta}.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // Everything after "--" is a file name, even one such as "-style". The "--" itself is
        // copied too, so that the parser also stops looking for options there.
        if (a == QLatin1StringView("--")) {
            kept << arguments.mid(i);
            break;
        }
        // Qt takes them with one dash or two.
        const QString name = a.startsWith(QLatin1StringView("--")) ? a.mid(2) : a.startsWith(u'-') ? a.mid(1) : QString();
        if (i > 0 && flags.contains(name))
            continue;
        if (i > 0 && withValue.contains(name)) {
            // When the option is the last argument and has no value, this steps past the end and
            // the loop simply finishes.
            ++i; // and its value
            continue;
        }
        // The form "-style=fusion" carries its value in the same argument, so the next one is left
        // alone. The part before the first "=" is what is looked up.
        if (i > 0 && withValue.contains(name.section(u'=', 0, 0)) && name.contains(u'='))
            continue;
        kept << a;
    }
    return kept;
}

} // namespace

// The file an export into a folder writes for one design: the design's own folder is dropped and
// its suffix replaced, so "shows/Rose.orvanta" with the folder "out" gives "out/Rose.ild". Another
// ending stays: "Rose.txt" gives "Rose.txt.ild".
QString exportPathFor(const QString& folder, const QString& designPath)
{
    QString name = QFileInfo(designPath).fileName();
    const QString suffix = QLatin1Char('.') + QLatin1StringView(kDesignSuffix);
    // The suffix counts in upper or lower case. The size test leaves a file named by nothing but
    // the suffix as it is; without it the name would be cut to nothing and the output would be
    // just ".ild".
    if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size())
        name.chop(suffix.size());
    return QDir(folder).filePath(name + QStringLiteral(".ild"));
}

namespace {

// The program's options, in the order the help lists them.
struct Options {
    // In an option with two names the short one comes first and the long one last; the refusals in
    // windowLine() and readLaserValues() take the last, so that they name the long form. The
    // descriptions are translated when an Options is built, so a translator has to be installed by
    // then.
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            CommandLineText::tr("Shows this help and ends.")};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               CommandLineText::tr("Shows the version and ends.")};
    // The "-" gets no special treatment while reading: it goes into outputPath like any other
    // name.
    QCommandLineOption exportTo{
        QStringLiteral("export"),
        CommandLineText::tr("Writes the design's sequence as the ILDA file OUT.ild, \"-\" for standard output."),
        QStringLiteral("OUT.ild")};
    QCommandLineOption outputDir{
        QStringLiteral("output-dir"), CommandLineText::tr("Writes the sequence of each design NAME.orvanta as DIR/NAME.ild."),
        QStringLiteral("DIR")};
    QCommandLineOption format{QStringLiteral("format"),
                              CommandLineText::tr("The ILDA format: 0 (3D, indexed colour; the default) or 5 "
                                                  "(2D, true colour)."),
                              QStringLiteral("0|5")};
    QCommandLineOption frames{QStringLiteral("frames"),
                              CommandLineText::tr("The frame count in place of the design's: 10 to 90 in tens, "
                                                  "100 to 32000 in hundreds."),
                              QStringLiteral("N")};
    QCommandLineOption jobs{QStringList{QStringLiteral("j"), QStringLiteral("jobs")},
                            CommandLineText::tr("Computes the frames on N threads (default: every processor)."),
                            QStringLiteral("N")};
    QCommandLineOption quiet{QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                             CommandLineText::tr("Shows no progress on the terminal.")};
    QCommandLineOption previewPng{
        QStringLiteral("preview-png"),
        CommandLineText::tr("Writes the preview of the design as the PNG picture OUT.png, \"-\" for standard output."),
        QStringLiteral("OUT.png")};
    QCommandLineOption frame{QStringLiteral("frame"),
                             CommandLineText::tr("With --preview-png: frame K of the sequence (default: the frame "
                                                 "the window shows when it opens the design)."),
                             QStringLiteral("K")};
    // The scanner model: the scan report and the laser view.
    QCommandLineOption scanReport{
        QStringLiteral("scan-report"),
        CommandLineText::tr("Writes how far the scanner's path lands from each frame's points, one JSON line a frame, "
                            "to standard output.")};
    QCommandLineOption laserView{QStringLiteral("laser-view"),
                                 CommandLineText::tr("With --preview-png: the preview's laser view, the frame as the "
                                                     "scanner draws it.")};
    QCommandLineOption scanner{QStringLiteral("scanner"),
                               CommandLineText::tr("The scanner: 12K, 30K (the default) or Ideal."),
                               QStringLiteral("NAME")};
    QCommandLineOption scannerHz{QStringLiteral("scanner-hz"),
                                 CommandLineText::tr("A custom scanner's natural frequency in Hz, with --damping."),
                                 QStringLiteral("F")};
    QCommandLineOption damping{QStringLiteral("damping"),
                               CommandLineText::tr("A custom scanner's damping, with --scanner-hz."),
                               QStringLiteral("Z")};
    QCommandLineOption rate{QStringLiteral("rate"),
                            CommandLineText::tr("The scan rate in points per second, 1000 to 100000 (default: "
                                                "30000)."),
                            QStringLiteral("PPS")};
    QCommandLineOption laser{QStringLiteral("laser"),
                             CommandLineText::tr("Starts the laser output to the IDN server at HOST (port 7255 "
                                                 "unless PORT is given; idn:HOST[:PORT] too), or to the Ether "
                                                 "Dream at etherdream:HOST[:PORT] (port 7765), not armed: nothing "
                                                 "is lit until it is armed in the window or with --arm."),
                             QStringLiteral("HOST[:PORT]")};
    QCommandLineOption projector{QStringLiteral("projector"),
                                 CommandLineText::tr("With --laser: the projector profile the output starts with."),
                                 QStringLiteral("PROFILE.json")};
    QCommandLineOption arm{QStringLiteral("arm"),
                           CommandLineText::tr("With --laser: arms the output at once, for a show run from a script: "
                                               "the laser is lit from the start.")};
    QCommandLineOption scanLasers{QStringLiteral("scan-lasers"),
                                  CommandLineText::tr("Lists the IDN servers and Ether Dreams within reach, one a "
                                                      "line: kind, name and address, apart by tabs; then ends.")};
    QCommandLineOption laserRate{QStringLiteral("laser-rate"),
                                 CommandLineText::tr("With --laser: the scan rate, 1000 to 100000 points per second "
                                                     "(default 30000)."),
                                 QStringLiteral("PPS")};
    // The remote control.
    QCommandLineOption osc{QStringLiteral("osc"),
                           CommandLineText::tr("Takes OSC messages on UDP port PORT of this computer (of HOST when "
                                               "given, 0.0.0.0 for every network)."),
                           QStringLiteral("[HOST:]PORT")};
    QCommandLineOption oscFeedback{QStringLiteral("osc-feedback"),
                                   CommandLineText::tr("With --osc: sends the values in force to HOST:PORT after "
                                                       "every change."),
                                   QStringLiteral("HOST:PORT")};

    // The parser matches options by name, so the Options given to it here can afterwards be used
    // as keys for isSet() and value().
    void addTo(QCommandLineParser& parser) const
    {
        // A new member has to be added to this list too, or the parser refuses it as an unknown
        // option. The help prints the options in the order of this list.
        for (const auto* o : {&help, &version, &exportTo, &outputDir, &format, &frames, &jobs, &quiet, &previewPng,
                              &frame, &scanReport, &laserView, &scanner, &scannerHz, &damping, &rate, &laser,
                              &projector, &arm, &laserRate, &scanLasers, &osc, &oscFeedback})
            parser.addOption(*o);
    }
};

// The counterpart of refused() for a line that is complete once its text is shown, the help or the
// version: status 0 instead of the usage error.
CommandLine ended(QString output)
{
    CommandLine done;
    done.exitStatus = 0;
    done.output = std::move(output);
    return done;
}

// The window, on at most one existing design.
CommandLine windowLine(const QCommandLineParser& parser, const Options& o, CommandLine line, const QStringList& files)
{
    // These would have no effect in a window, so they are refused rather than ignored. The last
    // name is the long one: for {"j", "jobs"} the message says --jobs.
    for (const auto* job : {&o.format, &o.frames, &o.jobs, &o.quiet})
        if (parser.isSet(*job))
            return refused(CommandLineText::tr("%1 goes only with --export, --output-dir or --preview-png")
                               .arg(option(job->names().constLast().toLatin1().constData())));
    if (files.size() > 1)
        return refused(CommandLineText::tr("only one design can be opened at a time"));
    // Without a file the line goes on as it is, with the laser and remote control values already
    // read into it.
    if (files.isEmpty())
        return line;
    // The name goes to the system as the bytes it came as (see pathFromSystem).
    struct stat file {};
    // stat follows symbolic links, so a link to a design is judged by the file it leads to. The
    // bytes systemPath() returns are a temporary that lives until the condition is evaluated,
    // which is long enough for the call.
    if (::stat(systemPath(files.constFirst()).constData(), &file) != 0)
        return refused(CommandLineText::tr("%1: no such file").arg(shownPath(files.constFirst())));
    // Folders, pipes and devices exist but are not designs to open, hence a message of their own.
    if (!S_ISREG(file.st_mode))
        return refused(CommandLineText::tr("%1: not a file").arg(shownPath(files.constFirst())));
    // The path is kept as it was given. What is in the file has not been looked at yet, so a file
    // that is no design gets this far.
    line.designPath = files.constFirst();
    return line;
}

// Where a job writes: one file, or a folder that takes a file for each design. Gives the reason
// when the command line cannot be taken.
QString readOutput(const QCommandLineParser& parser, const Options& o, CommandLine& line, const QStringList& files)
{
    // jobLine() calls this when a picture, --export or --output-dir was asked for, so without a
    // picture one of the other two is set.
    const bool picture = parser.isSet(o.previewPng);
    if (picture) {
        // A picture has no ILDA format. Checking here, before readJobValues() looks at the value,
        // means that "--format 7" with a picture is refused for the option and not for the 7.
        if (parser.isSet(o.format))
            return CommandLineText::tr("%1 goes only with --export or --output-dir").arg(option("format"));
        if (parser.isSet(o.jobs))
            return CommandLineText::tr("--jobs goes only with --export, --output-dir or --scan-report");
        line.outputPath = parser.value(o.previewPng);
    } else {
        if (parser.isSet(o.exportTo)) {
            line.outputPath = parser.value(o.exportTo);
        } else {
            line.outputDir = parser.value(o.outputDir);
            // Two designs of one name from different folders would be written to one file.
            QSet<QString> outputs;
            // With the folder "out", "a/Rose.orvanta" and "b/Rose.orvanta" both lead to
            // "out/Rose.ild", and the second would overwrite the first. The whole line is refused
            // before anything is written. The same design given twice is caught in the same way.
            for (const QString& design : files) {
                // cleanPath() removes doubled slashes and "." or ".." steps, so that two spellings
                // of one path compare equal.
                const QString path = QDir::cleanPath(exportPathFor(line.outputDir, design));
                if (outputs.contains(path))
                    return CommandLineText::tr("two designs would be written to %1").arg(path);
                outputs.insert(path);
            }
        }
    }
    // Reached with an empty value, as in --export "": the option counts as set although it names
    // nothing.
    if (line.outputPath.isEmpty() && line.outputDir.isEmpty())
        return CommandLineText::tr("the file to write has no name");
    return {};
}

// The values a job takes: the file type, the frame count, the frame of a picture, the threads.
// Gives the reason when one cannot be taken.
QString readJobValues(const QCommandLineParser& parser, const Options& o, CommandLine& line)
{
    // An option that was not given leaves its field in the CommandLine at the default. This holds
    // for the values below as well.
    if (parser.isSet(o.format)) {
        const QString value = parser.value(o.format);
        // Compares the whole text with one character, so "05" or "0 " is refused and not read as a
        // number.
        if (value == u'0')
            line.format = sequence::IldaFormat::Indexed;
        else if (value == u'5')
            line.format = sequence::IldaFormat::TrueColor;
        else
            return CommandLineText::tr("--format %1: the format is 0 or 5").arg(value);
    }
    if (parser.isSet(o.frames)) {
        const QString value = parser.value(o.frames);
        // The field is filled before it is checked. That does no harm, because the callers drop
        // the whole line when a reason comes back.
        line.frames = wholeNumber(value, limits::kMinFrames, limits::kMaxFrames);
        // Only counts the frame-count buttons reach: every file written here is one the window
        // writes for the same design, and the design file takes no other count.
        if (!line.frames || !engine::isReachableFrameCount(*line.frames))
            return CommandLineText::tr("--frames %1: the frame count is %2 to 90 in tens or 100 to %3 in hundreds")
                .arg(value).arg(limits::kMinFrames).arg(limits::kMaxFrames);
    }
    if (parser.isSet(o.frame)) {
        const QString value = parser.value(o.frame);
        // The design has not been read yet, so the upper limit is the largest count any sequence
        // may have, not this design's. Frame 500 of a design with 100 frames passes here.
        line.frame = wholeNumber(value, 1, limits::kMaxFrames);
        if (!line.frame)
            return CommandLineText::tr("--frame %1: the frame is a whole number from 1 on").arg(value);
    }
    if (parser.isSet(o.jobs)) {
        const QString value = parser.value(o.jobs);
        const auto n = wholeNumber(value, 1, kMaxJobs);
        if (!n)
            return CommandLineText::tr("--jobs %1: the number of threads is 1 to %2").arg(value).arg(kMaxJobs);
        // wholeNumber() has already kept the value at 1 or more, so the change to unsigned cannot
        // wrap.
        line.jobs = unsigned(*n);
    }
    return {};
}

// What goes with --laser: the projector profile, the arming and the scan rate. Gives the reason
// when one cannot be taken.
QString readLaserValues(const QCommandLineParser& parser, const Options& o, CommandLine& line)
{
    // Looks at line.laser and not at the option, so the caller must have read --laser before this
    // runs. Otherwise "--laser HOST --arm" would be refused.
    for (const auto* withLaser : {&o.projector, &o.arm, &o.laserRate})
        if (parser.isSet(*withLaser) && !line.laser)
            return CommandLineText::tr("%1 goes only with --laser")
                .arg(option(withLaser->names().constLast().toLatin1().constData()));
    line.arm = parser.isSet(o.arm);
    if (parser.isSet(o.laserRate)) {
        const QString value = parser.value(o.laserRate);
        const auto rate = wholeNumber(value, kLaserMinPointsPerSecond, kLaserMaxPointsPerSecond);
        if (!rate)
            return CommandLineText::tr("--laser-rate %1: the scan rate is %2 to %3 points per second")
                .arg(value).arg(kLaserMinPointsPerSecond).arg(kLaserMaxPointsPerSecond);
        line.laserRate = *rate;
    }
    if (parser.isSet(o.projector)) {
        QString error;
        // The profile is read while the command line is, so one that cannot be taken ends the
        // program with a reason before a window opens. The text of the refusal comes from the
        // reader itself.
        line.projector = readProjectorFile(parser.value(o.projector), &error);
        if (!line.projector)
            return error;
    }
    return {};
}

// A positive finite number, or nothing.
std::optional<double> positiveNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// The scanner and the rate of a scan report or a picture's laser view. Gives the reason when
// they cannot be taken.
QString readScanner(const QCommandLineParser& parser, const Options& o, CommandLine& line)
{
    // Runs for the window too, where neither option is set, so that a stray --rate or --scanner is
    // refused there instead of being passed over.
    const bool scanning = parser.isSet(o.scanReport) || parser.isSet(o.laserView);
    if (parser.isSet(o.laserView) && !parser.isSet(o.previewPng))
        return CommandLineText::tr("--laser-view goes only with --preview-png");
    // Each of these four has a single name, so the first is the long one. A short name put in
    // front of one would turn up in the message instead.
    for (const auto* choice : {&o.scanner, &o.scannerHz, &o.damping, &o.rate})
        if (parser.isSet(*choice) && !scanning)
            return CommandLineText::tr("%1 goes only with --scan-report or --laser-view")
                .arg(option(choice->names().constFirst().toLatin1().constData()));
    line.laserView = parser.isSet(o.laserView);
    // Either half of a custom scanner is enough to clash with a named one: "--scanner 30K
    // --damping 0.7" is refused for the clash, not for the missing frequency.
    const bool custom = parser.isSet(o.scannerHz) || parser.isSet(o.damping);
    if (parser.isSet(o.scanner)) {
        if (custom)
            return CommandLineText::tr("--scanner and %1 do not go together")
                .arg(parser.isSet(o.scannerHz) ? option("scanner-hz") : option("damping"));
        const QString value = parser.value(o.scanner);
        const std::optional<sequence::Scanner> named = sequence::scannerNamed(value.toStdString());
        if (!named)
            return CommandLineText::tr("--scanner %1: the scanner is 12K, 30K or Ideal").arg(value);
        line.scanner = *named;
    }
    if (custom) {
        // A frequency without a damping, or the reverse, does not describe a scanner, and no
        // default is filled in for the other half. Past these two checks both options are set.
        if (!parser.isSet(o.damping))
            return CommandLineText::tr("--scanner-hz goes only with --damping");
        if (!parser.isSet(o.scannerHz))
            return CommandLineText::tr("--damping goes only with --scanner-hz");
        // The texts are kept beside the numbers so that a refusal can quote what the user typed.
        const QString hzText = parser.value(o.scannerHz);
        const QString dampingText = parser.value(o.damping);
        const std::optional<double> hz = positiveNumber(hzText);
        if (!hz)
            return CommandLineText::tr("--scanner-hz %1: the frequency is a positive number of Hz").arg(hzText);
        const std::optional<double> damping = positiveNumber(dampingText);
        if (!damping)
            return CommandLineText::tr("--damping %1: the damping is a positive number").arg(dampingText);
        line.scanner = *sequence::customScanner(*hz, *damping);
    }
    if (parser.isSet(o.rate)) {
        const QString value = parser.value(o.rate);
        const auto rate = wholeNumber(value, sequence::kMinScanRate, sequence::kMaxScanRate);
        if (!rate)
            return CommandLineText::tr("--rate %1: the rate is %2 to %3 points per second")
                .arg(value).arg(sequence::kMinScanRate).arg(sequence::kMaxScanRate);
        line.scanRate = *rate;
    }
    return {};
}

// The scan report of one design, to standard output.
CommandLine scanReportLine(const QCommandLineParser& parser, const Options& o, CommandLine line, const QStringList& files)
{
    // The report goes to standard output, so readOutput() is not called on this path. What it
    // would have refused has to be refused here: readJobValues() on its own would accept --format.
    line.task = Task::ScanReport;
    if (files.isEmpty())
        return refused(CommandLineText::tr("no design given"));
    if (files.size() > 1)
        return refused(CommandLineText::tr("--scan-report reads one design"));
    if (parser.isSet(o.format))
        return refused(CommandLineText::tr("%1 goes only with --export or --output-dir").arg(option("format")));
    if (parser.isSet(o.frame))
        return refused(CommandLineText::tr("--frame goes only with --preview-png"));
    line.designs = files;
    if (const QString reason = readJobValues(parser, o, line); !reason.isEmpty())
        return refused(reason);
    return line;
}

// An export or a picture, without a window.
CommandLine jobLine(const QCommandLineParser& parser, const Options& o, CommandLine line, const QStringList& files)
{
    // Exactly one of the four tasks is set by the time this is called. With the report and the
    // picture ruled out, what is left is an export to one file or to a folder.
    if (parser.isSet(o.scanReport))
        return scanReportLine(parser, o, std::move(line), files);
    const bool picture = parser.isSet(o.previewPng);
    line.task = picture ? Task::PreviewPicture : Task::Export;
    line.quiet = parser.isSet(o.quiet);
    if (files.isEmpty())
        return refused(CommandLineText::tr("no design given"));
    // One output file can hold one design; a folder takes as many as are given.
    if (!parser.isSet(o.outputDir) && files.size() > 1)
        return refused(CommandLineText::tr("%1 writes one design; several go with --output-dir")
                           .arg(picture ? option("preview-png") : option("export")));
    // Unlike the window's design, these are not looked up on disk here, so a missing file passes
    // the command line.
    line.designs = files;
    // Goes before the values, so that an option that does not belong to the job is reported as
    // such before its value is judged. It also relies on the check above that there is at least
    // one design.
    if (const QString reason = readOutput(parser, o, line, files); !reason.isEmpty())
        return refused(reason);
    if (const QString reason = readJobValues(parser, o, line); !reason.isEmpty())
        return refused(reason);
    return line;
}

// The remote control's endpoints; gives the reason when one cannot be taken.
QString readRemoteControl(const QCommandLineParser& parser, const Options& o, CommandLine& line)
{
    if (parser.isSet(o.oscFeedback) && !parser.isSet(o.osc))
        return CommandLineText::tr("--osc-feedback goes only with --osc");
    if (parser.isSet(o.osc)) {
        const QString value = parser.value(o.osc);
        // The endpoint is parsed to find out whether it can be taken; the line then carries the
        // text as typed, not the parsed result.
        const sequence::UdpEndpointRead read = sequence::parseListenEndpoint(value.toStdString());
        if (!read.endpoint)
            return QStringLiteral("--osc %1").arg(QString::fromStdString(read.problem));
        line.osc = value;
    }
    if (parser.isSet(o.oscFeedback)) {
        const QString value = parser.value(o.oscFeedback);
        // Sending and listening have separate parsers. Going by the usage text, a listening
        // endpoint may be a bare port, while feedback needs a host as well.
        const sequence::UdpEndpointRead read = sequence::parseSendEndpoint(value.toStdString());
        if (!read.endpoint)
            return QStringLiteral("--osc-feedback %1").arg(QString::fromStdString(read.problem));
        line.oscFeedback = value;
    }
    return {};
}

} // namespace

// Reads the whole command line, the program's name first, and returns what to do. The order of the
// checks decides which reason is given when several things are wrong: parser errors first, then
// help and version, then the laser, the remote control, the choice of job, and the scanner.
CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(CommandLineText::tr(
        "Designs animated curve figures for laser projectors. With --export, --output-dir,\n"
        "--preview-png or --scan-report it writes files from design files and ends, without a window."));
    const Options o;
    o.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("FILE.orvanta"),
                                 CommandLineText::tr("A design to open in the window, or the designs to write."),
                                 QStringLiteral("[FILE.orvanta...]"));
    // parse() reports an error to the caller, whereas process() would print it and end the program
    // itself. The toolkit's options have to be gone by now, or the parser would refuse them.
    if (!parser.parse(withoutToolkitOptions(arguments)))
        return refused(parser.errorText());
    // Comes before the checks of how options go together, so "--help" next to a contradictory pair
    // still shows the help. An unknown option has already been refused above.
    if (parser.isSet(o.help)) {
        // The parser's own usage line names the program by the path it was started with.
        const QString options = parser.helpText();
        // Cuts the parser's text after its first line break and puts usageText() in front. Should
        // there be no line break, indexOf() gives -1 and the text is kept whole from position 0.
        return ended(usageText() + options.mid(options.indexOf(u'\n') + 1));
    }
    if (parser.isSet(o.version))
        return ended(versionText());

    // --frame chooses the frame of a picture and of nothing else, whatever else is given.
    if (parser.isSet(o.frame) && !parser.isSet(o.previewPng))
        return refused(CommandLineText::tr("--frame goes only with --preview-png"));

    CommandLine line;
    if (parser.isSet(o.scanLasers)) {
        // Alone: it opens nothing and writes nothing.
        if (parser.optionNames().size() > 1 || !parser.positionalArguments().isEmpty())
            return refused(CommandLineText::tr("--scan-lasers goes alone"));
        line.task = Task::ScanLasers;
        return line;
    }
    if (parser.isSet(o.laser)) {
        line.laser = parseLaserAddress(parser.value(o.laser));
        if (!line.laser)
            return refused(CommandLineText::tr("%1: not a laser's address (HOST[:PORT], idn:HOST[:PORT] or "
                                                   "etherdream:HOST[:PORT])")
                               .arg(parser.value(o.laser)));
    }
    // Called whether or not --laser was given, since it is also what refuses --arm, --projector
    // and --laser-rate without it.
    if (const QString reason = readLaserValues(parser, o, line); !reason.isEmpty())
        return refused(reason);
    if (const QString reason = readRemoteControl(parser, o, line); !reason.isEmpty())
        return refused(reason);
    const QStringList files = parser.positionalArguments();
    // Counts the jobs asked for: none means the window, one is a job, and from two on the line is
    // ambiguous and refused.
    const int tasks = int(parser.isSet(o.exportTo)) + int(parser.isSet(o.outputDir)) + int(parser.isSet(o.previewPng))
                      + int(parser.isSet(o.scanReport));
    if (tasks > 1)
        return refused(CommandLineText::tr("--export, --output-dir, --preview-png and --scan-report do not go together"));
    // Covers the options that depend on --laser too: readLaserValues() has already refused them
    // without it, so none of them can reach a job.
    if (tasks > 0 && line.laser)
        return refused(CommandLineText::tr("--laser goes only with the window"));
    // Has to run before the line is handed on, because the laser view, the scanner and the rate
    // are filled in here and not in jobLine().
    if (const QString reason = readScanner(parser, o, line); !reason.isEmpty())
        return refused(reason);
    // --osc-feedback needs no check of its own, as it is not taken without --osc.
    if (tasks > 0 && !line.osc.isEmpty())
        return refused(CommandLineText::tr("--osc goes only with the window"));
    // One branch is evaluated, so the line is moved once.
    return tasks == 0 ? windowLine(parser, o, std::move(line), files) : jobLine(parser, o, std::move(line), files);
}

} // namespace orvanta::document
