/*
 * Opens and reads the collection's file, turning each failure into a LoadResult with a reason
 * worded for the user. On Unix, openRegularFile checks the type by name, opens without blocking,
 * then checks type and size again on the open descriptor. readRegularFile sizes a PageBuffer from
 * that stated size, faults it in and reads to the end, growing only if the file grew meanwhile.
 * Elsewhere a QFile is opened after an attribute or QFileInfo check and read with readAll.
 * OpenFile closes the descriptor on every return path.
 */
#include "core/regular_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <qt_windows.h>
#else
#include <QFileInfo>
#endif

namespace quenrith {

QString missingReason()
{
    return QStringLiteral("there is no such file");
}

QString tooLargeReason()
{
    return QStringLiteral("it is larger than %1 bytes").arg(TipList::kMaxBytes);
}

#ifdef Q_OS_UNIX
namespace {

// What a name that is there but is no regular file stands for.
QString notRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device");
    return QStringLiteral("it is not a regular file"); // a pipe, a socket
}

} // namespace

ssize_t readSome(int fd, char *buffer, size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

OpenFile::~OpenFile()
{
    if (fd >= 0)
        ::close(fd);
}

LoadResult openRegularFile(const QString &path, OpenFile &file)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    // stat follows links. When stat fails, this falls through to the open, whose errno then picks
    // the reason.
    if (::stat(native.constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return notFound(notRegularReason(named.st_mode));
    file.fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        const int err = errno;
        struct stat entry {};
        // A missing target behind a name that lstat still finds as a link is a dangling link.
        if (err == ENOENT && ::lstat(native.constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return notFound(QStringLiteral("it is a link to nothing"));
        if (err == ENOENT)
            return notFound(missingReason());
        if (err == ENOTDIR)
            return notFound(QStringLiteral("a part of its path is not a folder"));
        if (err == ELOOP)
            return notFound(QStringLiteral("it is a loop of links"));
        if (err == ENAMETOOLONG)
            return notFound(QStringLiteral("its name is too long"));
        // open gives ENXIO for a socket, hence the socket's wording.
        if (err == ENXIO)
            return notFound(notRegularReason(S_IFSOCK));
        return unreadable(qt_error_string(err));
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return unreadable(qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        return notFound(notRegularReason(st.st_mode));
    // Refused before any memory is reserved for it.
    if (st.st_size > TipList::kMaxBytes)
        return unreadable(tooLargeReason());
    file.statedSize = st.st_size;
    return {LoadResult::Status::Loaded, {}};
}

LoadResult readRegularFile(const QString &path, PageBuffer &out, qsizetype &size)
{
    OpenFile file;
    const LoadResult opened = openRegularFile(path, file);
    if (!opened.ok())
        return opened;
    const int fd = file.fd;
    const qint64 statedSize = file.statedSize;

    // Capacity is exactly the stated size. An empty file gives a null buffer, which is allowed
    // since nothing needs to be held.
    PageBuffer buffer(qsizetype(statedSize), true);
    if (statedSize > 0 && buffer.isNull())
        return unreadable(qt_error_string(ENOMEM));
    buffer.prepare(buffer.capacity());
    qsizetype filled = 0;
    for (;;) {
        // Also reached at once for an empty file, where capacity and filled are both 0.
        if (filled == buffer.capacity()) {
            // Almost always the end of the file: look with a small read
            // before making room.
            char probe[512];
            const ssize_t got = readSome(fd, probe, sizeof probe);
            if (got < 0)
                return unreadable(qt_error_string(errno));
            if (got == 0)
                break;
            // The file grew since fstat; keep reading while it fits.
            if (filled + got > TipList::kMaxBytes)
                return unreadable(tooLargeReason());
            // Twice the bytes held, at least 4096, at most kMaxBytes: a 1000-byte file gaining 300
            // bytes gets 4096; one of 10000 gaining 512 gets 21024. No huge pages are asked for
            // this time.
            PageBuffer bigger(qMin<qint64>(TipList::kMaxBytes, qMax<qint64>(4096, (filled + got) * 2)));
            if (bigger.isNull())
                return unreadable(qt_error_string(ENOMEM));
            bigger.prepare(bigger.capacity());
            if (filled > 0)
                std::memcpy(bigger.data(), buffer.data(), size_t(filled));
            std::memcpy(bigger.data() + filled, probe, size_t(got));
            // The old block is freed by the move; the probe's bytes already sit after the copied
            // ones.
            buffer = std::move(bigger);
            filled += got;
            continue;
        }
        // A read may return fewer bytes than asked; the loop only ends on a read of 0 bytes or an
        // error.
        const ssize_t got = readSome(fd, buffer.data() + filled, size_t(buffer.capacity() - filled));
        if (got < 0)
            return unreadable(qt_error_string(errno));
        if (got == 0)
            break;
        filled += got;
    }
    // The buffer may be larger than the bytes read; `size` tells the caller how much of it is the
    // file.
    out = std::move(buffer);
    size = filled;
    return {LoadResult::Status::Loaded, {}};
}
#else
LoadResult openRegularFile(const QString &path, QFile &file)
{
#ifdef Q_OS_WIN
    // Only a file with normal attributes counts: a directory, a hidden file
    // or a system file of that name is as good as missing.
    const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16()));
    // Any failure to read the attributes is reported as a missing file.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return notFound(missingReason());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return notFound(QStringLiteral("it is a folder"));
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return notFound(QStringLiteral("it is a device"));
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return notFound(QStringLiteral("it is a hidden or system file"));
#else
    const QFileInfo info(path);
    if (!info.exists())
        return notFound(missingReason());
    if (info.isDir())
        return notFound(QStringLiteral("it is a folder"));
    if (!info.isFile())
        return notFound(QStringLiteral("it is not a regular file"));
    if (info.isHidden())
        return notFound(QStringLiteral("it is a hidden file"));
#endif
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return unreadable(file.errorString());
    // Checked on the open file, so a file that grew since the attribute check is still refused.
    if (file.size() > TipList::kMaxBytes)
        return unreadable(tooLargeReason());
    return {LoadResult::Status::Loaded, {}};
}

LoadResult readRegularFile(const QString &path, QByteArray &out)
{
    QFile file;
    const LoadResult opened = openRegularFile(path, file);
    if (!opened.ok())
        return opened;
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself, so the device's error state is checked after it.
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    out = std::move(bytes);
    return {LoadResult::Status::Loaded, {}};
}
#endif

} // namespace quenrith
