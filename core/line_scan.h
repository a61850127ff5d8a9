#pragma once
// Finding line ends and bytes outside ASCII in the collection's bytes, with
// AVX2 where the processor has it. CR LF, a lone CR and a lone LF each end
// a line. Shared by the list's index, its lookups and the streaming reader;
// the scans are here, inline, because they run once for every line.

#include "core/simd.h"

#include <QtGlobal>

#include <cstring>

namespace quenrith::scan {

// Position of the next `ch` in [from, limit), or `limit` when there is none.
inline qsizetype findByte(const char *data, qsizetype from, qsizetype limit, char ch)
{
    if (from >= limit)
        return limit;
    const void *hit = std::memchr(data + from, ch, size_t(limit - from));
    return hit ? static_cast<const char *>(hit) - data : limit;
}

// Position of the first CR or LF in [from, limit), or `limit` when there is none.
inline qsizetype lineEnd(const char *d, qsizetype from, qsizetype limit)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    const auto hasZero = [](quint64 v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    qsizetype i = from;
    for (; i + 8 <= limit; i += 8) {
        quint64 word;
        std::memcpy(&word, d + i, 8);
        if (hasZero(word ^ (kOnes * '\n')) || hasZero(word ^ (kOnes * '\r')))
            break;
    }
    for (; i < limit; ++i) {
        if (d[i] == '\n' || d[i] == '\r')
            return i;
    }
    return limit;
}

// The start of the line after the one that starts at `from`, which has a
// terminator before `size`.
inline qsizetype pastLineEnd(const char *d, qsizetype size, qsizetype from)
{
    const qsizetype end = lineEnd(d, from, size);
    return (d[end] == '\r' && end + 1 < size && d[end + 1] == '\n') ? end + 2 : end + 1;
}

// Position of the first byte outside ASCII in [from, to), or `to`.
qsizetype firstNonAscii(const char *d, qsizetype from, qsizetype to);

// Hands `starts` the start of the line after each terminator that begins
// in [from, limit); a CR LF may reach one byte past `limit`, up to `size`.
// Returns where the scan goes on. Each mark is searched for again only once
// the scan has passed it, so the bytes are read at most once per mark.
template <class Starts>
qsizetype appendLineStartsScalar(const char *d, qsizetype size, qsizetype from, qsizetype limit, Starts &starts)
{
    qsizetype pos = from;
    qsizetype nextLf = -1;
    qsizetype nextCr = -1;
    while (pos < limit) {
        if (nextLf < pos)
            nextLf = findByte(d, pos, limit, '\n');
        if (nextCr < pos)
            nextCr = findByte(d, pos, limit, '\r');
        const qsizetype end = qMin(nextLf, nextCr);
        if (end >= limit)
            return limit;
        pos = end + 1;
        if (d[end] == '\r' && pos < size && d[pos] == '\n')
            ++pos;
        starts.push_back(quint32(pos));
    }
    return pos;
}

#if QUENRITH_X86_SIMD
// One bit for each CR or LF among the 32 bytes at `p`.
__attribute__((target("avx2"), always_inline)) inline quint32 lineEndMarks(const char *p)
{
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    return quint32(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(in, _mm256_set1_epi8('\n')),
                                                        _mm256_cmpeq_epi8(in, _mm256_set1_epi8('\r')))));
}

// The same, with AVX2.
template <class Starts>
__attribute__((target("avx2"))) qsizetype appendLineStartsAvx2(const char *d, qsizetype size, qsizetype from,
                                                               qsizetype limit, Starts &starts)
{
    qsizetype next = from; // a mark before this was the LF of a CR LF
    qsizetype i = from;
    // 64 bytes a turn: most hold no line end at all.
    for (; i + 64 <= limit; i += 64) {
        quint64 marks = lineEndMarks(d + i) | (quint64(lineEndMarks(d + i + 32)) << 32);
        while (marks) {
            const qsizetype end = i + __builtin_ctzll(marks);
            marks &= marks - 1;
            if (end < next)
                continue;
            next = end + 1;
            if (d[end] == '\r' && next < size && d[next] == '\n')
                ++next;
            starts.push_back(quint32(next));
        }
    }
    return appendLineStartsScalar(d, size, qMax(i, next), limit, starts);
}
#endif

template <class Starts>
qsizetype appendLineStarts(const char *d, qsizetype size, qsizetype from, qsizetype limit, Starts &starts)
{
#if QUENRITH_X86_SIMD
    if (cpuHasAvx2())
        return appendLineStartsAvx2(d, size, from, limit, starts);
#endif
    return appendLineStartsScalar(d, size, from, limit, starts);
}

} // namespace quenrith::scan
