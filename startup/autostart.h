#pragma once
// Starting at login on a Linux (XDG) desktop: the stand-in for the registry
// editor writes, or removes, a Desktop Entry in the user's autostart folder,
// $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart).
//
// The entry is named after the application (the executable's file name
// without its extension, "quenrith" when unknown) plus ".desktop", and holds
// the marker key below, so that unregistering removes only an entry this
// program wrote. Any other file of that name is left as it is.

#include "startup/registry_launcher.h"

#include <QString>

#include <optional>

namespace quenrith {

// The key our writer puts in every entry; an entry without it is not ours.
inline constexpr char kAutostartMarkerKey[] = "X-Quenrith-Autostart";

// True when `path` can be written on an Exec line: not empty, valid UTF-16
// and free of control characters (a line break would end the line, and the
// Desktop Entry format has no way to carry the others in an argument).
bool isExecSafePath(const QString &path);

// `path` as one argument of an Exec value, as written in the file:
//   1. enclosed in double quotes, inside which ", `, $ and \ each get a
//      backslash in front (the Exec quoting rule);
//   2. then every % is written %% (a single % starts a field code);
//   3. then, Exec being a string value, every backslash in the result is
//      written twice (the string escape rule).
// So `/opt/a b\c$%` becomes `"/opt/a b\\\\c\\$%%"`. The caller checks
// isExecSafePath() first; control characters are not escaped here.
// Known quirk: GLib 2.74 (GNOME) checks that the program exists before it
// turns %% back into %, so it skips an entry whose path holds a %.
QString desktopExecQuote(const QString &path);

// The whole text of the autostart entry that starts `executablePath` (an
// absolute path) with no arguments, LF after every line, or no value when
// the path is not isExecSafePath().
std::optional<QString> autostartEntryText(const QString &executablePath);

// The autostart folder, looked up on every call: $XDG_CONFIG_HOME/autostart,
// by default ~/.config/autostart (Qt's test mode is honoured).
QString autostartDirectory();

// The running application's name: the executable's file name without its
// extension, or "quenrith" when there is no application object.
QString autostartApplicationName();

// Writes (Register) or removes (Unregister) the autostart entry; other
// modes do nothing. The registration file it is handed is not used.
class XdgAutostartLauncher : public StartupLauncher
{
public:
    // The running executable, resolved at each call.
    XdgAutostartLauncher() = default;
    // A given executable path (used as it is when no such file exists, its
    // canonical path otherwise) and, when not empty, a given entry name.
    explicit XdgAutostartLauncher(const QString &executablePath, const QString &appName = {});

    StartupResult launch(const QString &regFile, RegistrationMode mode) override;
    bool needsRegistrationFile() const override { return false; }
    bool actsOnAnyThread() const override { return true; }

    // The entry's full path, as launch() would use it now.
    QString entryPath() const;

private:
    StartupResult writeEntry() const;
    StartupResult removeEntry() const;

    std::optional<QString> m_executablePath;
    QString m_appName;
};

} // namespace quenrith
