#include "collection_location.h"

#include "user_paths.h"

#include <QDir>
#include <QFileInfo>

namespace quenrith {

namespace {

const QString kFileName = QStringLiteral("hadith.dat");

} // namespace

QString UserCollectionPath()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = HomeFolder(); // a relative HOME does not count either
        if (home.isEmpty())
            return {};
        base = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base + QStringLiteral("/quenrith/") + kFileName);
#else
    return {};
#endif
}

QString ChooseCollectionPath(const QString &commandLineFile, const QString &programDir)
{
    if (!commandLineFile.isEmpty())
        return QFileInfo(commandLineFile).absoluteFilePath();
    const QString user = UserCollectionPath();
    // A folder, a pipe or a dangling link there is not a collection: the one
    // beside the program is read instead. An unreadable file is chosen, so
    // the window says why it cannot be read.
    if (!user.isEmpty() && QFileInfo(user).isFile())
        return user;
    // Never the working folder, even when the program's own is unknown.
    if (programDir.isEmpty())
        return {};
#ifdef Q_OS_WIN
    // The program's folder as Windows writes it, a backslash and the name; a
    // drive root keeps its own backslash, so "C:\\hadith.dat", which Windows
    // reads as "C:\hadith.dat".
    return QDir::toNativeSeparators(programDir) + u'\\' + kFileName;
#else
    return QDir(programDir).filePath(kFileName);
#endif
}

} // namespace quenrith
