/*
 * Turns the argument list into one CommandLine value and neither prints nor exits itself. Checks
 * run in a fixed order and the first that applies returns: parse errors, help, version, laser
 * address, then the file. A set exitStatus tells the caller to stop; an unset one means the window
 * may start.
 */
#include "window/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace orvanta::window {

namespace {

QString usageLine()
{
    return QStringLiteral("Usage: orvanta [--help] [--version] [FILE.orvanta]\n");
}

// The text ends up as the reason on one line and the usage on the next, with no design and no
// laser server.
CommandLine refused(const QString& reason)
{
    return {{}, std::nullopt, kUsageExitStatus, QStringLiteral("orvanta: %1\n").arg(reason) + usageLine()};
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
    const QCommandLineOption laser(QStringLiteral("laser"),
                                   QStringLiteral("Starts the laser output to the IDN server at HOST (port 7255 "
                                                  "unless PORT is given)."),
                                   QStringLiteral("HOST[:PORT]"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(laser);
    parser.addPositionalArgument(QStringLiteral("FILE.orvanta"), QStringLiteral("A design to open."),
                                 QStringLiteral("[FILE.orvanta]"));
    // parse() only reports failure, where process() would print and end the program itself. It
    // skips the first argument as the program's name.
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    // Tested before the laser address and the files, so --help with two files still gives the help
    // and status 0.
    if (parser.isSet(help))
        return {{}, std::nullopt, 0, parser.helpText()};
    if (parser.isSet(version))
        return {{}, std::nullopt, 0, QStringLiteral("orvanta %1\n").arg(QCoreApplication::applicationVersion())};

    std::optional<LaserAddress> laserAddress;
    if (parser.isSet(laser)) {
        // If --laser is repeated, value() gives the last one.
        laserAddress = parseLaserAddress(parser.value(laser));
        if (!laserAddress)
            return refused(QStringLiteral("%1: not a laser server's address (HOST or HOST:PORT)").arg(parser.value(laser)));
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return refused(QStringLiteral("only one design can be opened at a time"));
    if (files.isEmpty())
        return {{}, laserAddress, std::nullopt, {}};
    // QFileInfo follows symbolic links, so a link to a file passes and a dangling link counts as
    // missing.
    const QFileInfo file(files.constFirst());
    if (!file.exists())
        return refused(QStringLiteral("%1: no such file").arg(files.constFirst()));
    if (!file.isFile())
        return refused(QStringLiteral("%1: not a file").arg(files.constFirst()));
    // The path is passed on as typed, so a relative one still depends on the working directory.
    return {files.constFirst(), laserAddress, std::nullopt, {}};
}

} // namespace orvanta::window
