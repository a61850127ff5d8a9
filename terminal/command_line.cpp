/*
 * Turns the program's raw arguments into a CommandLine. argumentsFromNative() decodes argv into
 * strings. parseCommandLine() drops the options the toolkit claims, reads --collection, --print,
 * --all, --help and --version, and gathers positional arguments, recording each mistake as one
 * line in problems. A lone positional argument becomes the collection when it names a readable
 * file. The mode follows the order help, version, print, and a terminal mode with any problem
 * becomes Error.
 */
#include "terminal/command_line.h"

#include "core/native_path.h"

#include <QFile>
#include <QFileInfo>

namespace quenrith {

namespace {

// Options the toolkit takes out of the arguments when the application
// object is made, with one dash or two, as it does: read before that, they
// must not count as unknown. Those with a value take the next argument;
// some also take "=value".
const QStringList kToolkitFlags = {
    QStringLiteral("reverse"), QStringLiteral("testability"), QStringLiteral("widgetcount"),
    QStringLiteral("qdevel"),  QStringLiteral("qdebug"),      QStringLiteral("nograb"),
    QStringLiteral("dograb"),
};
// Matched against the whole name, so '-platform=xcb' is not recognised as this option.
const QStringList kToolkitValued = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("title"),
    QStringLiteral("qwindowicon"),     QStringLiteral("icon"),
    QStringLiteral("session"),         QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("qmljsdebugger"),
    QStringLiteral("display"),         QStringLiteral("name"),
    QStringLiteral("visual"),
};
const QStringList kToolkitWithEquals = {
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("qmljsdebugger"),
};

// An option's name without its dashes (one or two), or empty for an
// argument that is not an option.
QString optionName(const QString &argument)
{
    // A lone '-' is too short and counts as no option. '--' gives an empty name, which matches no
    // toolkit option, and '---x' keeps one dash, giving '-x'.
    if (argument.size() < 2 || argument.at(0) != u'-')
        return {};
    return argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
}

QStringList withoutToolkitOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Index 0, the program's name, is never checked, so it is always kept.
        const QString name = i > 0 ? optionName(arguments.at(i)) : QString();
        if (kToolkitValued.contains(name)) {
            // For example ['prog', '-style', 'fusion', 'f.dat'] keeps ['prog', 'f.dat']; a valued
            // option at the very end just ends the loop.
            ++i; // and its value
            continue;
        }
        // '-style=fusion' is dropped whole. '-platform=xcb' is kept, because platform is not in
        // kToolkitWithEquals, and parsing later reports it as an unknown option.
        const bool assigned = name.contains(u'=') && kToolkitWithEquals.contains(name.section(u'=', 0, 0));
        if (!kToolkitFlags.contains(name) && !assigned)
            kept << arguments.at(i);
    }
    return kept;
}

// An argument as the user typed it, also where it became a held path.
QString typed(const QString &argument)
{
    return isHeldPath(argument) ? shownPath(argument) : argument;
}

// Why `name` is not a file to read the collection from; empty when it is.
QString whyNotAReadableFile(const QString &name)
{
    const QFileInfo info(name);
    if (!info.exists())
        return QStringLiteral("there is no such file");
    if (info.isDir())
        return QStringLiteral("it is a folder");
    // Reached by anything that exists but is neither a folder nor a regular file.
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    if (!info.isReadable())
        return QStringLiteral("it cannot be read");
    return {};
}

} // namespace

QStringList argumentsFromNative(int argc, char *argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i) {
#ifdef Q_OS_LINUX
        // The program's name is decoded with the file-name encoding and every other argument goes
        // through pathFromNative. Only '--collection=' has its prefix split off, so that the part
        // after it is converted as a path. In '--collection FILE' the FILE is already an argument
        // of its own.
        const QByteArray argument(argv[i]);
        const QByteArray assigned("--collection=");
        if (i > 0 && argument.startsWith(assigned))
            list << QString::fromLatin1(assigned) + pathFromNative(argument.sliced(assigned.size()));
        else
            list << (i > 0 ? pathFromNative(argument) : QFile::decodeName(argument));
#else
        // Elsewhere each argument is decoded from the local 8-bit encoding.
        list << QString::fromLocal8Bit(argv[i]);
#endif
    }
    return list;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    const QStringList args = withoutToolkitOptions(arguments);
    CommandLine result;
    bool print = false;
    bool help = false;
    bool version = false;
    bool collectionGiven = false;
    QStringList positional;
    // Starts at 1 to pass over the program's name.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &argument = args.at(i);
        // Everything after '--' is positional, even when it begins with a dash.
        if (argument == u"--") {
            positional << args.mid(i + 1);
            break;
        }
        const QString option = optionName(argument);
        if (option.isEmpty()) {
            positional << argument;
            continue;
        }
        // -1 when there is no '=', and left(-1) then gives the whole option.
        const qsizetype equals = option.indexOf(u'=');
        const QString name = option.left(equals);
        if (name == u"collection") {
            QString value = equals >= 0 ? option.mid(equals + 1) : QString();
            // Without '=', the next argument is taken even if it looks like an option:
            // '--collection --print' reads the file '--print'. At the end of the list the value
            // stays empty.
            if (equals < 0 && i + 1 < args.size())
                value = args.at(++i);
            if (value.isEmpty())
                result.problems << QStringLiteral("--collection needs a file name.");
            else if (collectionGiven)
                result.problems << QStringLiteral("--collection is given again ('%1').").arg(typed(value));
            else
                result.collection = value;
            // Only a non-empty value counts as given. '--collection=' followed by '--collection
            // f.dat' reports the first and keeps f.dat, while a second real value is reported and
            // the first one kept.
            collectionGiven = collectionGiven || !value.isEmpty();
            continue;
        }
        bool *flag = nullptr;
        if (name == u"print")
            flag = &print;
        else if (name == u"all")
            flag = &result.all;
        else if (name == u"help" || name == u"h")
            flag = &help;
        else if (name == u"version" || name == u"v")
            flag = &version;
        if (!flag) {
            // The message names the option without dashes or value: '--foo=1' is reported as
            // 'foo'.
            result.problems << QStringLiteral("Unknown option '%1'.").arg(name);
            continue;
        }
        // Still meant: --print=yes asks for print, and is told it erred.
        *flag = true;
        // The flag is set anyway. '--print=yes' therefore selects Print, and being a terminal mode
        // with a problem it ends as Error, quoting '--print'.
        if (equals >= 0)
            result.problems
                << QStringLiteral("Unexpected value after '%1'.").arg(argument.left(argument.indexOf(u'=')));
    }

    // A lone name, as a file manager or a desktop passes a file it opens
    // with the program, is the collection when it is a file to read.
    if (positional.size() == 1 && !collectionGiven) {
        // Only a single positional argument is checked, and only when --collection gave no value.
        // Otherwise each positional is reported and none is used.
        const QString why = whyNotAReadableFile(positional.constFirst());
        if (why.isEmpty())
            result.collection = positional.constFirst();
        else
            result.problems
                << QStringLiteral("Unexpected argument '%1' (%2).").arg(typed(positional.constFirst()), why);
    } else {
        for (const QString &argument : std::as_const(positional))
            result.problems << QStringLiteral("Unexpected argument '%1'.").arg(typed(argument));
    }

    // Help wins over version, and version over print, whatever their order on the line.
    if (help)
        result.mode = CommandLine::Mode::Help;
    else if (version)
        result.mode = CommandLine::Mode::Version;
    else if (print)
        result.mode = CommandLine::Mode::Print;
    // '--all' is reported and cleared only when no terminal option is given; beside --help or
    // --version it stays set without complaint.
    if (result.all && !print && !help && !version) {
        result.problems << QStringLiteral("--all works only with --print.");
        result.all = false;
    }
    // A script that asks for output is told of any mistake, and gets none.
    if (runsInTerminal(result.mode) && !result.problems.isEmpty()) {
        result.mode = CommandLine::Mode::Error;
        result.error = result.problems.constFirst();
    }
    return result;
}

bool runsInTerminal(CommandLine::Mode mode)
{
    // Window and Error give false.
    return mode == CommandLine::Mode::Print || mode == CommandLine::Mode::Help
           || mode == CommandLine::Mode::Version;
}

QString helpText()
{
    return QStringLiteral("Usage: quenrith [options] [FILE]\n"
                          "Shows one saying at a time from a collection of hadith. With no options it\n"
                          "opens its window; if it is already running for this user and display, that\n"
                          "window is brought forward instead.\n"
                          "\n"
                          "Options:\n"
                          "  --print             Print one saying at random with its narrator and source,\n"
                          "                      then exit. Needs no display and writes no settings.\n"
                          "  --print --all       Print the whole collection, one saying a paragraph.\n"
                          "  --collection FILE   Read the collection from FILE for this run. A lone FILE\n"
                          "                      (as a file manager passes it) does the same.\n"
                          "  -h, --help          Show this help and exit.\n"
                          "  -v, --version       Show the version and exit.\n"
                          "\n"
                          "The collection read is FILE when given; else, for the window, the one last\n"
                          "chosen in its Collection menu, while that file can be read; else\n"
                          "$XDG_DATA_HOME/quenrith/hadith.dat (~/.local/share/quenrith/hadith.dat) when\n"
                          "that file exists; else hadith.dat in the program's own folder. --print reads\n"
                          "no settings, so the menu's choice does not count there.\n"
                          "\n"
                          "An unknown option or an argument that is not a readable file is said on the\n"
                          "error output and left out, and the window opens all the same; with --print,\n"
                          "--help or --version it is an error and nothing else is done.\n"
                          "\n"
                          "Exit status: 0 when done, 1 when the collection is missing, unreadable or\n"
                          "empty, the output cannot be written, or the options are wrong.\n");
}

QString versionText()
{
    // QUENRITH_VERSION must be a string literal, since it is joined to the surrounding literals by
    // adjacent-literal concatenation.
    return QStringLiteral("quenrith " QUENRITH_VERSION "\n");
}

} // namespace quenrith
