#include "core/tip_list.h"

#include "core/page_buffer.h"
#include "core/simd.h"
#include "core/text_codec.h"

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

// Position of the first CR or LF in [from, limit), or `limit` when there is none.
qsizetype lineEnd(const char *d, qsizetype from, qsizetype limit)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    const auto hasZero = [](quint64 v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    qsizetype i = from;
    for (; i + 8 <= limit; i += 8) {
        quint64 word;
        std::memcpy(&word, d + i, 8);
        if (hasZero(word ^ (kOnes * '\n')) || hasZero(word ^ (kOnes * '\r')))
            break;
    }
    for (; i < limit; ++i) {
        if (d[i] == '\n' || d[i] == '\r')
            return i;
    }
    return limit;
}

// Position of the first byte outside ASCII in [from, to), or `to`.
qsizetype firstNonAsciiScalar(const char *d, qsizetype from, qsizetype to)
{
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    qsizetype i = from;
    // 32 bytes a turn, in words the compiler keeps in registers.
    for (; i + 32 <= to; i += 32) {
        quint64 w[4];
        std::memcpy(w, d + i, sizeof w);
        if (((w[0] | w[1] | w[2] | w[3]) & kHighs) != 0)
            break;
    }
    for (; i < to; ++i) {
        if (uchar(d[i]) >= 0x80)
            return i;
    }
    return to;
}

#if QUENRITH_X86_SIMD
// The same, with AVX2: 64 bytes a turn.
__attribute__((target("avx2"))) qsizetype firstNonAsciiAvx2(const char *d, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    for (; i + 64 <= to; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0)
            break;
    }
    return firstNonAsciiScalar(d, i, to);
}
#endif

qsizetype firstNonAscii(const char *d, qsizetype from, qsizetype to)
{
#if QUENRITH_X86_SIMD
    if (cpuHasAvx2())
        return firstNonAsciiAvx2(d, from, to);
#endif
    return firstNonAsciiScalar(d, from, to);
}

// The start of the line after the one that starts at `from`, which has a
// terminator before `size`.
qsizetype pastLineEnd(const char *d, qsizetype size, qsizetype from)
{
    const qsizetype end = lineEnd(d, from, size);
    return (d[end] == '\r' && end + 1 < size && d[end + 1] == '\n') ? end + 2 : end + 1;
}

// Hands `starts` the start of the line after each terminator that begins
// in [from, limit); a CR LF may reach one byte past `limit`, up to `size`.
// Returns where the scan goes on. Each mark is searched for again only once
// the scan has passed it, so the bytes are read at most once per mark.
template <class Starts>
qsizetype appendLineStartsScalar(const char *d, qsizetype size, qsizetype from, qsizetype limit,
                                 Starts &starts)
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
template <class Starts>
__attribute__((target("avx2"))) qsizetype appendLineStartsAvx2(const char *d, qsizetype size,
                                                               qsizetype from, qsizetype limit,
                                                               Starts &starts)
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

template <class Starts>
qsizetype appendLineStarts(const char *d, qsizetype size, qsizetype from, qsizetype limit,
                           Starts &starts)
{
#if QUENRITH_X86_SIMD
    if (cpuHasAvx2())
        return appendLineStartsAvx2(d, size, from, limit, starts);
#endif
    return appendLineStartsScalar(d, size, from, limit, starts);
}

// An array filled from the front: first in memory already made ready (the
// spare end of the file's buffer) while it fits, then in a block of its own
// readied a slice at a time, since fresh pages faulted one by one would
// cost more than filling them. The capacity is the most it can need; the
// part of a block never readied costs address space only.
template <class T>
class GrowingArray
{
public:
    GrowingArray(qsizetype capacity, char *spare, qsizetype spareBytes)
        : m_capacity(capacity)
    {
        const qsizetype fits = spare ? qMin(capacity, spareBytes / qsizetype(sizeof(T))) : 0;
        if (fits > 0) {
            m_data = reinterpret_cast<T *>(spare);
            m_ready = fits;
        } else {
            moveToOwnBlock(0);
        }
    }

    // Room for `count` more.
    T *append(qsizetype count)
    {
        if (m_size + count > m_ready) {
            if (m_size + count > m_capacity)
                throw std::bad_alloc(); // past the index's bounds: cannot be
            if (m_buffer.isNull())
                moveToOwnBlock(count);
            if (m_size + count > m_ready) {
                m_ready = qMin(m_capacity, qMax(m_size + count, m_ready + kSlice / qsizetype(sizeof(T))));
                m_buffer.prepare(m_ready * qsizetype(sizeof(T)));
            }
        }
        T *at = m_data + m_size;
        m_size += count;
        return at;
    }
    T *data() const { return m_data; }
    qsizetype size() const { return m_size; }
    PageBuffer take() { return std::move(m_buffer); }

private:
    static constexpr qsizetype kSlice = 64 * 1024; // bytes readied at a time

    void moveToOwnBlock(qsizetype count)
    {
        PageBuffer own(m_capacity * qsizetype(sizeof(T)), true);
        if (own.isNull())
            throw std::bad_alloc();
        const qsizetype ready = qMin(m_capacity, m_size + qMax(count, kSlice / qsizetype(sizeof(T))));
        own.prepare(ready * qsizetype(sizeof(T)));
        if (m_size > 0)
            std::memcpy(own.data(), m_data, size_t(m_size) * sizeof(T));
        m_buffer = std::move(own);
        m_data = reinterpret_cast<T *>(m_buffer.data());
        m_ready = ready;
    }

    PageBuffer m_buffer;
    T *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_ready = 0;
    qsizetype m_capacity;
};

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

// A file descriptor, closed with the object.
struct OpenFile {
    int fd = -1;
    qint64 statedSize = 0;
    OpenFile() = default;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens a regular file for reading. A device or a pipe is not opened at
// all (an open may block, or do something to the device); opening without
// blocking covers one put there after the look. The type is checked again
// on the open file, so it cannot change between the test and the read.
LoadResult openRegularFile(const QString &path, OpenFile &file)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::stat(native.constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return notFound(notRegularReason(named.st_mode));
    file.fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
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
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return unreadable(qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        return notFound(notRegularReason(st.st_mode));
    if (st.st_size > TipList::kMaxBytes)
        return unreadable(tooLargeReason());
    file.statedSize = st.st_size;
    return {LoadResult::Status::Loaded, {}};
}

// Reads a regular file whole.
LoadResult readRegularFile(const QString &path, PageBuffer &out, qsizetype &size)
{
    OpenFile file;
    const LoadResult opened = openRegularFile(path, file);
    if (!opened.ok())
        return opened;
    const int fd = file.fd;
    const qint64 statedSize = file.statedSize;

    PageBuffer buffer(qsizetype(statedSize), true);
    if (statedSize > 0 && buffer.isNull())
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
// Opens a file of normal attributes for reading.
LoadResult openRegularFile(const QString &path, QFile &file)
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
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return unreadable(file.errorString());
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
    PageBuffer blocks;
    PageBuffer detail;
};

// Builds the index from the line starts as the scan finds them. The start
// of every kBlockLines-th line is kept; the starts in between only for a
// block that spans kDetailSpan bytes or more. So a block costs 8 bytes for
// at least 64 bytes of file (every line has a byte at least), or 8 + 256
// bytes for at least 2048: under a seventh of the file's size either way.
class TipList::IndexBuilder
{
public:
    // Memory already made ready (`spare`, 8-byte aligned) is used first:
    // an eighth for the blocks, the rest for the detail, about as they
    // grow with lines of usual length.
    IndexBuilder(qsizetype size, char *spare, qsizetype spareBytes)
        : m_blocks(size / kBlockLines + 2, spare, spareBytes / 64 * 8)
        , m_detail((size / kDetailSpan + 1) * kBlockLines, spare ? spare + spareBytes / 64 * 8 : nullptr,
                   spareBytes - spareBytes / 64 * 8)
    {
        m_current[0] = 0;
    }

    void push_back(quint32 start)
    {
        if (m_inBlock == kBlockLines) {
            closeBlock(kBlockLines, start);
            m_inBlock = 0;
        }
        m_current[m_inBlock++] = start;
        ++m_pushed;
    }
    quint32 back() const { return m_current[m_inBlock - 1]; }

    // Moves the first line's start (past a BOM).
    void setFirst(quint32 start)
    {
        if (m_blocks.size() == 0) {
            m_current[0] = start;
            return;
        }
        Block &first = m_blocks.data()[0];
        first.start = start;
        if (first.detail != kNoDetail)
            m_detail.data()[size_t(first.detail) * kBlockLines] = start;
    }

    // Ends the index at `size`; returns the number of lines.
    qint32 finish(quint32 size)
    {
        if (back() != size)
            push_back(size); // last line without a terminator
        if (m_inBlock > 1)
            closeBlock(m_inBlock - 1, size);
        return qint32(m_pushed - 1);
    }

    const Block *blocks() const { return m_blocks.data(); }
    const quint32 *detail() const { return m_detail.data(); }
    PageBuffer takeBlocks() { return m_blocks.take(); }
    PageBuffer takeDetail() { return m_detail.take(); }

private:
    void closeBlock(qint32 lines, quint32 end)
    {
        Block block{m_current[0], kNoDetail};
        if (qsizetype(end) - qsizetype(m_current[0]) >= kDetailSpan) {
            block.detail = quint32(m_detail.size() / kBlockLines);
            std::memcpy(m_detail.append(kBlockLines), m_current, size_t(lines) * sizeof(quint32));
        }
        *m_blocks.append(1) = block;
    }

    GrowingArray<Block> m_blocks;
    GrowingArray<quint32> m_detail;
    quint32 m_current[kBlockLines]; // the starts of the block being filled
    qint32 m_inBlock = 1;
    qint64 m_pushed = 1;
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
    IndexBuilder index(size, spare, spare ? spareBytes : 0);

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
        pos = appendLineStarts(d, size, pos, qMin(size, pos + kSlice), index);
        if (utf8 && qsizetype(index.back()) > checked) {
            utf8 = isValidUtf8(QByteArrayView(d + checked, qsizetype(index.back()) - checked));
            checked = index.back();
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
        index.setFirst(3);
    list.m_count = index.finish(quint32(size));
    list.m_blocks = index.blocks();
    list.m_detail = index.detail();
    list.m_bytes = d;
    list.m_size = size;
    storage->blocks = index.takeBlocks();
    storage->detail = index.takeDetail();
    list.m_storage = std::move(storage);
    return list;
}

QByteArrayView TipList::line(qint32 position) const
{
    if (position < 1 || position > count())
        return {};
    const qint32 i = position - 1;
    const qint32 b = i / kBlockLines;
    const qint32 j = i % kBlockLines;
    const Block &block = m_blocks[b];
    const char *d = m_bytes;
    qsizetype begin;
    qsizetype end;
    if (block.detail != kNoDetail) {
        const quint32 *starts = m_detail + size_t(block.detail) * kBlockLines;
        begin = starts[j];
        if (i + 1 == m_count)
            end = m_size;
        else
            end = j + 1 < kBlockLines ? starts[j + 1] : m_blocks[b + 1].start;
        if (end > begin && d[end - 1] == '\n')
            --end;
        if (end > begin && d[end - 1] == '\r')
            --end;
    } else {
        // A short block: its lines are found again, within kDetailSpan bytes.
        begin = block.start;
        for (qint32 k = 0; k < j; ++k)
            begin = pastLineEnd(d, m_size, begin);
        end = lineEnd(d, begin, m_size);
    }
    return QByteArrayView(d + begin, end - begin);
}

void TipList::forEachLine(qint32 first, const std::function<bool(qint32, QByteArrayView)> &onLine) const
{
    if (first < 1)
        first = 1;
    if (first > count())
        return;
    const char *d = m_bytes;
    qsizetype begin = line(first).data() - d;
    for (qint32 position = first;; ++position) {
        const qsizetype end = lineEnd(d, begin, m_size);
        if (!onLine(position, QByteArrayView(d + begin, end - begin)) || position == count())
            return;
        begin = (d[end] == '\r' && end + 1 < m_size && d[end + 1] == '\n') ? end + 2 : end + 1;
    }
}

QString TipList::decode(QByteArrayView line, Encoding encoding)
{
    if (encoding == Encoding::Windows1252)
        return decodeWindows1252(line);
    if (encoding == Encoding::SystemAnsi) {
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
    try {
#ifdef Q_OS_UNIX
        PageBuffer buffer;
        qsizetype size = 0;
        LoadResult result = readRegularFile(sFile, buffer, size);
        if (result.ok()) {
            auto storage = std::make_shared<TipList::Storage>();
            storage->file = std::move(buffer);
            // The file's last huge page is mostly spare, and already faulted
            // in: the index goes there first rather than into fresh pages.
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
    } catch (const std::bad_alloc &) {
        return unreadable(qt_error_string(ENOMEM));
    }
}

namespace {

// Where ForEachLine reads from: a file, or bytes in memory for tests.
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
    qsizetype read(char *into, qsizetype max) override
    {
        const qsizetype got = readAt(into, max, m_pos);
        m_pos += got;
        return got;
    }
    qsizetype readAt(char *into, qsizetype max, qint64 offset) override
    {
        const qsizetype got = qBound<qsizetype>(0, m_bytes.size() - offset, max);
        if (got > 0)
            std::memcpy(into, m_bytes.constData() + offset, size_t(got));
        return got;
    }
    QString reason() const override { return {}; }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

#ifdef Q_OS_UNIX
class FileInput : public ByteInput
{
public:
    explicit FileInput(int fd) : m_fd(fd) {}
    qsizetype read(char *into, qsizetype max) override { return keep(readSome(m_fd, into, size_t(max))); }
    qsizetype readAt(char *into, qsizetype max, qint64 offset) override
    {
        ssize_t got;
        do {
            got = ::pread(m_fd, into, size_t(max), off_t(offset));
        } while (got < 0 && errno == EINTR);
        return keep(got);
    }
    QString reason() const override { return qt_error_string(m_error); }

private:
    qsizetype keep(ssize_t got)
    {
        if (got < 0)
            m_error = errno;
        return qsizetype(got);
    }
    int m_fd;
    int m_error = 0;
};
#else
class FileInput : public ByteInput
{
public:
    explicit FileInput(QFile &file) : m_file(file) {}
    qsizetype read(char *into, qsizetype max) override
    {
        if (!m_file.seek(m_pos))
            return -1;
        const qint64 got = m_file.read(into, max);
        if (got > 0)
            m_pos += got;
        return qsizetype(got);
    }
    qsizetype readAt(char *into, qsizetype max, qint64 offset) override
    {
        if (!m_file.seek(offset))
            return -1;
        return qsizetype(m_file.read(into, max));
    }
    QString reason() const override { return m_file.errorString(); }

private:
    QFile &m_file;
    qint64 m_pos = 0;
};
#endif

QString changedReason() { return QStringLiteral("The file changed while it was read."); }

// A line that lies whole in memory.
class MemoryLine : public LineSource
{
public:
    explicit MemoryLine(QByteArrayView line) : m_line(line) {}
    QByteArrayView whole() const override { return m_line; }
    qsizetype size() const override { return m_line.size(); }
    QByteArrayView from(qsizetype offset) override { return m_line.sliced(offset); }
    QByteArrayView before(qsizetype offset) override { return m_line.first(offset); }

private:
    QByteArrayView m_line;
};

// A line too long for the reading buffer, read again from the file a piece
// at a time. A read that fails or comes short gives an empty piece, and
// `failed` says why.
class InputLine : public LineSource
{
public:
    InputLine(ByteInput &input, qint64 begin, qsizetype size) : m_input(input), m_begin(begin), m_size(size) {}
    QByteArrayView whole() const override { return {}; }
    qsizetype size() const override { return m_size; }
    QByteArrayView from(qsizetype offset) override
    {
        return piece(offset, qMin(kPiece, m_size - offset));
    }
    QByteArrayView before(qsizetype offset) override
    {
        const qsizetype length = qMin(kPiece, offset);
        return piece(offset - length, length);
    }
    const QString &failed() const { return m_failed; }

private:
    static constexpr qsizetype kPiece = 64 * 1024;

    QByteArrayView piece(qsizetype offset, qsizetype length)
    {
        if (length <= 0 || !m_failed.isEmpty())
            return {};
        if (!m_buffer)
            m_buffer = std::make_unique_for_overwrite<char[]>(size_t(qMin(kPiece, m_size)));
        qsizetype filled = 0;
        while (filled < length) {
            const qsizetype got = m_input.readAt(m_buffer.get() + filled, length - filled, m_begin + offset + filled);
            if (got <= 0) {
                m_failed = got < 0 ? m_input.reason() : changedReason();
                return {};
            }
            filled += got;
        }
        return QByteArrayView(m_buffer.get(), length);
    }

    ByteInput &m_input;
    qint64 m_begin;
    qsizetype m_size;
    std::unique_ptr<char[]> m_buffer;
    QString m_failed;
};

// Whether [offset, end of input) is UTF-8, read a buffer at a time. Each
// piece is cut before a lead byte, so that no sequence is split: the whole
// is UTF-8 exactly when every piece is.
LoadResult checkUtf8From(ByteInput &input, qint64 offset, char *buffer, qsizetype capacity, bool &utf8)
{
    qsizetype carried = 0;
    utf8 = true;
    for (;;) {
        const qsizetype got = input.readAt(buffer + carried, capacity - carried, offset);
        if (got < 0)
            return unreadable(input.reason());
        offset += got;
        const qsizetype filled = carried + got;
        qsizetype cut = filled;
        if (got > 0) {
            for (qsizetype back = 0; back < 3 && cut > 1 && (uchar(buffer[cut - 1]) & 0xC0) == 0x80; ++back)
                --cut;
            if ((uchar(buffer[cut - 1]) & 0xC0) == 0x80 || uchar(buffer[cut - 1]) < 0x80)
                cut = filled; // no sequence open at the end, or none to keep whole
            else
                --cut; // the lead byte and what follows it go with the next piece
        }
        if (!isValidUtf8(QByteArrayView(buffer, cut))) {
            utf8 = false;
            return {LoadResult::Status::Loaded, {}};
        }
        if (got == 0)
            return {LoadResult::Status::Loaded, {}};
        carried = filled - cut;
        std::memmove(buffer, buffer + cut, size_t(carried));
    }
}

// The reading: a buffer refilled from the input, each line handed over as
// soon as its end is in the buffer. A line that outgrows the buffer is
// dropped from it once scanned, and read again from the input when it ends.
class LineStream
{
public:
    LineStream(ByteInput &input, const LineHandler &onLine, qsizetype capacity)
        : m_input(input)
        , m_onLine(onLine)
        , m_capacity(qMax<qsizetype>(capacity, 16))
        , m_buffer(std::make_unique_for_overwrite<char[]>(size_t(m_capacity)))
    {
    }

    LoadResult run()
    {
        bool end = false;
        while (!end && !m_stopped) {
            compact();
            const qsizetype got = m_input.read(m_buffer.get() + m_avail, m_capacity - m_avail);
            if (got < 0)
                return unreadable(m_input.reason());
            end = got == 0;
            if (m_base + m_avail + got > TipList::kMaxBytes)
                return unreadable(tooLargeReason());
            if (!m_decided) {
                const LoadResult settled = settleEncoding(m_avail, m_avail + got);
                if (!settled.ok())
                    return settled;
            }
            m_avail += got;
            // A CR last in the buffer may be the first half of a CR LF.
            const qsizetype limit = end ? m_avail : m_avail - 1;
            if (m_scanned < limit)
                m_scanned = appendLineStarts(m_buffer.get(), m_avail, m_scanned, limit, *this);
            if (!m_failed.isEmpty())
                return unreadable(m_failed);
        }
        if (!m_stopped && m_lineStart < m_base + m_avail)
            hand(m_base + m_avail); // the last line, without a terminator
        if (!m_failed.isEmpty())
            return unreadable(m_failed);
        return {LoadResult::Status::Loaded, {}};
    }

    // From the scan: the next line starts at `start` in the buffer.
    void push_back(quint32 start)
    {
        if (m_stopped)
            return;
        // Less the terminator, which lies in the buffer: a lone LF never
        // follows a CR, so taking off an LF and then a CR takes off just it.
        const char *d = m_buffer.get();
        const qsizetype first = qsizetype(qMax<qint64>(0, m_lineStart - m_base));
        qsizetype end = start;
        if (end > first && d[end - 1] == '\n')
            --end;
        if (end > first && d[end - 1] == '\r')
            --end;
        hand(m_base + end);
        m_lineStart = m_base + start;
    }

private:
    // The line from m_lineStart to `end` (file offsets).
    void hand(qint64 end)
    {
        const TipList::Encoding encoding = m_encoding;
        if (m_lineStart >= m_base) {
            MemoryLine line(QByteArrayView(m_buffer.get() + (m_lineStart - m_base), end - m_lineStart));
            m_stopped = !m_onLine(line, encoding);
            return;
        }
        InputLine line(m_input, m_lineStart, qsizetype(end - m_lineStart));
        m_stopped = !m_onLine(line, encoding);
        if (!line.failed().isEmpty()) {
            m_failed = line.failed();
            m_stopped = true;
        }
    }

    // Keeps what is still needed at the front of the buffer: the line being
    // read, unless it fills the buffer, and the bytes not yet scanned.
    void compact()
    {
        qsizetype keep = m_scanned;
        if (m_lineStart >= m_base && m_base + m_avail - m_lineStart <= m_capacity / 2)
            keep = qMin(keep, qsizetype(m_lineStart - m_base)); // past a BOM, the line may start later
        if (keep == 0)
            return;
        std::memmove(m_buffer.get(), m_buffer.get() + keep, size_t(m_avail - keep));
        m_base += keep;
        m_avail -= keep;
        m_scanned -= keep;
    }

    // Bytes outside ASCII in [from, to) of the buffer settle the encoding:
    // all before them were ASCII, so the rest of the input decides.
    LoadResult settleEncoding(qsizetype from, qsizetype to)
    {
        const char *d = m_buffer.get();
        const qsizetype i = firstNonAscii(d, from, to);
        if (i == to)
            return {LoadResult::Status::Loaded, {}};
        m_decided = true;
        auto scratch = std::make_unique_for_overwrite<char[]>(size_t(m_capacity));
        bool utf8 = true;
        const LoadResult checked = checkUtf8From(m_input, m_base + i, scratch.get(), m_capacity, utf8);
        if (!checked.ok())
            return checked;
#ifdef Q_OS_WIN
        m_encoding = utf8 ? TipList::Encoding::Utf8 : TipList::Encoding::SystemAnsi;
#else
        m_encoding = utf8 ? TipList::Encoding::Utf8 : TipList::Encoding::Windows1252;
#endif
        // The file's own BOM is no part of the first line; it can only be
        // there when the first byte is outside ASCII.
        char first[3];
        if (utf8 && m_base + i == 0 && m_input.readAt(first, 3, 0) == 3
            && QByteArrayView(first, 3) == QByteArrayView("\xEF\xBB\xBF"))
            m_lineStart = 3;
        return {LoadResult::Status::Loaded, {}};
    }

    ByteInput &m_input;
    const LineHandler &m_onLine;
    qsizetype m_capacity;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_base = 0;      // where the buffer's first byte lies in the input
    qsizetype m_avail = 0;  // bytes in the buffer
    qsizetype m_scanned = 0; // line ends looked for up to here in the buffer
    qint64 m_lineStart = 0; // where the line being read starts in the input
    bool m_decided = false;
    TipList::Encoding m_encoding = TipList::Encoding::Utf8; // ASCII reads alike either way
    bool m_stopped = false;
    QString m_failed;
};

// Big enough that a read costs little beside the work on its bytes, small
// enough to stay in the cache while that work is done.
constexpr qsizetype kStreamBuffer = 256 * 1024;

// Opens `sFile`, a regular file, and hands `work` a reader of its bytes.
template <typename Work>
LoadResult withFileInput(const QString &sFile, Work &&work)
{
    if (sFile.isEmpty())
        return notFound(QStringLiteral("no file is named"));
#ifdef Q_OS_UNIX
    OpenFile file;
    const LoadResult opened = openRegularFile(sFile, file);
    if (!opened.ok())
        return opened;
    FileInput input(file.fd);
#else
    QFile file;
    const LoadResult opened = openRegularFile(sFile, file);
    if (!opened.ok())
        return opened;
    FileInput input(file);
#endif
    return work(input);
}

// Counts the lines `input` holds, a piece at a time, and stops once there
// are more than `enough`.
LoadResult countLines(FileInput &input, qint64 enough, qint64 &count)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(size_t(kStreamBuffer));
    // The line ends a piece holds, found as the index finds them.
    struct Ends {
        qint64 count = 0;
        quint32 last = 0; // where the line after the last end starts
        void push_back(quint32 start)
        {
            ++count;
            last = start;
        }
    };
    bool afterCr = false; // the last piece ended in CR: an LF next ends no line
    bool open = false;    // bytes after the last line end
    bool onlyBom = false; // the file so far is a UTF-8 BOM, which is no line
    for (qint64 total = 0;;) {
        const qsizetype got = input.read(buffer.get(), kStreamBuffer);
        if (got < 0)
            return unreadable(input.reason());
        if (got == 0)
            break;
        const char *d = buffer.get();
        onlyBom = total == 0 && QByteArrayView(d, got) == QByteArrayView("\xEF\xBB\xBF");
        total += got;
        const qsizetype from = afterCr && d[0] == '\n' ? 1 : 0;
        Ends ends;
        appendLineStarts(d, got, from, got, ends);
        count += ends.count;
        if (count > enough) {
            count = enough + 1;
            return {LoadResult::Status::Loaded, {}};
        }
        open = ends.count > 0 ? qsizetype(ends.last) < got : open || from < got;
        afterCr = d[got - 1] == '\r';
    }
    if (open && !onlyBom)
        ++count; // the last line, without a terminator
    return {LoadResult::Status::Loaded, {}};
}

} // namespace

LoadResult ForEachLine(const QString &sFile, const LineHandler &onLine)
{
    return withFileInput(sFile, [&](FileInput &input) { return LineStream(input, onLine, kStreamBuffer).run(); });
}

LoadResult CountLines(const QString &sFile, qint64 enough, qint64 &count)
{
    count = 0;
    return withFileInput(sFile, [&](FileInput &input) { return countLines(input, enough, count); });
}

LoadResult ForEachLine(const QByteArray &bytes, const LineHandler &onLine, qsizetype bufferBytes)
{
    MemoryInput input(bytes);
    return LineStream(input, onLine, bufferBytes).run();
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

QByteArray LineSource::copy()
{
    if (!whole().isNull())
        return whole().toByteArray();
    QByteArray all;
    for (qsizetype at = 0; at < size();) {
        const QByteArrayView piece = from(at);
        if (piece.isEmpty())
            break;
        all += piece;
        at += piece.size();
    }
    return all;
}

} // namespace quenrith
