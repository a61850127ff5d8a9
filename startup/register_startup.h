#pragma once
// Registering the program to start at login, or blanking that entry: write
// the registry import file "Regtemp.reg" into the working directory, then
// hand it to the platform's launcher. The file is written only for a
// launcher that reads it (the registry editor on Windows); its bytes do not
// depend on the platform.

#include "startup/registry_launcher.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quenrith {

// The file's name, written in the working directory.
inline constexpr char kRegistrationFileName[] = "Regtemp.reg";

// The bytes of the registration file for `startDir`: three header lines,
// then to register the entry naming quenrith.exe in that directory (or
// `program`, when given) and an empty line, to unregister the blanked
// entry; CR LF after every line. No value when the path holds a line break, which
// would add lines to the file, or anything the system's code page cannot
// encode (such as an unpaired surrogate), which would name another folder.
std::optional<QByteArray> registrationFileContent(RegistrationMode mode, const QString &startDir,
                                                  const QString &program = QString());

// What the entry should start, when not quenrith.exe in `startDir`: the
// running program `running` (a native path) when `startDir` does not hold
// it, as when started from a shortcut with another working folder. Empty
// when it does, or when `running` is not known.
QString registrationProgram(const QString &startDir, const QString &running);

// The value the registration file `content` gives the entry, read back as
// the registry editor reads it; no value when it holds none.
std::optional<QString> registrationFileValue(const QByteArray &content);

// The path the registry editor is given: `startDir`, a backslash and the
// file's name.
QString registrationFilePath(const QString &startDir);

// Writes the file for `startDir` (the working directory the main window
// loaded in, in native separators) into the working directory when the
// launcher reads it, and starts the launcher. Failures (a line break in the
// directory name, a file that cannot be written, a launcher that cannot
// start) come back in the result; nothing is launched after a failure.
StartupResult RegisterStartup(RegistrationMode mode, const QString &startDir);

} // namespace quenrith
