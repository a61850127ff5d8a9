/*
 * Gives the loader one block of memory. On Linux the block is its own private anonymous mapping,
 * rounded up to whole pages. When it spans at least one huge page it starts on a 2 MiB boundary
 * and asks for huge pages; elsewhere it is a malloc block. prepare() faults pages in with one
 * madvise call and tracks m_prepared, so each page is asked for once, while room() reports the
 * length kept. release() runs from the destructor and from move-assignment, and a moved-from
 * buffer holds nulls, so it frees nothing.
 */
#include "core/page_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quenrith {

#ifdef Q_OS_LINUX
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Newer than some C libraries' headers (Linux 5.14).
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

size_t pageSize()
{
    static const size_t size = size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

PageBuffer::PageBuffer(qsizetype capacity, bool wholeHugePages)
{
    if (capacity <= 0)
        return;
    // Huge-page rounding needs both the flag and a capacity of at least 512 KiB, a quarter of 2
    // MiB: 600 KiB with the flag becomes one 2 MiB page, without it whole system pages.
    const size_t page = wholeHugePages && size_t(capacity) >= kHugePage / 4 ? kHugePage : pageSize();
    const size_t length = (size_t(capacity) + page - 1) / page * page;
    // Blocks of a huge page and more start on a huge-page boundary, so that
    // every whole 2 MiB of them can be one huge page: map a little more and
    // give the slack back.
    const bool huge = length >= kHugePage;
    const size_t mapped = huge ? length + kHugePage : length;
    void *map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return;
    auto begin = reinterpret_cast<uintptr_t>(map);
    if (huge) {
        // Rounds up to the next 2 MiB boundary. Mapping 2 MiB extra ensures that boundary plus
        // `length` still lies inside the mapping; the slack before and after is then unmapped.
        const uintptr_t aligned = (begin + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        if (aligned > begin)
            ::munmap(map, aligned - begin);
        const uintptr_t end = reinterpret_cast<uintptr_t>(map) + mapped;
        if (end > aligned + length)
            ::munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
        begin = aligned;
#ifdef MADV_HUGEPAGE
        ::madvise(reinterpret_cast<void *>(begin), length, MADV_HUGEPAGE);
#endif
    }
    // The kept part starts at the aligned address and is exactly `length` long, so release()
    // unmaps only what is still mapped.
    m_map = reinterpret_cast<void *>(begin);
    m_mapSize = length;
    m_data = static_cast<char *>(m_map);
    m_capacity = capacity;
}

void PageBuffer::prepare(qsizetype bytes)
{
    bytes = qMin(bytes, m_capacity);
    if (bytes <= m_prepared)
        return;
    const size_t page = pageSize();
    // Runs from the page holding the first unprepared byte to the page end covering `bytes`,
    // capped at the mapping: with 4 KiB pages, m_prepared 5000 and bytes 10000 give 4096..12288.
    const size_t from = size_t(m_prepared) / page * page;
    const size_t to = qMin(m_mapSize, (size_t(bytes) + page - 1) / page * page);
    // Older kernels do not know the advice; the pages then fault in as used.
    ::madvise(m_data + from, to - from, MADV_POPULATE_WRITE);
    m_prepared = qsizetype(to);
}

qsizetype PageBuffer::room() const
{
    return m_map ? qsizetype(m_mapSize) : 0;
}

void PageBuffer::release()
{
    if (m_map)
        ::munmap(m_map, m_mapSize);
    m_map = nullptr;
    m_mapSize = 0;
}
#else
PageBuffer::PageBuffer(qsizetype capacity, bool)
{
    if (capacity <= 0)
        return;
    m_data = static_cast<char *>(std::malloc(size_t(capacity)));
    if (m_data)
        m_capacity = capacity;
}

void PageBuffer::prepare(qsizetype bytes)
{
    // No pages to fault in ahead on the heap; only the mark is kept, never past the capacity.
    m_prepared = qMax(m_prepared, qMin(bytes, m_capacity));
}

qsizetype PageBuffer::room() const
{
    // Zero when malloc failed, since the capacity is then never set.
    return m_capacity;
}

void PageBuffer::release()
{
    std::free(m_data);
}
#endif

PageBuffer::~PageBuffer()
{
    release();
}

PageBuffer::PageBuffer(PageBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_capacity(std::exchange(other.m_capacity, 0)),
      m_prepared(std::exchange(other.m_prepared, 0))
#ifdef Q_OS_LINUX
      ,
      m_map(std::exchange(other.m_map, nullptr)), m_mapSize(std::exchange(other.m_mapSize, 0))
#endif
{
}

PageBuffer &PageBuffer::operator=(PageBuffer &&other) noexcept
{
    if (this != &other) {
        // This object's own memory goes first; the source is left empty, so its destructor frees
        // nothing.
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_prepared = std::exchange(other.m_prepared, 0);
#ifdef Q_OS_LINUX
        m_map = std::exchange(other.m_map, nullptr);
        m_mapSize = std::exchange(other.m_mapSize, 0);
#endif
    }
    return *this;
}

} // namespace quenrith
