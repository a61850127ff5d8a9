#pragma once
// The program's command line. With no options it opens its windows; the
// terminal options print and exit without a window or a display.

#include <QString>
#include <QStringList>

namespace quenrith {

struct CommandLine {
    enum class Mode {
        Window,  // the splash, then the main window
        Print,   // --print: tips to stdout
        Help,    // --help
        Version, // --version
        Error,   // an option that is unknown, misspelt or missing its value
    };
    Mode mode = Mode::Window;
    bool all = false;   // --all: every tip, not one at random
    QString collection; // --collection FILE, as given
    QString error;      // for Mode::Error, said to the user
};

// `arguments` as the program received them, the program's own name first.
CommandLine ParseCommandLine(const QStringList &arguments);

// Whether an error found before the toolkit has taken its own options
// (-platform, -style, ...) stands: true when no argument looks like one.
bool ErrorStandsBeforeToolkit(const QStringList &arguments);

// Whether the mode runs in the terminal only, with no display.
bool RunsInTerminal(CommandLine::Mode mode);

QString HelpText();
QString VersionText();

} // namespace quenrith
