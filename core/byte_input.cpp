/*
 * Reads the collection's bytes either from a QByteArray in memory or from an open file, behind one
 * interface with an in-order read and a positional readAt. In memory, read is readAt at the
 * current position, which then moves on by what was read. On Unix the file is read through its
 * descriptor, and the errno of a failed read is kept for reason; elsewhere a QFile is seeked to
 * the wanted offset before each read.
 */
#include "core/byte_input.h"

#include <cstring>

#ifdef Q_OS_UNIX
#include "core/regular_file.h"

#include <cerrno>
#include <unistd.h>
#endif

namespace quenrith {

qsizetype MemoryInput::read(char *into, qsizetype max)
{
    const qsizetype got = readAt(into, max, m_pos);
    m_pos += got;
    return got;
}

qsizetype MemoryInput::readAt(char *into, qsizetype max, qint64 offset)
{
    // Clamps the count to [0, max]: with 10 bytes, offset 8 and max 5 it is 2, and an offset past
    // the end gives 0 rather than a negative count.
    const qsizetype got = qBound<qsizetype>(0, m_bytes.size() - offset, max);
    if (got > 0)
        std::memcpy(into, m_bytes.constData() + offset, size_t(got));
    return got;
}

#ifdef Q_OS_UNIX
qsizetype FileInput::read(char *into, qsizetype max)
{
    return keep(readSome(m_fd, into, size_t(max)));
}

qsizetype FileInput::readAt(char *into, qsizetype max, qint64 offset)
{
    ssize_t got;
    do {
        got = ::pread(m_fd, into, size_t(max), off_t(offset));
    } while (got < 0 && errno == EINTR);
    return keep(got);
}

QString FileInput::reason() const
{
    return qt_error_string(m_error);
}

qsizetype FileInput::keep(ssize_t got)
{
    // Only a failure overwrites the kept errno, so reason describes the last failed read.
    if (got < 0)
        m_error = errno;
    return qsizetype(got);
}
#else
qsizetype FileInput::read(char *into, qsizetype max)
{
    if (!m_file.seek(m_pos))
        return -1;
    const qint64 got = m_file.read(into, max);
    if (got > 0)
        m_pos += got;
    return qsizetype(got);
}

qsizetype FileInput::readAt(char *into, qsizetype max, qint64 offset)
{
    if (!m_file.seek(offset))
        return -1;
    return qsizetype(m_file.read(into, max));
}

QString FileInput::reason() const
{
    return m_file.errorString();
}
#endif

} // namespace quenrith
