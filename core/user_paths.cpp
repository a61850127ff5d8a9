#include "core/user_paths.h"

#include "core/native_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <vector>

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
    return QDir::cleanPath(pathFromNative(value));
}
#endif

} // namespace

QString homeFolder()
{
#ifdef QUENRITH_XDG_PATHS
    QString home = absoluteFromEnvironment("HOME");
    if (home.isEmpty()) {
        // The reentrant form: the autostart entry may be written on a worker
        // thread while the windows look up the same folder.
        passwd entry{};
        passwd *account = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &account) == 0 && account
            && account->pw_dir && account->pw_dir[0] == '/')
            home = QDir::cleanPath(pathFromNative(account->pw_dir));
    }
    return home;
#else
    return QDir::homePath();
#endif
}

QString programFolder(bool *isText)
{
    if (isText)
        *isText = true;
#ifdef Q_OS_LINUX
    QByteArray exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), size_t(exe.size()));
    if (n > 0 && n < exe.size() && exe.startsWith('/')) {
        exe.truncate(n);
        const qsizetype slash = exe.lastIndexOf('/');
        const QByteArray dir = slash == 0 ? QByteArray("/") : exe.left(slash);
        if (QFile::encodeName(QFile::decodeName(dir)) == dir)
            return QFile::decodeName(dir);
        if (isText)
            *isText = false;
        const QString held = pathFromNative(dir);
        return isHeldPath(held) ? held : QString();
    }
#endif
    return QCoreApplication::applicationDirPath();
}

QString configHome()
{
#ifdef QUENRITH_XDG_PATHS
    const QString home = homeFolder();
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
