#include "core/text_codec.h"

#include "core/simd.h"

#include <QtGlobal>

#include <cstring>

namespace quenrith {

namespace {

constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

bool isValidUtf8Scalar(const unsigned char *p, const unsigned char *const end)
{
    while (p < end) {
        // Plain ASCII is by far the common case: test eight bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        qsizetype need;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (end - p <= need)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (qsizetype i = 2; i <= need; ++i) {
            if (!isContinuation(p[i]))
                return false;
        }
        p += need + 1;
    }
    return true;
}

#if QUENRITH_X86_SIMD
// 32 bytes at a time with AVX2, after Keiser and Lemire's lookup method
// ("Validating UTF-8 in less than one instruction per byte", 2021). Each
// table says, for one nibble, which kinds of error a byte pair with that
// nibble can belong to; a pair is in error when all three tables agree.
// The only error three lookups cannot see, a missing or extra third or
// fourth byte, is found from the bytes two and three places back.
namespace avx2 {

constexpr char kTooShort = 1 << 0;       // lead byte then no continuation
constexpr char kTooLong = 1 << 1;        // ASCII then a continuation
constexpr char kOverlong3 = 1 << 2;      // E0 80..9F
constexpr char kTooLarge = 1 << 3;       // F4 90..BF, F5..FF 90..BF
constexpr char kSurrogate = 1 << 4;      // ED A0..BF
constexpr char kOverlong2 = 1 << 5;      // C0..C1 then a continuation
constexpr char kTooLarge1000 = 1 << 6;   // F5..FF 80..8F
constexpr char kOverlong4 = 1 << 6;      // F0 80..8F
constexpr char kTwoConts = char(1 << 7); // continuation then continuation
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

alignas(16) constexpr char kFirstHigh[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
};
alignas(16) constexpr char kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};
alignas(16) constexpr char kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};
// A lead byte this close to the end of a block needs bytes from the next.
alignas(32) constexpr unsigned char kIncompleteMax[32] = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,      255,      255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1,
};

struct State {
    __m256i previous;
    __m256i previousIncomplete;
    __m256i error;
};

// The block's bytes, each replaced by the one N places earlier in the data.
template <int N>
__attribute__((target("avx2"), always_inline)) inline __m256i earlier(__m256i in, __m256i previous)
{
    return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(previous, in, 0x21), 16 - N);
}

__attribute__((target("avx2"), always_inline)) inline __m256i table(const char (&t)[16])
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(t)));
}

__attribute__((target("avx2"), always_inline)) inline void checkBlock(__m256i in, State &st)
{
    if (_mm256_movemask_epi8(in) == 0) {
        // All ASCII: only a sequence left open by the last block can be wrong.
        st.error = _mm256_or_si256(st.error, st.previousIncomplete);
    } else {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i prev1 = earlier<1>(in, st.previous);
        const __m256i firstHigh =
            _mm256_shuffle_epi8(table(kFirstHigh), _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
        const __m256i firstLow = _mm256_shuffle_epi8(table(kFirstLow), _mm256_and_si256(prev1, nibble));
        const __m256i secondHigh =
            _mm256_shuffle_epi8(table(kSecondHigh), _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble));
        const __m256i special = _mm256_and_si256(_mm256_and_si256(firstHigh, firstLow), secondHigh);
        // Third and fourth bytes: continuations exactly where a three- or
        // four-byte lead two or three places back asks for them.
        const __m256i third = _mm256_subs_epu8(earlier<2>(in, st.previous), _mm256_set1_epi8(char(0xE0 - 1)));
        const __m256i fourth = _mm256_subs_epu8(earlier<3>(in, st.previous), _mm256_set1_epi8(char(0xF0 - 1)));
        const __m256i must23 = _mm256_cmpgt_epi8(_mm256_or_si256(third, fourth), _mm256_setzero_si256());
        const __m256i must23At80 = _mm256_and_si256(must23, _mm256_set1_epi8(char(0x80)));
        st.error = _mm256_or_si256(st.error, _mm256_xor_si256(must23At80, special));
        st.previousIncomplete =
            _mm256_subs_epu8(in, _mm256_load_si256(reinterpret_cast<const __m256i *>(kIncompleteMax)));
    }
    st.previous = in;
}

__attribute__((target("avx2"))) bool isValid(const unsigned char *p, qsizetype size)
{
    State st{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    qsizetype i = 0;
    for (; i + 32 <= size; i += 32) {
        checkBlock(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)), st);
        if (!_mm256_testz_si256(st.error, st.error))
            return false; // most non-UTF-8 files fail early: stop there
    }
    if (i < size) {
        // The rest, padded with zero bytes, which end any open sequence.
        alignas(32) unsigned char tail[32] = {};
        std::memcpy(tail, p + i, size_t(size - i));
        checkBlock(_mm256_load_si256(reinterpret_cast<const __m256i *>(tail)), st);
    }
    st.error = _mm256_or_si256(st.error, st.previousIncomplete);
    return _mm256_testz_si256(st.error, st.error);
}

} // namespace avx2
#endif

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
#if QUENRITH_X86_SIMD
    if (cpuHasAvx2())
        return avx2::isValid(p, bytes.size());
#endif
    return isValidUtf8Scalar(p, p + bytes.size());
}

QString decodeWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    auto *dst = reinterpret_cast<char16_t *>(out.data());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        *dst++ = (c >= 0x80 && c <= 0x9F) ? kCp1252High[c - 0x80] : char16_t(c);
    }
    return out;
}

} // namespace quenrith
