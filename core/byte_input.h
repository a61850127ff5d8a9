#pragma once
// Where the streaming reader (forEachLine, countLines) takes its bytes
// from: the collection's file, opened as a regular file, or bytes in memory
// for tests. Private to the core.

#include <QByteArray>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/types.h>
#else
#include <QFile>
#endif

namespace quenrith {

class ByteInput
{
public:
    virtual ~ByteInput() = default;
    // The next bytes in order: how many, 0 at the end, -1 on an error.
    virtual qsizetype read(char *into, qsizetype max) = 0;
    // Bytes at `offset`, the order's position left alone: how many, 0 past
    // the end, -1 on an error.
    virtual qsizetype readAt(char *into, qsizetype max, qint64 offset) = 0;
    // Why the last read failed.
    virtual QString reason() const = 0;
};

class MemoryInput : public ByteInput
{
public:
    explicit MemoryInput(const QByteArray &bytes) : m_bytes(bytes) {}
    qsizetype read(char *into, qsizetype max) override;
    qsizetype readAt(char *into, qsizetype max, qint64 offset) override;
    QString reason() const override { return {}; }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

// A regular file opened by openRegularFile (core/regular_file.h), read in
// order or at an offset.
class FileInput : public ByteInput
{
public:
#ifdef Q_OS_UNIX
    explicit FileInput(int fd) : m_fd(fd) {}
#else
    explicit FileInput(QFile &file) : m_file(file) {}
#endif
    qsizetype read(char *into, qsizetype max) override;
    qsizetype readAt(char *into, qsizetype max, qint64 offset) override;
    QString reason() const override;

private:
#ifdef Q_OS_UNIX
    qsizetype keep(ssize_t got);
    int m_fd;
    int m_error = 0;
#else
    QFile &m_file;
    qint64 m_pos = 0;
#endif
};

} // namespace quenrith
