#include "launcher.h"

#include "autostart.h"

#include <QProcess>

namespace quenrith {

namespace {

StartupLauncher *g_override = nullptr;

} // namespace

StartupResult RegistryEditorLauncher::launch(const QString &regFile, qint32)
{
    if (!QProcess::startDetached(QStringLiteral("regedit"), {QStringLiteral("/s"), regFile}))
        return StartupResult::failure(
            QStringLiteral("The registry editor could not be started."));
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
