#include "core/native_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenrith {

namespace {

#ifdef Q_OS_LINUX
const QString kHandlePrefix = QStringLiteral("/proc/self/fd/");

bool isText(const QByteArray &bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// The handles given out, by the bytes they were opened on, and back.
struct Handles {
    QMutex mutex;
    QHash<QByteArray, int> byBytes;
    QHash<int, QByteArray> byHandle;
};

Handles &handles()
{
    static Handles *held = new Handles; // never freed: handed-out paths stay good to the end
    return *held;
}

// A handle on `bytes`, opened once; -1 when it names nothing.
int heldHandle(const QByteArray &bytes)
{
    Handles &h = handles();
    const QMutexLocker lock(&h.mutex);
    if (const auto at = h.byBytes.constFind(bytes); at != h.byBytes.constEnd())
        return *at;
    const int fd = ::open(bytes.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return -1;
    h.byBytes.insert(bytes, fd);
    h.byHandle.insert(fd, bytes);
    return fd;
}

// The original bytes behind the handle that `path` starts with, and the
// length of that start; no bytes when it goes through none of ours.
QByteArray heldStart(const QString &path, qsizetype *length)
{
    if (!path.startsWith(kHandlePrefix))
        return {};
    qsizetype end = kHandlePrefix.size();
    while (end < path.size() && path.at(end).isDigit())
        ++end;
    if (end == kHandlePrefix.size() || (end < path.size() && path.at(end) != u'/'))
        return {};
    bool ok = false;
    const int fd = path.mid(kHandlePrefix.size(), end - kHandlePrefix.size()).toInt(&ok);
    Handles &h = handles();
    const QMutexLocker lock(&h.mutex);
    const QByteArray bytes = ok ? h.byHandle.value(fd) : QByteArray();
    if (!bytes.isEmpty())
        *length = end;
    return bytes;
}

// `.` and `..` and doubled slashes taken out, on the bytes themselves.
QByteArray cleanBytes(const QByteArray &bytes)
{
    // Latin-1 keeps every byte as one character, so Qt's rules apply as they are.
    return QDir::cleanPath(QString::fromLatin1(bytes)).toLatin1();
}
#endif

} // namespace

QString pathFromNative(const QByteArray &bytes)
{
#ifdef Q_OS_LINUX
    if (isText(bytes) || bytes.contains('\0'))
        return QFile::decodeName(bytes);
    QByteArray absolute = bytes;
    if (!absolute.startsWith('/')) {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return QFile::decodeName(bytes);
        absolute = QByteArray(cwd) + '/' + absolute;
    }
    absolute = cleanBytes(absolute);
    // The handle goes on the part up to the last name that is not text; the
    // rest follows it as text.
    qsizetype cut = absolute.size();
    for (qsizetype slash = absolute.lastIndexOf('/'); slash > 0; slash = absolute.lastIndexOf('/', slash - 1)) {
        if (!isText(absolute.mid(slash + 1)))
            break;
        cut = slash;
    }
    const int fd = heldHandle(absolute.left(cut));
    if (fd < 0)
        return QFile::decodeName(bytes);
    return kHandlePrefix + QString::number(fd) + QFile::decodeName(absolute.mid(cut));
#else
    return QFile::decodeName(bytes);
#endif
}

QByteArray nativePath(const QString &path)
{
#ifdef Q_OS_LINUX
    qsizetype length = 0;
    const QByteArray start = heldStart(path, &length);
    if (!start.isEmpty())
        return start + QFile::encodeName(path.mid(length));
#endif
    return QFile::encodeName(path);
}

QString shownPath(const QString &path)
{
#ifdef Q_OS_LINUX
    qsizetype length = 0;
    const QByteArray start = heldStart(path, &length);
    if (!start.isEmpty())
        return QFile::decodeName(start) + path.mid(length);
#endif
    return QDir::toNativeSeparators(path);
}

bool isHeldPath(const QString &path)
{
#ifdef Q_OS_LINUX
    qsizetype length = 0;
    return !heldStart(path, &length).isEmpty();
#else
    Q_UNUSED(path);
    return false;
#endif
}

QString pathFromShown(const QString &path)
{
#ifdef Q_OS_LINUX
    if (!path.startsWith(u'/') || !path.contains(QChar::ReplacementCharacter) || QFileInfo::exists(path))
        return path;
    QByteArray at = "/";
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        QByteArray next = (at == "/" ? at : at + '/') + QFile::encodeName(name);
        struct stat st {};
        if (!name.contains(QChar::ReplacementCharacter) || ::lstat(next.constData(), &st) == 0) {
            at = next;
            continue;
        }
        DIR *folder = ::opendir(at.constData());
        if (!folder)
            return path;
        QByteArray match;
        int matches = 0;
        while (const dirent *entry = ::readdir(folder)) {
            const QByteArray entryName(entry->d_name);
            if (QFile::decodeName(entryName) == name) {
                match = entryName;
                ++matches;
            }
        }
        ::closedir(folder);
        if (matches != 1)
            return path;
        at = (at == "/" ? at : at + '/') + match;
    }
    return pathFromNative(at);
#else
    return path;
#endif
}

} // namespace quenrith
