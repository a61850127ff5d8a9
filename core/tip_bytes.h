#pragma once
// A tip worked on as the collection's bytes, never decoded whole: what the
// terminal prints and the part of a tip the window shows cost the same
// memory for a line of any length. Each result is the one the decoded line
// gives: splitTipLine, tipWithAttribution and QString::trimmed.

#include "core/line_stream.h"
#include "core/tip_line.h"
#include "core/tip_list.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <functional>
#include <memory>

namespace quenrith {

// Where printed tips go: a buffer handed on whenever it fills. Once a write
// fails nothing more is written.
class TipOutput
{
public:
    using Writer = std::function<bool(QByteArrayView bytes)>;
    explicit TipOutput(Writer write);

    void append(QByteArrayView bytes)
    {
        if (bytes.isEmpty() || m_failed)
            return;
        while (m_used + bytes.size() > m_capacity) {
            if (m_capacity < kChunk) {
                grow(m_used + bytes.size());
                continue;
            }
            const qsizetype part = kChunk - m_used;
            std::memcpy(m_buffer.get() + m_used, bytes.data(), size_t(part));
            m_used = kChunk;
            if (!flush())
                return;
            bytes = bytes.sliced(part);
        }
        std::memcpy(m_buffer.get() + m_used, bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
    }
    void append(char c) { append(QByteArrayView(&c, 1)); }
    // Hands on what is buffered; false once a write has failed.
    bool flush();
    bool failed() const { return m_failed; }

private:
    // The buffer grows to this as text comes: a single short tip needs
    // little of it.
    static constexpr qsizetype kChunk = 256 * 1024;
    void grow(qsizetype needed);

    Writer m_write;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    bool m_failed = false;
};

// Whether the line holds nothing but white space (QChar::isSpace).
bool isBlankLine(QByteArrayView line, TipList::Encoding encoding);
bool isBlankLine(LineSource &line, TipList::Encoding encoding);

// Appends tipWithAttribution(splitTipLine(the decoded line)) in UTF-8, and
// "\n".
void appendPrintedTip(QByteArrayView line, TipList::Encoding encoding, TipOutput &out);
void appendPrintedTip(LineSource &line, TipList::Encoding encoding, TipOutput &out);

// splitTipLine(the decoded line), each part decoded only as far as it may
// be shown: a part longer than `limit` UTF-16 units is cut to `limit` + 1,
// so that it still tells it was longer. The positions count the whole line.
TipParts splitTipLine(QByteArrayView line, TipList::Encoding encoding, qsizetype limit);

} // namespace quenrith
