#include "document/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include "document/design_file.h"
#include "document/system_path.h"
#include "engine/design.h"
#include "engine/limits.h"

namespace orvanta::document {

namespace {

// The messages in the user's language.
struct CommandLineText {
    Q_DECLARE_TR_FUNCTIONS(orvanta::document::CommandLine)
};

namespace limits = engine::limits;

// The most threads --jobs takes: far more than any machine the program runs on has processors.
constexpr int kMaxJobs = 1024;

QString usageText()
{
    return QStringLiteral(
        "Usage: orvanta [--laser HOST[:PORT]] [FILE.orvanta]\n"
        "       orvanta --export OUT.ild [--format 0|5] [--frames N] [--jobs N] [--quiet] DESIGN.orvanta\n"
        "       orvanta --output-dir DIR [--format 0|5] [--frames N] [--jobs N] [--quiet] DESIGN.orvanta...\n"
        "       orvanta --preview-png OUT.png [--frame K] [--frames N] DESIGN.orvanta\n"
        "       orvanta --help | --version\n");
}

// A command line the program does not take: the reason and where to read what it takes, as GNU
// tools tell it.
CommandLine refused(const QString& reason)
{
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
    return QStringLiteral("orvanta %1\n" ORVANTA_COPYRIGHT "\n").arg(QCoreApplication::applicationVersion())
           + CommandLineText::tr("License MIT: <https://opensource.org/licenses/MIT>.\n"
                                 "This is free software: you are free to change and redistribute it.\n"
                                 "There is NO WARRANTY, to the extent permitted by law.\n");
}

// A whole number within min..max, or nothing.
std::optional<int> wholeNumber(const QString& text, int min, int max)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return n;
}

QString option(const char* name)
{
    return QStringLiteral("--") + QLatin1StringView(name);
}

// The toolkit's own options (Qt's, for the window: -platform, -style, ...), which the window's
// QApplication takes; the program's own options do not see them.
QStringList withoutToolkitOptions(const QStringList& arguments)
{
    static const QSet<QString> withValue{
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),          QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),    QStringLiteral("session"),            QStringLiteral("display"),
        QStringLiteral("geometry"),        QStringLiteral("style"),              QStringLiteral("stylesheet")};
    static const QSet<QString> flags{QStringLiteral("reverse"), QStringLiteral("widgetcount")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1StringView("--")) {
            kept << arguments.mid(i);
            break;
        }
        // Qt takes them with one dash or two.
        const QString name = a.startsWith(QLatin1StringView("--")) ? a.mid(2) : a.startsWith(u'-') ? a.mid(1) : QString();
        if (i > 0 && flags.contains(name))
            continue;
        if (i > 0 && withValue.contains(name)) {
            ++i; // and its value
            continue;
        }
        if (i > 0 && withValue.contains(name.section(u'=', 0, 0)) && name.contains(u'='))
            continue;
        kept << a;
    }
    return kept;
}

} // namespace

QString exportPathFor(const QString& folder, const QString& designPath)
{
    QString name = QFileInfo(designPath).fileName();
    const QString suffix = QLatin1Char('.') + QLatin1StringView(kDesignSuffix);
    if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size())
        name.chop(suffix.size());
    return QDir(folder).filePath(name + QStringLiteral(".ild"));
}

namespace {

// The program's options, in the order the help lists them.
struct Options {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            CommandLineText::tr("Shows this help and ends.")};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               CommandLineText::tr("Shows the version and ends.")};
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
    QCommandLineOption laser{QStringLiteral("laser"),
                             CommandLineText::tr("Starts the laser output to the IDN server at HOST (port 7255 "
                                                 "unless PORT is given)."),
                             QStringLiteral("HOST[:PORT]")};

    void addTo(QCommandLineParser& parser) const
    {
        for (const auto* o : {&help, &version, &exportTo, &outputDir, &format, &frames, &jobs, &quiet, &previewPng,
                              &frame, &laser})
            parser.addOption(*o);
    }
};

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
    for (const auto* job : {&o.format, &o.frames, &o.jobs, &o.quiet})
        if (parser.isSet(*job))
            return refused(CommandLineText::tr("%1 goes only with --export, --output-dir or --preview-png")
                               .arg(option(job->names().constLast().toLatin1().constData())));
    if (files.size() > 1)
        return refused(CommandLineText::tr("only one design can be opened at a time"));
    if (files.isEmpty())
        return line;
    // The name goes to the system as the bytes it came as (see pathFromSystem).
    struct stat file {};
    if (::stat(systemPath(files.constFirst()).constData(), &file) != 0)
        return refused(CommandLineText::tr("%1: no such file").arg(shownPath(files.constFirst())));
    if (!S_ISREG(file.st_mode))
        return refused(CommandLineText::tr("%1: not a file").arg(shownPath(files.constFirst())));
    line.designPath = files.constFirst();
    return line;
}

// Where a job writes: one file, or a folder that takes a file for each design. Gives the reason
// when the command line cannot be taken.
QString readOutput(const QCommandLineParser& parser, const Options& o, CommandLine& line, const QStringList& files)
{
    const bool picture = parser.isSet(o.previewPng);
    if (picture) {
        if (parser.isSet(o.format) || parser.isSet(o.jobs))
            return CommandLineText::tr("%1 goes only with --export or --output-dir")
                .arg(parser.isSet(o.format) ? option("format") : option("jobs"));
        line.outputPath = parser.value(o.previewPng);
    } else {
        if (parser.isSet(o.exportTo)) {
            line.outputPath = parser.value(o.exportTo);
        } else {
            line.outputDir = parser.value(o.outputDir);
            // Two designs of one name from different folders would be written to one file.
            QSet<QString> outputs;
            for (const QString& design : files) {
                const QString path = QDir::cleanPath(exportPathFor(line.outputDir, design));
                if (outputs.contains(path))
                    return CommandLineText::tr("two designs would be written to %1").arg(path);
                outputs.insert(path);
            }
        }
    }
    if (line.outputPath.isEmpty() && line.outputDir.isEmpty())
        return CommandLineText::tr("the file to write has no name");
    return {};
}

// The values a job takes: the file type, the frame count, the frame of a picture, the threads.
// Gives the reason when one cannot be taken.
QString readJobValues(const QCommandLineParser& parser, const Options& o, CommandLine& line)
{
    if (parser.isSet(o.format)) {
        const QString value = parser.value(o.format);
        if (value == u'0')
            line.format = sequence::IldaFormat::Indexed;
        else if (value == u'5')
            line.format = sequence::IldaFormat::TrueColor;
        else
            return CommandLineText::tr("--format %1: the format is 0 or 5").arg(value);
    }
    if (parser.isSet(o.frames)) {
        const QString value = parser.value(o.frames);
        line.frames = wholeNumber(value, limits::kMinFrames, limits::kMaxFrames);
        // Only counts the frame-count buttons reach: every file written here is one the window
        // writes for the same design, and the design file takes no other count.
        if (!line.frames || !engine::isReachableFrameCount(*line.frames))
            return CommandLineText::tr("--frames %1: the frame count is %2 to 90 in tens or 100 to %3 in hundreds")
                .arg(value).arg(limits::kMinFrames).arg(limits::kMaxFrames);
    }
    if (parser.isSet(o.frame)) {
        const QString value = parser.value(o.frame);
        line.frame = wholeNumber(value, 1, limits::kMaxFrames);
        if (!line.frame)
            return CommandLineText::tr("--frame %1: the frame is a whole number from 1 on").arg(value);
    }
    if (parser.isSet(o.jobs)) {
        const QString value = parser.value(o.jobs);
        const auto n = wholeNumber(value, 1, kMaxJobs);
        if (!n)
            return CommandLineText::tr("--jobs %1: the number of threads is 1 to %2").arg(value).arg(kMaxJobs);
        line.jobs = unsigned(*n);
    }
    return {};
}

// An export or a picture, without a window.
CommandLine jobLine(const QCommandLineParser& parser, const Options& o, CommandLine line, const QStringList& files)
{
    const bool picture = parser.isSet(o.previewPng);
    line.task = picture ? Task::PreviewPicture : Task::Export;
    line.quiet = parser.isSet(o.quiet);
    if (files.isEmpty())
        return refused(CommandLineText::tr("no design given"));
    if (!parser.isSet(o.outputDir) && files.size() > 1)
        return refused(CommandLineText::tr("%1 writes one design; several go with --output-dir")
                           .arg(picture ? option("preview-png") : option("export")));
    line.designs = files;
    if (const QString reason = readOutput(parser, o, line, files); !reason.isEmpty())
        return refused(reason);
    if (const QString reason = readJobValues(parser, o, line); !reason.isEmpty())
        return refused(reason);
    return line;
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(CommandLineText::tr(
        "Designs animated curve figures for laser projectors. With --export, --output-dir or\n"
        "--preview-png it writes files from design files and ends, without a window."));
    const Options o;
    o.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("FILE.orvanta"),
                                 CommandLineText::tr("A design to open in the window, or the designs to write."),
                                 QStringLiteral("[FILE.orvanta...]"));
    if (!parser.parse(withoutToolkitOptions(arguments)))
        return refused(parser.errorText());
    if (parser.isSet(o.help)) {
        // The parser's own usage line names the program by the path it was started with.
        const QString options = parser.helpText();
        return ended(usageText() + options.mid(options.indexOf(u'\n') + 1));
    }
    if (parser.isSet(o.version))
        return ended(versionText());

    // --frame chooses the frame of a picture and of nothing else, whatever else is given.
    if (parser.isSet(o.frame) && !parser.isSet(o.previewPng))
        return refused(CommandLineText::tr("--frame goes only with --preview-png"));

    CommandLine line;
    if (parser.isSet(o.laser)) {
        line.laser = parseLaserAddress(parser.value(o.laser));
        if (!line.laser)
            return refused(CommandLineText::tr("%1: not a laser server's address (HOST or HOST:PORT)")
                               .arg(parser.value(o.laser)));
    }
    const QStringList files = parser.positionalArguments();
    const int tasks = int(parser.isSet(o.exportTo)) + int(parser.isSet(o.outputDir)) + int(parser.isSet(o.previewPng));
    if (tasks > 1)
        return refused(CommandLineText::tr("--export, --output-dir and --preview-png do not go together"));
    if (tasks > 0 && line.laser)
        return refused(CommandLineText::tr("--laser goes only with the window"));
    return tasks == 0 ? windowLine(parser, o, std::move(line), files) : jobLine(parser, o, std::move(line), files);
}

} // namespace orvanta::document
