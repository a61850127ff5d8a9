#pragma once
// The x86-64 fast paths use AVX2 where the processor has it, chosen at run
// time, so the program still runs on any x86-64 and on other processors.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUENRITH_X86_SIMD 1
#include <immintrin.h>
#else
#define QUENRITH_X86_SIMD 0
#endif

namespace quenrith {

#if QUENRITH_X86_SIMD
// Whether to take the AVX2 paths. QUENRITH_NO_AVX2 in the environment turns
// them off, so that the tests cover the plain ones too.
bool cpuHasAvx2();
#endif

} // namespace quenrith
