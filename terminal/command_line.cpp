#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace quenrith {

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption print(QStringLiteral("print"));
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption collection(QStringLiteral("collection"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({print, all, collection, help, version});

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.mode = CommandLine::Mode::Error;
        result.error = parser.errorText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.mode = CommandLine::Mode::Error;
        result.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
        return result;
    }
    if (parser.values(collection).size() > 1) {
        result.mode = CommandLine::Mode::Error;
        result.error = QStringLiteral("--collection is given more than once.");
        return result;
    }
    result.collection = parser.value(collection);
    result.all = parser.isSet(all);
    if (parser.isSet(collection) && result.collection.isEmpty()) {
        result.mode = CommandLine::Mode::Error;
        result.error = QStringLiteral("--collection needs a file name.");
    } else if (parser.isSet(help)) {
        result.mode = CommandLine::Mode::Help;
    } else if (parser.isSet(version)) {
        result.mode = CommandLine::Mode::Version;
    } else if (parser.isSet(print)) {
        result.mode = CommandLine::Mode::Print;
    } else if (result.all) {
        result.mode = CommandLine::Mode::Error;
        result.error = QStringLiteral("--all works only with --print.");
    }
    return result;
}

bool ErrorStandsBeforeToolkit(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a.size() > 1 && a.at(0) == u'-' && a.at(1) != u'-')
            return false;
    }
    return true;
}

bool RunsInTerminal(CommandLine::Mode mode)
{
    return mode == CommandLine::Mode::Print || mode == CommandLine::Mode::Help
           || mode == CommandLine::Mode::Version;
}

QString HelpText()
{
    return QStringLiteral(
        "Usage: quenrith [options]\n"
        "Shows one saying at a time from a collection of hadith. With no options it\n"
        "opens its window; if it is already running for this user and display, that\n"
        "window is brought forward instead.\n"
        "\n"
        "Options:\n"
        "  --print             Print one saying at random with its narrator and source,\n"
        "                      then exit. Needs no display and writes no settings.\n"
        "  --print --all       Print the whole collection, one saying a paragraph.\n"
        "  --collection FILE   Read the collection from FILE for this run.\n"
        "  -h, --help          Show this help and exit.\n"
        "  -v, --version       Show the version and exit.\n"
        "\n"
        "Without --collection the collection is $XDG_DATA_HOME/quenrith/hadith.dat\n"
        "(~/.local/share/quenrith/hadith.dat) when that file exists, else hadith.dat\n"
        "in the program's own folder.\n"
        "\n"
        "Exit status: 0 when done, 1 when the collection is missing, unreadable or\n"
        "empty, the output cannot be written, or the options are wrong.\n");
}

QString VersionText()
{
    return QStringLiteral("quenrith " QUENRITH_VERSION "\n");
}

} // namespace quenrith
