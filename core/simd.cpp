/*
 * Detects AVX2 support at run time, unless the environment turns it off.
 */
#include "core/simd.h"

#include <QtGlobal>

namespace quenrith {

#if QUENRITH_X86_SIMD
bool cpuHasAvx2()
{
    // Evaluated once, on first call.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && !qEnvironmentVariableIsSet("QUENRITH_NO_AVX2");
    }();
    return has;
}
#endif

} // namespace quenrith
