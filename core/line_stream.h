#pragma once
// The collection read a piece at a time, for a file too large to hold or
// output written as it is read: each line handed over in order, split and
// decoded as LoadTips would, without holding the file or the list.

#include "core/tip_list.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace quenrith {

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

// Reads the collection at `sFile` a piece at a time and hands each line to
// `onLine` in order, split and decoded as LoadTips would, without holding the
// file or the list: for output written as it is read. The encoding is
// settled at the first byte outside ASCII, by checking the rest of the file
// then; lines before it read alike either way. Stops early when `onLine`
// returns false. Fails as LoadTips does; a read error part way through is
// Unreadable, after the lines before it were handed over.
using LineHandler = std::function<bool(LineSource &line, TipList::Encoding encoding)>;
LoadResult forEachLine(const QString &sFile, const LineHandler &onLine);
// The same over bytes in memory, read into a buffer of `bufferBytes`, so
// that tests reach the buffer's edges with small inputs.
LoadResult forEachLine(const QByteArray &bytes, const LineHandler &onLine, qsizetype bufferBytes);

// Counts the lines of the collection at `sFile` as LoadTips would split
// them, reading a piece at a time: the file is never held. Stops once the
// count passes `enough`, with `count` then enough + 1. Fails as LoadTips
// does.
LoadResult countLines(const QString &sFile, qint64 enough, qint64 &count);

} // namespace quenrith
