#include "core/line_stream.h"

#include "core/byte_input.h"
#include "core/line_scan.h"
#include "core/regular_file.h"
#include "core/text_codec.h"

#include <cstring>
#include <memory>

namespace quenrith {

namespace {

QString changedReason()
{
    return QStringLiteral("The file changed while it was read.");
}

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
    QByteArrayView from(qsizetype offset) override { return piece(offset, qMin(kPiece, m_size - offset)); }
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
            const qsizetype got =
                m_input.readAt(m_buffer.get() + filled, length - filled, m_begin + offset + filled);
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
        : m_input(input), m_onLine(onLine), m_capacity(qMax<qsizetype>(capacity, 16)),
          m_buffer(std::make_unique_for_overwrite<char[]>(size_t(m_capacity)))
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
                m_scanned = scan::appendLineStarts(m_buffer.get(), m_avail, m_scanned, limit, *this);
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
        const qsizetype i = scan::firstNonAscii(d, from, to);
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
    qint64 m_base = 0;       // where the buffer's first byte lies in the input
    qsizetype m_avail = 0;   // bytes in the buffer
    qsizetype m_scanned = 0; // line ends looked for up to here in the buffer
    qint64 m_lineStart = 0;  // where the line being read starts in the input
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
        scan::appendLineStarts(d, got, from, got, ends);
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

LoadResult forEachLine(const QString &sFile, const LineHandler &onLine)
{
    return withFileInput(sFile, [&](FileInput &input) { return LineStream(input, onLine, kStreamBuffer).run(); });
}

LoadResult countLines(const QString &sFile, qint64 enough, qint64 &count)
{
    count = 0;
    return withFileInput(sFile, [&](FileInput &input) { return countLines(input, enough, count); });
}

LoadResult forEachLine(const QByteArray &bytes, const LineHandler &onLine, qsizetype bufferBytes)
{
    MemoryInput input(bytes);
    return LineStream(input, onLine, bufferBytes).run();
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
