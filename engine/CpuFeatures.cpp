/*
 * Asks the processor once, through compiler builtins, which vector sets it has; on other targets
 * both flags stay false and the baseline level results.
 */
#include "engine/CpuFeatures.h"

namespace {

CpuFeatures Probe() {
    CpuFeatures features;
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    features.avx2Fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    features.avx512 = features.avx2Fma && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
    return features;
}

}  // namespace

const CpuFeatures& CpuFeatures::Get() {
    static const CpuFeatures features = Probe();
    return features;
}
