#include "collection_location.h"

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
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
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
    return QDir(programDir).filePath(kFileName);
}

} // namespace quenrith
