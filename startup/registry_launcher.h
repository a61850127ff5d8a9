#pragma once
// What acts on the registration file once it is written. On Windows the
// registry editor imports it silently; elsewhere another launcher stands in
// and the file is not written.
// Tests put their own in place to see what would have been started.

#include <QString>

#include <functional>
#include <utility>

namespace quenrith {

// What a registration asks for, as the number it has always been given as.
// Callers pass only these two; with any other value the registration file
// holds only its header lines and the launchers do nothing.
enum class RegistrationMode : qint32 {
    Unregister = 0, // blank the entry (the registry) or remove it (autostart)
    Register = 1,
};

struct StartupResult {
    bool ok = true;
    QString error; // for the user, when !ok

    static StartupResult failure(const QString &why) { return {false, why}; }
};

class StartupLauncher
{
public:
    virtual ~StartupLauncher() = default;
    // `regFile` is the path the registry editor is given (the start
    // directory, a backslash and "Regtemp.reg").
    virtual StartupResult launch(const QString &regFile, RegistrationMode mode) = 0;
    // Whether it reads the registration file; when it does not, the file is
    // not written at all.
    virtual bool needsRegistrationFile() const { return true; }
    // The program that is running (a path), which the entry names when the
    // working folder does not hold it; empty when not known.
    virtual QString runningProgram() const { return {}; }
    // Whether launch() may run on a thread other than the main one (it
    // only reads and writes files).
    virtual bool actsOnAnyThread() const { return false; }
};

// Where the registry keeps the programs that start at login: for every user
// and for the current one. Native registry paths, as QSettings takes them.
struct RegistryRunKeys {
    QString machineRun = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    QString userRun = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
};

// What the registry editor's run came to, once it has ended: `mode` as
// given to launch().
using StartupOutcome = std::function<void(RegistrationMode mode, const StartupResult &result)>;

// Runs `regedit /s <file>` from an argument list, never through a shell,
// and returns at once: the windows are not held while it runs.
//
// Importing into the machine-wide Run key needs administrator rights: a
// standard user's import fails without a word. So when the editor has ended
// (or could not be started at all) the value is read back, and when the
// machine-wide value is not what the file says, the same value goes under
// the current user's Run key, which needs no rights and also starts the
// program at login. Mode 0 blanks both. The outcome goes to the receiver.
// The registry part works on Windows only.
class RegistryEditorLauncher : public StartupLauncher
{
public:
    // The value's name in both keys.
    static constexpr char kValueName[] = "Quenrith";

    // Tests name another editor and other keys.
    explicit RegistryEditorLauncher(QString editor = QStringLiteral("regedit"),
                                    RegistryRunKeys keys = RegistryRunKeys())
        : m_editor(std::move(editor)), m_keys(std::move(keys))
    {
    }

    StartupResult launch(const QString &regFile, RegistrationMode mode) override;
    QString runningProgram() const override;

    // Where outcomes go; the one set by setStartupOutcomeReceiver() when
    // none is set here.
    void setOutcomeReceiver(StartupOutcome receiver) { m_receiver = std::move(receiver); }

    // The check after the editor: reads the values back and uses the
    // user's key when the machine-wide one is not `wanted` (the file's
    // value; empty to blank).
    StartupResult afterEditor(RegistrationMode mode, const QString &wanted) const;

private:
    void report(RegistrationMode mode, const StartupResult &result) const;

    QString m_editor;
    RegistryRunKeys m_keys;
    StartupOutcome m_receiver;
};

// Where the platform launcher's outcomes go (the program shows failures).
void setStartupOutcomeReceiver(StartupOutcome receiver);

// The launcher RegisterStartup uses: the platform's own unless one was set.
StartupLauncher &startupLauncher();
// Replaces it (nullptr restores the platform's). The caller keeps ownership.
void setStartupLauncher(StartupLauncher *launcher);

} // namespace quenrith
