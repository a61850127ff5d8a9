#pragma once
// The collection in memory and the rules that choose which tip comes next.
//
// The list keeps the file's bytes as they are plus a compact index of line
// starts, and decodes a tip only when it is asked for: a list of decoded
// strings would cost more than twice the file's size, and a collection may
// be large. The index keeps the start of every 64th line, and of each line
// in between only where those 64 lines are long: its size stays under a
// seventh of the file's whatever the lines' lengths.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <random>

namespace quenrith {

struct LoadResult;
class LineSource;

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

// One line of the collection, read a piece at a time where it is not all in
// memory: a single line may be as large as the file.
class LineSource
{
public:
    virtual ~LineSource() = default;
    // The whole line when it is in memory, else null.
    virtual QByteArrayView whole() const = 0;
    virtual qsizetype size() const = 0;
    // Bytes from `offset` on, never past the end of the line: at least four
    // where the line has them (a whole UTF-8 sequence), else the rest. Empty
    // only at the end, or when the line could not be read. Valid until the
    // next call.
    virtual QByteArrayView from(qsizetype offset) = 0;
    // Bytes that end at `offset`, alike.
    virtual QByteArrayView before(qsizetype offset) = 0;
    // The whole line, copied: read a piece at a time when not in memory.
    QByteArray copy();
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

// Reads the collection at `sFile` a piece at a time and hands each line to
// `onLine` in order, split and decoded as LoadTips would, without holding the
// file or the list: for output written as it is read. The encoding is
// settled at the first byte outside ASCII, by checking the rest of the file
// then; lines before it read alike either way. Stops early when `onLine`
// returns false. Fails as LoadTips does; a read error part way through is
// Unreadable, after the lines before it were handed over.
using LineHandler = std::function<bool(LineSource &line, TipList::Encoding encoding)>;
LoadResult ForEachLine(const QString &sFile, const LineHandler &onLine);
// The same over bytes in memory, read into a buffer of `bufferBytes`, so
// that tests reach the buffer's edges with small inputs.
LoadResult ForEachLine(const QByteArray &bytes, const LineHandler &onLine, qsizetype bufferBytes);

// Counts the lines of the collection at `sFile` as LoadTips would split
// them, reading a piece at a time: the file is never held. Stops once the
// count passes `enough`, with `count` then enough + 1. Fails as LoadTips
// does.
LoadResult CountLines(const QString &sFile, qint64 enough, qint64 &count);

// The next position at random: floor(r * count + 1) in double precision,
// r in [0, 1). A count of 0 gives 1.
qint32 NextRandomIndex(float r, qint32 count);

// The next position in order: one past `current`, and back to 1 past the
// end. With tips loaded any position outside the list goes to 1 as well, and
// so does the step past the largest 32-bit value; with no tips the index may
// stay at 0 or below.
qint32 NextOrderedIndex(qint32 current, qint32 count);

// The position the display shows for `index`: the index itself when it lies
// in the list, else 1 (past the end). Meaningless for an empty list.
qint32 DisplayIndex(qint32 index, qint32 count);

// Uniform single-precision values in [0, 1). Seeded from the clock when the
// main window loads; tests seed it, or replace it with their own values.
class TipRandom
{
public:
    void seedFromClock();
    void seed(quint32 value) { m_engine.seed(value); }
    // Replaces the generator (tests); an empty function restores it.
    void setOverride(std::function<float()> source) { m_override = std::move(source); }
    float next();

private:
    std::mt19937 m_engine{5489u};
    std::function<float()> m_override;
};

} // namespace quenrith
