#pragma once
// What acts on the registration file once it is written. On Windows the
// registry editor imports it silently; elsewhere another launcher stands in.
// Tests put their own in place to see what would have been started.

#include <QString>

namespace quenrith {

struct StartupResult {
    bool ok = true;
    QString error; // for the user, when !ok

    static StartupResult failure(const QString &why) { return {false, why}; }
};

class StartupLauncher
{
public:
    virtual ~StartupLauncher() = default;
    // `regFile` is the path the registry editor is given (the working
    // directory recorded at load, a backslash and "Regtemp.reg"); `mode` is
    // 1 to register and 0 to blank the entry.
    virtual StartupResult launch(const QString &regFile, qint32 mode) = 0;
    // Whether it reads the registration file; when it does not, it acts even
    // if the file could not be written.
    virtual bool needsRegistrationFile() const { return true; }
};

// Starts `regedit /s <file>` detached, from an argument list, never through
// a shell.
class RegistryEditorLauncher : public StartupLauncher
{
public:
    StartupResult launch(const QString &regFile, qint32 mode) override;
};

// The launcher RegisterStartup uses: the platform's own unless one was set.
StartupLauncher &startupLauncher();
// Replaces it (nullptr restores the platform's). The caller keeps ownership.
void setStartupLauncher(StartupLauncher *launcher);

} // namespace quenrith
