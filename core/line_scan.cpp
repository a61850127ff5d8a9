/*
 * Finds the first byte at or above 0x80 in a range, with AVX2 when the processor has it and a
 * word-at-a-time loop otherwise. The wide loops only skip whole blocks without a high bit; a byte
 * loop then finds the exact position.
 */
#include "core/line_scan.h"

namespace quenrith::scan {

namespace {

qsizetype firstNonAsciiScalar(const char *d, qsizetype from, qsizetype to)
{
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    qsizetype i = from;
    // 32 bytes a turn, in words the compiler keeps in registers.
    for (; i + 32 <= to; i += 32) {
        quint64 w[4];
        std::memcpy(w, d + i, sizeof w);
        // Any byte at or above 0x80 sets a high bit in the OR, and i stays at that block's start
        // for the byte loop.
        if (((w[0] | w[1] | w[2] | w[3]) & kHighs) != 0)
            break;
    }
    for (; i < to; ++i) {
        if (uchar(d[i]) >= 0x80)
            return i;
    }
    return to;
}

#if QUENRITH_X86_SIMD
// The same, with AVX2: 64 bytes a turn.
__attribute__((target("avx2"))) qsizetype firstNonAsciiAvx2(const char *d, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    for (; i + 64 <= to; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i + 32));
        // The movemask gathers each byte's top bit, so a nonzero mask means one of these 64 bytes
        // is outside ASCII.
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0)
            break;
    }
    return firstNonAsciiScalar(d, i, to);
}
#endif

} // namespace

qsizetype firstNonAscii(const char *d, qsizetype from, qsizetype to)
{
#if QUENRITH_X86_SIMD
    if (cpuHasAvx2())
        return firstNonAsciiAvx2(d, from, to);
#endif
    return firstNonAsciiScalar(d, from, to);
}

} // namespace quenrith::scan
