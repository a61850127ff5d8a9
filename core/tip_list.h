#pragma once
// The collection in memory, and LoadTips, which reads it from its file.
//
// The list keeps the file's bytes as they are plus a compact index of line
// starts, and decodes a tip only when it is asked for: a list of decoded
// strings would cost more than twice the file's size, and a collection may
// be large. The index keeps the start of every 64th line, and of each line
// in between only where those 64 lines are long: its size stays under a
// seventh of the file's whatever the lines' lengths.
//
// Behind it: core/regular_file.h opens and reads the file, core/line_scan.h
// finds the line ends, core/index_builder.h builds the index. Reading a
// piece at a time is core/line_stream.h; which tip comes next,
// core/next_tip.h.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace quenrith {

struct LoadResult;

class TipList
{
public:
    // Utf8, or the 8-bit code page other files are read in: Windows-1252,
    // except on Windows, where it is the system's ANSI code page.
    enum class Encoding { Utf8, Windows1252, SystemAnsi };

    TipList() = default;

    // Splits the bytes into lines. CR LF, a lone CR and a lone LF each end a
    // line; the terminator is not part of the entry; a last line without one
    // is still an entry; empty lines are empty entries; no bytes, no entries.
    // Valid UTF-8 (a leading BOM is dropped) is read as UTF-8, anything else
    // in the 8-bit code page (see Encoding).
    static TipList fromBytes(QByteArray bytes);

    // Largest file the list takes: positions and the count stay 32-bit.
    static constexpr qint64 kMaxBytes = 0x7FFFFFFF;

    qint32 count() const { return m_count; }
    bool isEmpty() const { return count() == 0; }

    // The entry at a 1-based position; an empty string outside 1..count.
    QString item(qint32 position) const { return decode(line(position), m_encoding); }
    // The entry's bytes as in the file, without its terminator; empty
    // outside 1..count. Valid as long as a copy of the list lives.
    QByteArrayView line(qint32 position) const;

    // Hands `onLine` each entry from position `first` on, in order, as
    // line() gives them, quicker than asking for each in turn; stops when it
    // returns false.
    void forEachLine(qint32 first, const std::function<bool(qint32 position, QByteArrayView line)> &onLine) const;

    Encoding encoding() const { return m_encoding; }

    // A line's bytes as text in `encoding`, as item() decodes them.
    static QString decode(QByteArrayView bytes, Encoding encoding);

    // Lines an index block covers, and the span in bytes from which a block
    // keeps the start of each of its lines rather than finding them again.
    static constexpr qint32 kBlockLines = 64;
    static constexpr qsizetype kDetailSpan = 2048;

private:
    // The first line of a block, and where its lines' starts lie in the
    // detail array (kNoDetail: found again from the block's start).
    struct Block {
        quint32 start;
        quint32 detail;
    };
    static constexpr quint32 kNoDetail = 0xFFFFFFFFu;

    // The bytes and the index, shared by copies of the list.
    struct Storage;
    class IndexBuilder;
    static TipList fromStorage(std::shared_ptr<Storage> storage, const char *data, qsizetype size,
                               char *spare = nullptr, qsizetype spareBytes = 0);
    friend LoadResult LoadTips(const QString &sFile, TipList &list);

    std::shared_ptr<const Storage> m_storage;
    const char *m_bytes = nullptr;
    qsizetype m_size = 0;
    const Block *m_blocks = nullptr;
    const quint32 *m_detail = nullptr; // kBlockLines starts per detailed block
    qint32 m_count = 0;
    Encoding m_encoding = Encoding::Utf8;
};

struct LoadResult {
    enum class Status {
        Loaded,     // the list now holds the file's lines
        NotFound,   // no name, nothing there, or not a regular file
        Unreadable, // there, but it could not be opened or read
    };
    Status status = Status::NotFound;
    // Why, for the user: after "could not be read: " ("it is a folder",
    // "Permission denied"); empty in a result made with no load.
    QString reason;

    bool ok() const { return status == Status::Loaded; }
};

// Reads the data file into `list`. On any failure `list` is left exactly as
// it was. A directory, a device or a pipe of that name counts as missing,
// and is never read from or waited on. On Windows a hidden or system file
// counts as missing too.
LoadResult LoadTips(const QString &sFile, TipList &list);

} // namespace quenrith
