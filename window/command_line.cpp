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

CommandLine refused(const QString& reason)
{
    return {{}, kUsageExitStatus, QStringLiteral("orvanta: %1\n").arg(reason) + usageLine()};
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("orvanta::window::CommandLine", "Designs animated curve figures for laser projectors."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("orvanta::window::CommandLine", "Shows this help and ends."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QCoreApplication::translate("orvanta::window::CommandLine", "Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE.orvanta"), QCoreApplication::translate("orvanta::window::CommandLine", "A design to open."),
                                 QStringLiteral("[FILE.orvanta]"));
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    if (parser.isSet(help))
        return {{}, 0, parser.helpText()};
    if (parser.isSet(version))
        return {{}, 0, QCoreApplication::translate("orvanta::window::CommandLine", "orvanta %1\n").arg(QCoreApplication::applicationVersion())};

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return refused(QCoreApplication::translate("orvanta::window::CommandLine", "only one design can be opened at a time"));
    if (files.isEmpty())
        return {};
    const QFileInfo file(files.constFirst());
    if (!file.exists())
        return refused(QCoreApplication::translate("orvanta::window::CommandLine", "%1: no such file").arg(files.constFirst()));
    if (!file.isFile())
        return refused(QCoreApplication::translate("orvanta::window::CommandLine", "%1: not a file").arg(files.constFirst()));
    return {files.constFirst(), std::nullopt, {}};
}

} // namespace orvanta::window
