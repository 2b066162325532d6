#include "window/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace orvanta::window {

namespace {

// The messages in the user's language.
struct CommandLineText {
    Q_DECLARE_TR_FUNCTIONS(orvanta::window::CommandLine)
};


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
    parser.setApplicationDescription(CommandLineText::tr("Designs animated curve figures for laser projectors."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  CommandLineText::tr("Shows this help and ends."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     CommandLineText::tr("Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE.orvanta"), CommandLineText::tr("A design to open."),
                                 QStringLiteral("[FILE.orvanta]"));
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    if (parser.isSet(help))
        return {{}, 0, parser.helpText()};
    if (parser.isSet(version))
        return {{}, 0, CommandLineText::tr("orvanta %1\n").arg(QCoreApplication::applicationVersion())};

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return refused(CommandLineText::tr("only one design can be opened at a time"));
    if (files.isEmpty())
        return {};
    const QFileInfo file(files.constFirst());
    if (!file.exists())
        return refused(CommandLineText::tr("%1: no such file").arg(files.constFirst()));
    if (!file.isFile())
        return refused(CommandLineText::tr("%1: not a file").arg(files.constFirst()));
    return {files.constFirst(), std::nullopt, {}};
}

} // namespace orvanta::window
