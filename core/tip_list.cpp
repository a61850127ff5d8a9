#include "tip_list.h"

#include "text_codec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenrith {

namespace {

// Position of the next `ch` at or after `from`, or `size` when there is none.
qsizetype findByte(const char *data, qsizetype size, qsizetype from, char ch)
{
    if (from >= size)
        return size;
    const void *hit = std::memchr(data + from, ch, size_t(size - from));
    return hit ? static_cast<const char *>(hit) - data : size;
}

LoadResult notFound() { return {LoadResult::Status::NotFound, {}}; }

LoadResult unreadable(const QString &reason)
{
    return {LoadResult::Status::Unreadable, reason};
}

QString tooLargeReason()
{
    return QStringLiteral("The file is larger than %1 bytes.").arg(TipList::kMaxBytes);
}

#ifdef Q_OS_UNIX
// Reads a regular file whole. Opening without blocking keeps a pipe of that
// name from stalling the program; the type is checked on the open file, so
// it cannot change between the test and the read.
LoadResult readRegularFile(const QString &path, QByteArray &out)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG || err == ENXIO)
            return notFound();
        return unreadable(qt_error_string(err));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return unreadable(qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        return notFound();
    if (st.st_size > TipList::kMaxBytes)
        return unreadable(tooLargeReason());

    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew since fstat; keep reading while it fits.
            if (bytes.size() >= TipList::kMaxBytes)
                return unreadable(tooLargeReason());
            bytes.resize(qMin<qint64>(TipList::kMaxBytes, qMax<qint64>(4096, bytes.size() * 2)));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return unreadable(qt_error_string(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    out = std::move(bytes);
    return {LoadResult::Status::Loaded, {}};
}
#else
LoadResult readRegularFile(const QString &path, QByteArray &out)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden())
        return notFound();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    if (file.size() > TipList::kMaxBytes)
        return unreadable(tooLargeReason());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    out = std::move(bytes);
    return {LoadResult::Status::Loaded, {}};
}
#endif

} // namespace

TipList TipList::fromBytes(QByteArray bytes)
{
    TipList list;
    if (bytes.size() > kMaxBytes)
        bytes.truncate(kMaxBytes);
    const char *d = bytes.constData();
    const qsizetype size = bytes.size();

    qsizetype pos = 0;
    if (isValidUtf8(bytes)) {
        list.m_encoding = Encoding::Utf8;
        if (bytes.startsWith("\xEF\xBB\xBF"))
            pos = 3;
    } else {
        list.m_encoding = Encoding::Windows1252;
    }

    list.m_starts.push_back(quint32(pos));
    // Each mark is searched for again only once the scan has passed it, so
    // the file is read at most once per mark however the lines end.
    qsizetype nextLf = -1;
    qsizetype nextCr = -1;
    while (pos < size) {
        if (nextLf < pos)
            nextLf = findByte(d, size, pos, '\n');
        if (nextCr < pos)
            nextCr = findByte(d, size, pos, '\r');
        const qsizetype end = qMin(nextLf, nextCr);
        if (end >= size)
            break;
        pos = end + 1;
        if (d[end] == '\r' && pos < size && d[pos] == '\n')
            ++pos;
        list.m_starts.push_back(quint32(pos));
    }
    if (list.m_starts.back() != quint32(size))
        list.m_starts.push_back(quint32(size)); // last line without a terminator
    list.m_bytes = std::move(bytes);
    return list;
}

QString TipList::item(qint32 position) const
{
    if (position < 1 || position > count())
        return {};
    const char *d = m_bytes.constData();
    const qsizetype begin = m_starts[size_t(position - 1)];
    qsizetype end = m_starts[size_t(position)];
    if (end > begin && d[end - 1] == '\n')
        --end;
    if (end > begin && d[end - 1] == '\r')
        --end;
    const QByteArrayView line(d + begin, end - begin);
    if (m_encoding == Encoding::Windows1252)
        return decodeWindows1252(line);
    // Only the file's own leading BOM is dropped (by fromBytes); a U+FEFF
    // that starts a later line is text, which QString::fromUtf8 would drop.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom
                                                    | QStringConverter::Flag::Stateless);
    return utf8.decode(line);
}

LoadResult LoadTips(const QString &sFile, TipList &list)
{
    if (sFile.isEmpty())
        return notFound();
    QByteArray bytes;
    LoadResult result = readRegularFile(sFile, bytes);
    if (result.ok())
        list = TipList::fromBytes(std::move(bytes));
    return result;
}

qint32 NextRandomIndex(float r, qint32 count)
{
    const double pick = std::floor(double(r) * double(count) + 1.0);
    // r below 1 keeps the pick within 1..count; the clamp only guards a
    // source that breaks that promise.
    if (count < 1 || pick < 1.0)
        return 1;
    return pick > double(count) ? count : qint32(pick);
}

qint32 NextOrderedIndex(qint32 current, qint32 count)
{
    const qint64 next = qint64(current) + 1;
    if (next > count || next > INT_MAX)
        return 1;
    if (count > 0 && next < 1)
        return 1;
    return qint32(next);
}

qint32 DisplayIndex(qint32 index, qint32 count)
{
    return (index >= 1 && index <= count) ? index : 1;
}

void TipRandom::seedFromClock()
{
    m_engine.seed(quint32(QDateTime::currentMSecsSinceEpoch()));
}

float TipRandom::next()
{
    if (m_override)
        return m_override();
    // 24 random bits: every float in [0, 1) a multiple of 2^-24, equally likely.
    return float(m_engine() >> 8) * 0x1p-24f;
}

} // namespace quenrith
