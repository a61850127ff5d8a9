#include "user_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <pwd.h>
#include <unistd.h>
#define QUENRITH_XDG_PATHS
#endif

namespace quenrith {

namespace {

#ifdef QUENRITH_XDG_PATHS
// The value of `name` when it is an absolute folder.
QString absoluteFromEnvironment(const char *name)
{
    const QByteArray value = qgetenv(name);
    if (!value.startsWith('/'))
        return {};
    return QDir::cleanPath(QFile::decodeName(value));
}
#endif

} // namespace

QString HomeFolder()
{
#ifdef QUENRITH_XDG_PATHS
    QString home = absoluteFromEnvironment("HOME");
    if (home.isEmpty()) {
        if (const passwd *account = ::getpwuid(::getuid());
            account && account->pw_dir && account->pw_dir[0] == '/')
            home = QDir::cleanPath(QFile::decodeName(account->pw_dir));
    }
    return home;
#else
    return QDir::homePath();
#endif
}

QString ConfigHome()
{
#ifdef QUENRITH_XDG_PATHS
    const QString home = HomeFolder();
    if (QStandardPaths::isTestModeEnabled())
        return home.isEmpty() ? QString() : home + QStringLiteral("/.qttest/config");
    const QString xdg = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
}

} // namespace quenrith
