#include "tip_list.h"

#include "simd.h"
#include "text_codec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/mman.h>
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
qsizetype appendLineStartsScalar(const char *d, qsizetype size, qsizetype from, qsizetype limit,
                                 std::vector<quint32> &starts)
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
                                                               std::vector<quint32> &starts)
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
                           std::vector<quint32> &starts)
{
#if QUENRITH_X86_SIMD
    if (cpuHasAvx2())
        return appendLineStartsAvx2(d, size, from, limit, starts);
#endif
    return appendLineStartsScalar(d, size, from, limit, starts);
}

// Large buffers are asked to be backed by huge pages where the system
// allows it: touching a big fresh buffer 4 KiB at a time costs more than
// reading the file (ten times more on some virtual machines).
constexpr qsizetype kHugePage = qsizetype(2) << 20;

void adviseHugePages([[maybe_unused]] const void *data, [[maybe_unused]] size_t size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    if (size < size_t(2 * kHugePage))
        return;
    // Whole pages around the buffer: the headers before it share its first
    // page, and the advice harms nothing it also covers.
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(data) & ~uintptr_t(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + size + page - 1) & ~uintptr_t(page - 1);
    ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// A capacity of at least `bytes` that makes the allocation, headers
// included, a whole number of huge pages: Linux then places it on a
// huge-page boundary, and all of it can be backed by huge pages rather than
// the middle only.
qsizetype hugePageCapacity(qsizetype bytes)
{
    constexpr qsizetype kHeaders = 2048; // the allocator's and Qt's, with room to spare
    if (bytes < 2 * kHugePage)
        return bytes;
    return (bytes + kHeaders + kHugePage - 1) / kHugePage * kHugePage - kHeaders;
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
// read(), tried again when a signal interrupts it; -1 with errno on failure.
ssize_t readSome(int fd, char *buffer, size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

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

    QByteArray bytes;
    bytes.reserve(hugePageCapacity(qsizetype(st.st_size)));
    bytes.resize(qsizetype(st.st_size));
    adviseHugePages(bytes.constData(), size_t(bytes.capacity()));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // Almost always the end of the file. Look with a small read
            // before making room: growing the buffer just to learn that
            // nothing follows would move it to a place where it loses its
            // huge pages, and double what it reserves.
            char probe[4096];
            const ssize_t got = readSome(fd, probe, sizeof probe);
            if (got < 0)
                return unreadable(qt_error_string(errno));
            if (got == 0)
                break;
            // The file grew since fstat; keep reading while it fits.
            if (filled + got > TipList::kMaxBytes)
                return unreadable(tooLargeReason());
            bytes.resize(qMin<qint64>(TipList::kMaxBytes, qMax<qint64>(4096, (filled + got) * 2)));
            std::memcpy(bytes.data() + filled, probe, size_t(got));
            filled += got;
            continue;
        }
        const ssize_t got = readSome(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0)
            return unreadable(qt_error_string(errno));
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
#ifdef Q_OS_WIN
    // Only a file with normal attributes counts: a directory, a hidden file
    // or a system file of that name is as good as missing.
    const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16()));
    constexpr DWORD kNotNormal = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN
                                 | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kNotNormal))
        return notFound();
#else
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden())
        return notFound();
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

TipList TipList::fromBytes(QByteArray bytes)
{
    TipList list;
    if (bytes.size() > kMaxBytes)
        bytes.truncate(kMaxBytes);
    const char *d = bytes.constData();
    const qsizetype size = bytes.size();

    // Room for lines of 32 bytes on average; the part never used costs
    // address space only.
    std::vector<quint32> &starts = list.m_starts;
    starts.reserve(size_t(hugePageCapacity(qsizetype(sizeof(quint32)) * (size / 32 + 2))
                          / qsizetype(sizeof(quint32))));
    adviseHugePages(starts.data(), starts.capacity() * sizeof(quint32));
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
    if (utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        starts.front() = 3;
    if (starts.back() != quint32(size))
        starts.push_back(quint32(size)); // last line without a terminator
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
