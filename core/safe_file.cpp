#include "core/safe_file.h"

#include <QFile>

#include <cstring>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace quenrith {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

namespace {

FileWriteResult failure(const QString &why)
{
    return {false, why};
}

#ifdef Q_OS_UNIX

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Between the target's name and the random part of a fresh file's name:
// what tells our temporary files from anyone else's.
constexpr char kTemporaryMark[] = ".new-";

// The new name on the disk too; the file is already whole either way.
void syncFolder(const QByteArray &dir)
{
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

// Where the chain of links at `path` ends, when every link in it and the
// regular file at its end belong to the user; else `path` itself.
QByteArray ownLinkTarget(const QByteArray &path)
{
    QByteArray at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0)
            return path; // a link to nothing
        if (!S_ISLNK(st.st_mode))
            return hop > 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() ? at : path;
        if (st.st_uid != ::geteuid())
            return path;
        // The link's folder must be the user's too: nobody else can swap it.
        const qsizetype slash = at.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : at.left(slash);
        struct stat dir {};
        if (::stat(folder.constData(), &dir) != 0 || dir.st_uid != ::geteuid() || (dir.st_mode & 022) != 0)
            return path;
        QByteArray next(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(at.constData(), next.data(), size_t(next.size()));
        if (n <= 0 || n >= next.size())
            return path;
        next.truncate(n);
        at = next.startsWith('/') ? next : folder + '/' + next;
    }
    return path;
}

#endif

} // namespace

FileWriteResult writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    return writeFileReplacing(path, bytes, LinkHandling::Replace);
}

void removeLeftTemporaries(const QString &path, LinkHandling links)
{
#ifdef Q_OS_UNIX
    QByteArray target = QFile::encodeName(path);
    if (target.isEmpty() || target.contains('\0'))
        return;
    if (links == LinkHandling::FollowOwn)
        target = ownLinkTarget(target);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray prefix = '.' + target.mid(slash + 1) + kTemporaryMark;
    DIR *folder = ::opendir(dir.constData());
    if (!folder)
        return;
    QList<QByteArray> left;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray entryName(entry->d_name);
        if (!entryName.startsWith(prefix) || entryName.size() == prefix.size())
            continue;
        const QByteArray random = entryName.sliced(prefix.size());
        if (std::all_of(random.begin(), random.end(),
                        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }))
            left << dir + '/' + entryName;
    }
    ::closedir(folder);
    for (const QByteArray &file : std::as_const(left)) {
        struct stat st {};
        if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(file.constData());
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(links);
#endif
}

FileWriteResult writeFileReplacing(const QString &path, const QByteArray &bytes, LinkHandling links)
{
#ifdef Q_OS_UNIX
    QByteArray target = QFile::encodeName(path);
    if (target.isEmpty() || target.contains('\0'))
        return failure(QStringLiteral("the name is not usable"));
    if (links == LinkHandling::FollowOwn)
        target = ownLinkTarget(target);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);

    // Looked at, never followed: a link is someone's pointer to another file.
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return failure(QStringLiteral("a folder has that name"));
    // A file made read-only is left so, as its owner wanted.
    if (exists && S_ISREG(old.st_mode) && ::access(target.constData(), W_OK) != 0)
        return failure(QStringLiteral("the file is read-only"));

    const mode_t mode = old.st_mode & 07777; // where a regular file is replaced
    // A fresh file under a name nobody can foresee, never one that exists.
    QByteArray fresh;
    auto freshName = [&] {
        return dir + "/." + name + kTemporaryMark
               + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    };
    int fd = -1;
#ifdef O_TMPFILE
    // Where the file system allows, a file without a name until it is
    // whole, so that a save killed midway leaves nothing behind.
    fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const int unnamed = fd;
        fd = -1;
        if (exists && S_ISREG(old.st_mode))
            (void)::fchmod(unnamed, mode);
        if (!writeAll(unnamed, bytes.constData(), bytes.size()) || ::fsync(unnamed) != 0) {
            const int code = errno;
            ::close(unnamed);
            return failure(systemError(code));
        }
        bool named = false;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed);
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            fresh = freshName();
            named = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, fresh.constData(), AT_SYMLINK_FOLLOW) == 0;
            if (!named && errno != EEXIST)
                break;
        }
        ::close(unnamed);
        if (named) {
            if (::rename(fresh.constData(), target.constData()) != 0) {
                const int code = errno;
                ::unlink(fresh.constData());
                return failure(systemError(code));
            }
            syncFolder(dir);
            return {};
        }
        // No way to name it here (no /proc): written again the plain way.
    }
#endif
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fresh = freshName();
        fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failure(systemError(errno));
    }
    if (fd < 0)
        return failure(systemError(EEXIST));
    if (exists && S_ISREG(old.st_mode))
        (void)::fchmod(fd, mode); // keeps the owner's choice; not worth failing for

    auto abandon = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(fresh.constData());
        return failure(systemError(code));
    };
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        return abandon(errno);
    // On the disk before it takes the name, or a crash could leave it empty.
    if (::fsync(fd) != 0)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno);
    if (::rename(fresh.constData(), target.constData()) != 0)
        return abandon(errno);

    syncFolder(dir);
    return {};
#else
    Q_UNUSED(links);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString());
    // The last buffered write is only checked by flush().
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failure(why);
    }
    if (!file.commit())
        return failure(file.errorString());
    return {};
#endif
}

} // namespace quenrith
