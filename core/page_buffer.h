#pragma once
// A block of fresh memory for the loader, made ready in one step.
//
// Each first touch of a fresh page is a fault, and on some machines (virtual
// ones above all) a fault costs more than copying the page: a buffer filled
// 4 KiB at a time can cost ten times the read. So on Linux the block is its
// own mapping, asked for huge pages before anything touches it (one page
// touched first would keep that whole 2 MiB on small pages), and is faulted
// in with one call. Elsewhere it is plain heap memory.

#include <QtGlobal>

namespace quenrith {

class PageBuffer
{
public:
    PageBuffer() = default;
    // Reserves `capacity` bytes; nothing is touched yet. Empty if the
    // memory cannot be had. With `wholeHugePages`, a block of 512 KiB or more
    // is rounded up to whole huge pages (at most 2 MiB more), so that none
    // of it is left on small pages.
    explicit PageBuffer(qsizetype capacity, bool wholeHugePages = false);
    ~PageBuffer();
    PageBuffer(PageBuffer &&other) noexcept;
    PageBuffer &operator=(PageBuffer &&other) noexcept;
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;

    bool isNull() const { return m_data == nullptr; }
    char *data() const { return m_data; }
    qsizetype capacity() const { return m_capacity; }
    // Bytes usable from data(): the capacity and the rest of its last page,
    // which costs nothing more once the capacity is prepared.
    qsizetype room() const;

    // Makes [0, bytes) ready for writing at once rather than a fault per
    // page. Only an optimisation: the memory is usable without it.
    void prepare(qsizetype bytes);

private:
    void release();

    char *m_data = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_prepared = 0;
#ifdef Q_OS_LINUX
    void *m_map = nullptr; // the whole mapping, alignment slack included
    size_t m_mapSize = 0;
#endif
};

} // namespace quenrith
