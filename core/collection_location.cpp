#include "core/collection_location.h"

#include "core/native_path.h"
#include "core/user_paths.h"

#include <QDir>
#include <QFileInfo>

namespace quenrith {

namespace {

const QString kFileName = QStringLiteral("hadith.dat");
const QString kArabicSuffix = QStringLiteral("-ar");

QString inProgramFolder(const QString &programDir, const QString &name)
{
    if (programDir.isEmpty())
        return {};
#ifdef Q_OS_WIN
    // The program's folder as Windows writes it, a backslash and the name; a
    // drive root keeps its own backslash, so "C:\\hadith.dat", which Windows
    // reads as "C:\hadith.dat".
    return QDir::toNativeSeparators(programDir) + u'\\' + name;
#else
    return QDir(programDir).filePath(name);
#endif
}

} // namespace

QString userCollectionPath()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QString base = pathFromNative(qgetenv("XDG_DATA_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = homeFolder(); // a relative HOME does not count either
        if (home.isEmpty())
            return {};
        base = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base + QStringLiteral("/quenrith/") + kFileName);
#else
    return {};
#endif
}

QString bundledCollectionPath(const QString &programDir, bool arabic)
{
    return inProgramFolder(programDir,
                           arabic ? QStringLiteral("hadith") + kArabicSuffix + QStringLiteral(".dat") : kFileName);
}

QString chooseCollectionPath(const QString &commandLineFile, const QString &programDir,
                             const QString &storedChoice)
{
    if (!commandLineFile.isEmpty())
        return QFileInfo(commandLineFile).absoluteFilePath();
    const QString choice = storedChoice.trimmed();
    if (choice.compare(kEnglishChoice, Qt::CaseInsensitive) == 0)
        return bundledCollectionPath(programDir, false);
    if (choice.compare(kArabicChoice, Qt::CaseInsensitive) == 0)
        return bundledCollectionPath(programDir, true);
    // A relative path would depend on where the program was started from.
    if (!choice.isEmpty() && QDir::isAbsolutePath(choice))
        return QDir::cleanPath(choice);
    const QString user = userCollectionPath();
    // A folder, a pipe or a dangling link there is not a collection: the one
    // beside the program is read instead. An unreadable file is chosen, so
    // the window says why it cannot be read.
    if (!user.isEmpty() && QFileInfo(user).isFile())
        return user;
    // Never the working folder, even when the program's own is unknown.
    return inProgramFolder(programDir, kFileName);
}

QString arabicCompanionPath(const QString &collectionPath)
{
    if (collectionPath.isEmpty())
        return {};
    const QFileInfo info(collectionPath);
    const QString base = info.completeBaseName();
    if (base.endsWith(kArabicSuffix, Qt::CaseInsensitive))
        return {};
    const QString suffix = info.suffix();
    const QString name = base + kArabicSuffix + (suffix.isEmpty() ? QString() : u'.' + suffix);
    // The same folder, written the way the collection's own path is.
#ifdef Q_OS_WIN
    const qsizetype slash = qMax(collectionPath.lastIndexOf(u'/'), collectionPath.lastIndexOf(u'\\'));
#else
    const qsizetype slash = collectionPath.lastIndexOf(u'/'); // a backslash is part of a name here
#endif
    return collectionPath.left(slash + 1) + name;
}

} // namespace quenrith
