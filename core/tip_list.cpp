#include "core/tip_list.h"

#include "core/index_builder.h"
#include "core/line_scan.h"
#include "core/page_buffer.h"
#include "core/regular_file.h"
#include "core/text_codec.h"

#include <QStringDecoder>

#include <cerrno>
#include <new>
#include <utility>

namespace quenrith {

struct TipList::Storage {
    QByteArray bytes; // from fromBytes
    PageBuffer file;  // or read by LoadTips
    PageBuffer blocks;
    PageBuffer detail;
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

TipList TipList::fromStorage(std::shared_ptr<Storage> storage, const char *d, qsizetype size, char *spare,
                             qsizetype spareBytes)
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
        pos = scan::appendLineStarts(d, size, pos, qMin(size, pos + kSlice), index);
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
            begin = scan::pastLineEnd(d, m_size, begin);
        end = scan::lineEnd(d, begin, m_size);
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
        const qsizetype end = scan::lineEnd(d, begin, m_size);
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
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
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

} // namespace quenrith
