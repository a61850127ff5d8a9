#include "tip_list.h"

#include "page_buffer.h"
#include "simd.h"
#include "text_codec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif


namespace quenrith {

namespace {

// Position of the next `ch` in [from, limit), or `limit` when there is none.
qsizetype findByte(const char *data, qsizetype from, qsizetype limit, char ch)
{
    if (from >= limit)
        return limit;
    const void *hit = std::memchr(data + from, ch, size_t(limit - from));
    return hit ? static_cast<const char *>(hit) - data : limit;
}

// Appends the start of the line after each terminator that begins in
// [from, limit); a CR LF may reach one byte past `limit`. Returns where the
// scan goes on. Each mark is searched for again only once the scan has
// passed it, so the bytes are read at most once per mark.
// The line starts as the scan finds them, kept in a PageBuffer readied a
// slice at a time: fresh pages faulted one by one would cost more than the
// scan itself.
class StartList
{
public:
    // Room for `entries` starts; more are taken by moving to a bigger block,
    // never past `limit`. Memory already made ready (`spare`, 4-byte
    // aligned) is used first, with the estimate kept for when it runs out.
    StartList(qsizetype entries, qsizetype limit, char *spare = nullptr, qsizetype spareBytes = 0)
        : m_limit(limit)
        , m_estimate(qMin(entries, limit))
    {
        const qsizetype fits = qMin(limit, spareBytes / qsizetype(sizeof(quint32)));
        if (spare && fits >= kSpareMin) {
            m_data = reinterpret_cast<quint32 *>(spare);
            m_capacity = m_ready = fits;
        } else {
            reserve(m_estimate);
        }
    }

    void push_back(quint32 start)
    {
        if (m_size == m_ready)
            makeRoom();
        m_data[m_size++] = start;
    }
    quint32 back() const { return m_data[m_size - 1]; }
    quint32 &front() { return m_data[0]; }
    qsizetype size() const { return m_size; }
    const quint32 *data() const { return m_data; }
    PageBuffer take() { return std::move(m_buffer); }

private:
    static constexpr qsizetype kSlice = 16 * 1024; // entries readied at a time
    static constexpr qsizetype kSpareMin = 1024;   // less is not worth a move later

    void reserve(qsizetype entries)
    {
        PageBuffer bigger(entries * qsizetype(sizeof(quint32)), true);
        if (bigger.isNull())
            throw std::bad_alloc();
        if (m_size > 0)
            std::memcpy(bigger.data(), m_data, size_t(m_size) * sizeof(quint32));
        bigger.prepare(qMin(entries, m_size + kSlice) * qsizetype(sizeof(quint32)));
        m_buffer = std::move(bigger);
        m_data = reinterpret_cast<quint32 *>(m_buffer.data());
        m_capacity = entries;
        m_ready = qMin(entries, m_size + kSlice);
    }

    void makeRoom()
    {
        if (m_ready == m_capacity) {
            reserve(qMin(m_limit, std::max<qsizetype>({m_capacity * 2, m_estimate, 16})));
            return;
        }
        m_ready = qMin(m_capacity, m_ready + kSlice);
        m_buffer.prepare(m_ready * qsizetype(sizeof(quint32)));
    }

    PageBuffer m_buffer;
    quint32 *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_ready = 0;
    qsizetype m_capacity = 0;
    qsizetype m_limit;
    qsizetype m_estimate;
};

qsizetype appendLineStartsScalar(const char *d, qsizetype size, qsizetype from, qsizetype limit,
                                 StartList &starts)
{
    qsizetype pos = from;
    qsizetype nextLf = -1;
    qsizetype nextCr = -1;
    while (pos < limit) {
        if (nextLf < pos)
            nextLf = findByte(d, pos, limit, '\n');
        if (nextCr < pos)
            nextCr = findByte(d, pos, limit, '\r');
        const qsizetype end = qMin(nextLf, nextCr);
        if (end >= limit)
            return limit;
        pos = end + 1;
        if (d[end] == '\r' && pos < size && d[pos] == '\n')
            ++pos;
        starts.push_back(quint32(pos));
    }
    return pos;
}

#if QUENRITH_X86_SIMD
// One bit for each CR or LF among the 32 bytes at `p`.
__attribute__((target("avx2"), always_inline)) inline quint32 lineEndMarks(const char *p)
{
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    return quint32(_mm256_movemask_epi8(_mm256_or_si256(
        _mm256_cmpeq_epi8(in, _mm256_set1_epi8('\n')), _mm256_cmpeq_epi8(in, _mm256_set1_epi8('\r')))));
}

// The same, with AVX2.
__attribute__((target("avx2"))) qsizetype appendLineStartsAvx2(const char *d, qsizetype size,
                                                               qsizetype from, qsizetype limit,
                                                               StartList &starts)
{
    qsizetype next = from; // a mark before this was the LF of a CR LF
    qsizetype i = from;
    // 64 bytes a turn: most hold no line end at all.
    for (; i + 64 <= limit; i += 64) {
        quint64 marks = lineEndMarks(d + i) | (quint64(lineEndMarks(d + i + 32)) << 32);
        while (marks) {
            const qsizetype end = i + __builtin_ctzll(marks);
            marks &= marks - 1;
            if (end < next)
                continue;
            next = end + 1;
            if (d[end] == '\r' && next < size && d[next] == '\n')
                ++next;
            starts.push_back(quint32(next));
        }
    }
    return appendLineStartsScalar(d, size, qMax(i, next), limit, starts);
}
#endif

qsizetype appendLineStarts(const char *d, qsizetype size, qsizetype from, qsizetype limit,
                           StartList &starts)
{
#if QUENRITH_X86_SIMD
    if (cpuHasAvx2())
        return appendLineStartsAvx2(d, size, from, limit, starts);
#endif
    return appendLineStartsScalar(d, size, from, limit, starts);
}

LoadResult notFound(const QString &reason) { return {LoadResult::Status::NotFound, reason}; }

QString missingReason() { return QStringLiteral("there is no such file"); }

LoadResult unreadable(const QString &reason)
{
    return {LoadResult::Status::Unreadable, reason};
}

QString tooLargeReason()
{
    return QStringLiteral("it is larger than %1 bytes").arg(TipList::kMaxBytes);
}

#ifdef Q_OS_UNIX
// read(), tried again when a signal interrupts it; -1 with errno on failure.
ssize_t readSome(int fd, char *buffer, size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

// What a name that is there but is no regular file stands for.
QString notRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device");
    return QStringLiteral("it is not a regular file"); // a pipe, a socket
}

// Reads a regular file whole. A device or a pipe is not opened at all (an
// open may block, or do something to the device); opening without blocking
// covers one put there after the look. The type is checked again on the
// open file, so it cannot change between the test and the read.
LoadResult readRegularFile(const QString &path, PageBuffer &out, qsizetype &size)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::stat(native.constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return notFound(notRegularReason(named.st_mode));
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat entry {};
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
        if (err == ENXIO)
            return notFound(notRegularReason(S_IFSOCK));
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
        return notFound(notRegularReason(st.st_mode));
    if (st.st_size > TipList::kMaxBytes)
        return unreadable(tooLargeReason());

    PageBuffer buffer(qsizetype(st.st_size), true);
    if (st.st_size > 0 && buffer.isNull())
        return unreadable(qt_error_string(ENOMEM));
    buffer.prepare(buffer.capacity());
    qsizetype filled = 0;
    for (;;) {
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
            PageBuffer bigger(qMin<qint64>(TipList::kMaxBytes, qMax<qint64>(4096, (filled + got) * 2)));
            if (bigger.isNull())
                return unreadable(qt_error_string(ENOMEM));
            bigger.prepare(bigger.capacity());
            if (filled > 0)
                std::memcpy(bigger.data(), buffer.data(), size_t(filled));
            std::memcpy(bigger.data() + filled, probe, size_t(got));
            buffer = std::move(bigger);
            filled += got;
            continue;
        }
        const ssize_t got = readSome(fd, buffer.data() + filled, size_t(buffer.capacity() - filled));
        if (got < 0)
            return unreadable(qt_error_string(errno));
        if (got == 0)
            break;
        filled += got;
    }
    out = std::move(buffer);
    size = filled;
    return {LoadResult::Status::Loaded, {}};
}
#else
LoadResult readRegularFile(const QString &path, QByteArray &out)
{
#ifdef Q_OS_WIN
    // Only a file with normal attributes counts: a directory, a hidden file
    // or a system file of that name is as good as missing.
    const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16()));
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

struct TipList::Storage {
    QByteArray bytes; // from fromBytes
    PageBuffer file;  // or read by LoadTips
    PageBuffer starts;
};

TipList TipList::fromBytes(QByteArray bytes)
{
    if (bytes.size() > kMaxBytes)
        bytes.truncate(kMaxBytes);
    auto storage = std::make_shared<Storage>();
    storage->bytes = std::move(bytes);
    const char *data = storage->bytes.constData();
    const qsizetype size = storage->bytes.size();
    return fromStorage(std::move(storage), data, size);
}

TipList TipList::fromStorage(std::shared_ptr<Storage> storage, const char *d, qsizetype size,
                             char *spare, qsizetype spareBytes)
{
    TipList list;
    // Room for lines of 32 bytes on average; the part never readied costs
    // address space only. Shorter lines move the starts to a bigger block.
    StartList starts(size / 32 + 2, size + 2, spare, spareBytes);
    starts.push_back(0);

    // One pass, a slice at a time: find the line ends, then check the
    // slice's whole lines for UTF-8 while they are still in the cache. A
    // line end is ASCII, so the bytes are UTF-8 exactly when every run of
    // whole lines is. The leading BOM holds no line end, so the first start
    // can be moved past it afterwards.
    constexpr qsizetype kSlice = 64 * 1024;
    bool utf8 = true;
    qsizetype checked = 0; // [0, checked) is UTF-8, while utf8 holds
    qsizetype pos = 0;
    while (pos < size) {
        pos = appendLineStarts(d, size, pos, qMin(size, pos + kSlice), starts);
        if (utf8 && qsizetype(starts.back()) > checked) {
            utf8 = isValidUtf8(QByteArrayView(d + checked, qsizetype(starts.back()) - checked));
            checked = starts.back();
        }
    }
    if (utf8 && checked < size)
        utf8 = isValidUtf8(QByteArrayView(d + checked, size - checked));

#ifdef Q_OS_WIN
    list.m_encoding = utf8 ? Encoding::Utf8 : Encoding::SystemAnsi;
#else
    list.m_encoding = utf8 ? Encoding::Utf8 : Encoding::Windows1252;
#endif
    if (utf8 && QByteArrayView(d, size).startsWith("\xEF\xBB\xBF"))
        starts.front() = 3;
    if (starts.back() != quint32(size))
        starts.push_back(quint32(size)); // last line without a terminator
    list.m_count = qint32(starts.size() - 1);
    list.m_starts = starts.data();
    list.m_bytes = d;
    storage->starts = starts.take();
    list.m_storage = std::move(storage);
    return list;
}

QString TipList::item(qint32 position) const
{
    if (position < 1 || position > count())
        return {};
    const char *d = m_bytes;
    const qsizetype begin = m_starts[size_t(position - 1)];
    qsizetype end = m_starts[size_t(position)];
    if (end > begin && d[end - 1] == '\n')
        --end;
    if (end > begin && d[end - 1] == '\r')
        --end;
    const QByteArrayView line(d + begin, end - begin);
    if (m_encoding == Encoding::Windows1252)
        return decodeWindows1252(line);
    if (m_encoding == Encoding::SystemAnsi) {
        QStringDecoder ansi(QStringConverter::System, QStringConverter::Flag::Stateless);
        return ansi.decode(line);
    }
    // Only the file's own leading BOM is dropped (by fromBytes); a U+FEFF
    // that starts a later line is text, which QString::fromUtf8 would drop.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom
                                                    | QStringConverter::Flag::Stateless);
    return utf8.decode(line);
}

LoadResult LoadTips(const QString &sFile, TipList &list)
{
    if (sFile.isEmpty())
        return notFound(QStringLiteral("no file is named"));
#ifdef Q_OS_UNIX
    PageBuffer buffer;
    qsizetype size = 0;
    LoadResult result = readRegularFile(sFile, buffer, size);
    if (result.ok()) {
        auto storage = std::make_shared<TipList::Storage>();
        storage->file = std::move(buffer);
        // The file's last huge page is mostly spare, and already faulted in:
        // the line starts go there first rather than into fresh pages.
        char *data = storage->file.data();
        const qsizetype used = (size + 63) / 64 * 64;
        const qsizetype spare = qMax<qsizetype>(0, storage->file.room() - used);
        list = TipList::fromStorage(std::move(storage), data, size, spare ? data + used : nullptr, spare);
    }
#else
    QByteArray bytes;
    LoadResult result = readRegularFile(sFile, bytes);
    if (result.ok())
        list = TipList::fromBytes(std::move(bytes));
#endif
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
