#pragma once
// Opening and reading the collection's file, on Linux and on Windows. Only
// a regular file is read: a folder, a device or a pipe of that name counts
// as missing and is never opened (an open may block, or do something to a
// device). Private to the core: LoadTips reads the file whole through
// here, the streaming reader opens it here and reads it a piece at a time.

#include "core/tip_list.h"

#include <QString>

#ifdef Q_OS_UNIX
#include "core/page_buffer.h"

#include <sys/types.h>
#else
#include <QByteArray>
#include <QFile>
#endif

namespace quenrith {

inline LoadResult notFound(const QString &reason)
{
    return {LoadResult::Status::NotFound, reason};
}

inline LoadResult unreadable(const QString &reason)
{
    return {LoadResult::Status::Unreadable, reason};
}

QString missingReason();
QString tooLargeReason();

#ifdef Q_OS_UNIX
// read(), tried again when a signal interrupts it; -1 with errno on failure.
ssize_t readSome(int fd, char *buffer, size_t size);

// A file descriptor, closed with the object.
struct OpenFile {
    int fd = -1;
    qint64 statedSize = 0;
    OpenFile() = default;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile();
};

// Opens a regular file for reading. Opening without blocking covers a
// device or pipe put there after the look; the type is checked again on
// the open file, so it cannot change between the test and the read.
LoadResult openRegularFile(const QString &path, OpenFile &file);

// Reads a regular file whole: `size` bytes into `out`.
LoadResult readRegularFile(const QString &path, PageBuffer &out, qsizetype &size);
#else
// Opens a file of normal attributes for reading.
LoadResult openRegularFile(const QString &path, QFile &file);

LoadResult readRegularFile(const QString &path, QByteArray &out);
#endif

} // namespace quenrith
