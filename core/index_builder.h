#pragma once
// Building the list's index of line starts as the scan finds them (see
// core/tip_list.h for what the index keeps). Private to the core: only
// TipList builds it, and push_back is here, inline, because the scan calls
// it for every line.

#include "core/page_buffer.h"
#include "core/tip_list.h"

#include <cstring>
#include <new>
#include <utility>

namespace quenrith {

// An array filled from the front: first in memory already made ready (the
// spare end of the file's buffer) while it fits, then in a block of its own
// readied a slice at a time, since fresh pages faulted one by one would
// cost more than filling them. The capacity is the most it can need; the
// part of a block never readied costs address space only.
template <class T>
class GrowingArray
{
public:
    GrowingArray(qsizetype capacity, char *spare, qsizetype spareBytes) : m_capacity(capacity)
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
        : m_blocks(size / kBlockLines + 2, spare, spareBytes / 64 * 8),
          m_detail((size / kDetailSpan + 1) * kBlockLines, spare ? spare + spareBytes / 64 * 8 : nullptr,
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

} // namespace quenrith
