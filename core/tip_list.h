#pragma once
// The collection in memory and the rules that choose which tip comes next.
//
// The list keeps the file's bytes as they are plus one offset per line and
// decodes a tip only when it is asked for: a list of decoded strings would
// cost more than twice the file's size, and a collection may be large.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <random>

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
    QString item(qint32 position) const;

    Encoding encoding() const { return m_encoding; }

private:
    // The bytes and the line starts, shared by copies of the list.
    struct Storage;
    static TipList fromStorage(std::shared_ptr<Storage> storage, const char *data, qsizetype size,
                               char *spare = nullptr, qsizetype spareBytes = 0);
    friend LoadResult LoadTips(const QString &sFile, TipList &list);

    std::shared_ptr<const Storage> m_storage;
    const char *m_bytes = nullptr;
    // Start of each line, then one past the end of the data: line i (0-based)
    // lies in [m_starts[i], m_starts[i + 1]) less its terminator.
    const quint32 *m_starts = nullptr;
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
