#include "launcher.h"

#include "autostart.h"

#include <QProcess>
#include <QSettings>
#include <QVariant>

#include <optional>

namespace quenrith {

namespace {

StartupLauncher *g_override = nullptr;

// Long enough for a slow machine; a silent import takes well under a second.
constexpr int kEditorTimeoutMs = 60000;

// The program's value under `key`, or no value.
std::optional<QString> runValue(const QString &key)
{
    QSettings store(key, QSettings::NativeFormat);
    const QVariant value = store.value(QLatin1StringView(RegistryEditorLauncher::kValueName));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool setRunValue(const QString &key, const QString &text)
{
    QSettings store(key, QSettings::NativeFormat);
    store.setValue(QLatin1StringView(RegistryEditorLauncher::kValueName), text);
    store.sync();
    return store.status() == QSettings::NoError && runValue(key) == text;
}

} // namespace

StartupResult RegistryEditorLauncher::launch(const QString &regFile, qint32 mode)
{
    QProcess editor;
    editor.start(m_editor, {QStringLiteral("/s"), regFile});
    if (!editor.waitForStarted())
        return StartupResult::failure(
            QStringLiteral("The registry editor could not be started: %1").arg(editor.errorString()));
    if (!editor.waitForFinished(kEditorTimeoutMs)) {
        editor.kill();
        editor.waitForFinished();
        return StartupResult::failure(QStringLiteral("The registry editor did not finish."));
    }
    if (mode != 0 && mode != 1)
        return {}; // the file held no entry

    // The file names quenrith.exe in the folder it was written to.
    QString startDir = regFile;
    startDir.chop(qsizetype(sizeof "Regtemp.reg")); // the name and the backslash before it
    const QString wanted = mode == 1 ? startDir + QStringLiteral("\\quenrith.exe") : QString();

    const std::optional<QString> machine = runValue(m_keys.machineRun);
    if (mode == 1) {
        if (machine == wanted)
            return {};
        if (setRunValue(m_keys.userRun, wanted))
            return {};
        return StartupResult::failure(QStringLiteral(
            "Quenrith could not add itself to the programs that start at login."));
    }

    if (runValue(m_keys.userRun) && !setRunValue(m_keys.userRun, QString()))
        return StartupResult::failure(QStringLiteral(
            "Quenrith could not remove itself from your programs that start at login."));
    if (machine && !machine->isEmpty())
        return StartupResult::failure(QStringLiteral(
            "The entry that starts Quenrith at login for every user could not be blanked: "
            "that needs administrator rights."));
    return {};
}

StartupLauncher &startupLauncher()
{
    if (g_override)
        return *g_override;
#ifdef Q_OS_WIN
    static RegistryEditorLauncher platform;
#else
    static XdgAutostartLauncher platform; // the desktop's autostart entry
#endif
    return platform;
}

void setStartupLauncher(StartupLauncher *launcher) { g_override = launcher; }

} // namespace quenrith
