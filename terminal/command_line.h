#pragma once
// The program's command line. With no options it opens its windows; the
// terminal options print and exit without a window or a display. Nothing
// else on the command line keeps the window from opening: an argument that
// is wrong is said on the error output and left out.

#include <QString>
#include <QStringList>

namespace quenrith {

struct CommandLine {
    enum class Mode {
        Window,  // the splash, then the main window
        Print,   // --print: tips to stdout
        Help,    // --help
        Version, // --version
        Error,   // a terminal option with something wrong beside it
    };
    Mode mode = Mode::Window;
    bool all = false;   // --all: every tip, not one at random
    QString collection; // --collection FILE, or a lone argument naming a readable file; as given
    // What is wrong with the arguments, one line each naming the argument
    // (the window opens without them); never empty for Mode::Error.
    QStringList problems;
    QString error; // for Mode::Error, the first problem
};

// The arguments as the system hands them over. On Linux an argument that
// is not text but names a file (alone, after --collection, or in
// --collection=) is given as a path that reaches it (see pathFromNative).
QStringList argumentsFromNative(int argc, char *argv[]);

// `arguments` as the program received them, the program's own name first.
// The toolkit's own options (-platform xcb, -style=fusion, -reverse, ...),
// which the application object takes for itself, are passed over.
CommandLine parseCommandLine(const QStringList &arguments);

// Whether the mode runs in the terminal only, with no display.
bool runsInTerminal(CommandLine::Mode mode);

QString helpText();
QString versionText();

} // namespace quenrith
