// The processor's vector instruction sets, probed once for the whole engine: every kernel
// choice (filters, true peak, resampler, speech analysis, sums) reads this one probe.
#pragma once

// Kernel levels, widest last. Sse is the baseline of x86-64 (and the portable vector code
// elsewhere); Avx2 means AVX2 with FMA; Avx512 means AVX-512F and VL (the 32 registers
// for 256-bit vectors too) with AVX2 and FMA.
enum class SimdLevel : int { Sse = 0, Avx2 = 1, Avx512 = 2 };

struct CpuFeatures {
    bool avx2Fma = false;
    bool avx512 = false;

    // The widest level this processor runs.
    SimdLevel Best() const { return avx512 ? SimdLevel::Avx512 : (avx2Fma ? SimdLevel::Avx2 : SimdLevel::Sse); }
    bool Supports(SimdLevel level) const { return static_cast<int>(level) <= static_cast<int>(Best()); }

    // The probe, run on first use (thread-safe) and kept.
    static const CpuFeatures& Get();
};

// Short forms of CpuFeatures::Get().
inline SimdLevel BestSimdLevel() { return CpuFeatures::Get().Best(); }
inline bool HasAvx2Fma() { return CpuFeatures::Get().avx2Fma; }
inline bool HasAvx512() { return CpuFeatures::Get().avx512; }
