/*
 * Picks the launcher that registration goes through and, on Windows, runs the registry editor on
 * the written file without waiting for it, then checks what it did. launch() first reads the
 * file's value back. It then starts the editor with a one-minute kill timer. When the process ends
 * or cannot start, afterEditor() compares the machine-wide Run value with that value and writes or
 * blanks the user's Run value. report() hands the outcome to the launcher's own receiver, or else
 * to the global one. A launcher set with setStartupLauncher() replaces the platform's until null
 * is set.
 */
#include "startup/registry_launcher.h"

#include "startup/autostart.h"
#include "startup/register_startup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QSettings>
#include <QVariant>

#include <optional>

namespace quenrith {

namespace {

// Not owned here; null means the platform's launcher is used.
StartupLauncher *g_override = nullptr;
// Used only when a launcher has no receiver of its own; with neither, the outcome is dropped.
StartupOutcome g_receiver;

// Long enough for a slow machine; a silent import takes well under a second.
constexpr int kEditorTimeoutMs = 60000;

// The program's value under `key`, or no value.
std::optional<QString> runValue(const QString &key)
{
    // A missing value is an invalid QVariant and gives no value, unlike a value set to empty text,
    // so a blanked entry still counts as present.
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
    // Success needs a clean sync and also a fresh read that equals `text`, so a write the registry
    // did not keep still fails.
    return store.status() == QSettings::NoError && runValue(key) == text;
}

} // namespace

StartupResult RegistryEditorLauncher::launch(const QString &regFile, RegistrationMode mode)
{
    // What the file gives the entry: the value to find afterwards.
    const bool withEntry = mode == RegistrationMode::Register || mode == RegistrationMode::Unregister;
    QString wanted;
    if (withEntry) {
        QFile file(regFile);
        std::optional<QString> value;
        // At most 64 KiB is read; when the file cannot be opened or yields no value, launch fails
        // before anything is started.
        if (file.open(QIODevice::ReadOnly))
            value = registrationFileValue(file.read(64 * 1024));
        if (!value)
            return StartupResult::failure(QStringLiteral("%1 could not be read back.").arg(regFile));
        wanted = *value;
    }

    auto *editor = new QProcess(QCoreApplication::instance());
    auto *deadline = new QTimer(editor);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, editor, [editor] { editor->kill(); });
    // `wanted` is captured by copy. disconnect() comes first because finished can follow an error
    // signal for the same process, and done must run only once.
    const auto done = [this, editor, mode, withEntry, wanted](const QString &editorProblem) {
        editor->disconnect();
        editor->deleteLater();
        // A file with no entry leaves nothing to check.
        StartupResult result = withEntry ? afterEditor(mode, wanted) : StartupResult();
        // A failure to start is mentioned only when the read-back check also failed; when the
        // user's key took the value, the result is a success.
        if (!result.ok && !editorProblem.isEmpty())
            result.error = editorProblem + u' ' + result.error;
        report(mode, result);
    };
    QObject::connect(editor, &QProcess::finished, editor, [done] { done(QString()); });
    QObject::connect(editor, &QProcess::errorOccurred, editor, [done, editor](QProcess::ProcessError error) {
        // Without the editor (it cannot start where it needs rights the
        // user lacks) the user's own key still serves.
        if (error == QProcess::FailedToStart)
            done(QStringLiteral("The registry editor could not be started: %1.").arg(editor->errorString()));
    });
    // At the program's end an import still running is let finish.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, editor,
                         [editor] { editor->waitForFinished(kEditorTimeoutMs / 10); });
    // The timer is a child of the process and goes with it in deleteLater; on timeout kill() ends
    // the process, which then reaches done through finished.
    deadline->start(kEditorTimeoutMs);
    editor->start(m_editor, {QStringLiteral("/s"), regFile});
    // Success here only means the editor was started; the real outcome arrives later through
    // report().
    return {};
}

QString RegistryEditorLauncher::runningProgram() const
{
    // Empty before the application object exists, as applicationFilePath() needs it.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

StartupResult RegistryEditorLauncher::afterEditor(RegistrationMode mode, const QString &wanted) const
{
    const std::optional<QString> machine = runValue(m_keys.machineRun);
    if (mode == RegistrationMode::Register) {
        // Nothing is written when the machine-wide value already matches, for example after an
        // import run with administrator rights.
        if (machine == wanted)
            return {};
        if (setRunValue(m_keys.userRun, wanted))
            return {};
        return StartupResult::failure(
            QStringLiteral("Quenrith could not add itself to the programs that start at login."));
    }

    // The user's value is set to empty rather than removed, and only when present. A machine-wide
    // value that is still non-empty is then reported, since blanking it needs administrator
    // rights.
    if (runValue(m_keys.userRun) && !setRunValue(m_keys.userRun, QString()))
        return StartupResult::failure(
            QStringLiteral("Quenrith could not remove itself from your programs that start at login."));
    if (machine && !machine->isEmpty())
        return StartupResult::failure(
            QStringLiteral("The entry that starts Quenrith at login for every user could not be blanked: "
                           "that needs administrator rights."));
    return {};
}

void RegistryEditorLauncher::report(RegistrationMode mode, const StartupResult &result) const
{
    if (m_receiver)
        m_receiver(mode, result);
    else if (g_receiver)
        g_receiver(mode, result);
}

void setStartupOutcomeReceiver(StartupOutcome receiver)
{
    g_receiver = std::move(receiver);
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

void setStartupLauncher(StartupLauncher *launcher)
{
    g_override = launcher;
}

} // namespace quenrith
