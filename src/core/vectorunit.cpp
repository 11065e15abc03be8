#include "core/vectorunit.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace corvane {

namespace {

__attribute__((target("avx"))) void ZeroUpper()
{
    _mm256_zeroupper();
}

} // namespace

void ClearUpperVectorHalves()
{
    // The instruction exists only where the processor and the system enable AVX.
    if (__builtin_cpu_supports("avx"))
        ZeroUpper();
}

} // namespace corvane

#else

namespace corvane {

void ClearUpperVectorHalves()
{
}

} // namespace corvane

#endif
