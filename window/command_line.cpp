#include "window/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <sys/stat.h>

#include "window/system_path.h"

namespace orvanta::window {

namespace {

QString usageLine()
{
    return QStringLiteral("Usage: orvanta [--help] [--version] [FILE.orvanta]\n");
}

CommandLine refused(const QString& reason)
{
    return {{}, kUsageExitStatus, QStringLiteral("orvanta: %1\n").arg(reason) + usageLine()};
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Designs animated curve figures for laser projectors."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE.orvanta"), QStringLiteral("A design to open."),
                                 QStringLiteral("[FILE.orvanta]"));
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    if (parser.isSet(help))
        return {{}, 0, parser.helpText()};
    if (parser.isSet(version))
        return {{}, 0, QStringLiteral("orvanta %1\n").arg(QCoreApplication::applicationVersion())};

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return refused(QStringLiteral("only one design can be opened at a time"));
    if (files.isEmpty())
        return {};
    // The name goes to the system as the bytes it came as (see pathFromSystem).
    struct stat file {};
    if (::stat(systemPath(files.constFirst()).constData(), &file) != 0)
        return refused(QStringLiteral("%1: no such file").arg(shownPath(files.constFirst())));
    if (!S_ISREG(file.st_mode))
        return refused(QStringLiteral("%1: not a file").arg(shownPath(files.constFirst())));
    return {files.constFirst(), std::nullopt, {}};
}

} // namespace orvanta::window
