#pragma once
// The processor's multiply-add rate for one vector type: instructions a second over twelve
// independent chains (enough to cover the latency). Instantiate it inside a function that
// has the target of the vector's width, so that it compiles to fused multiply-adds there.

#include <chrono>

template <typename V, typename Scalar>
__attribute__((always_inline)) inline double MultiplyAddRateOf()
{
  constexpr int kChains = 12;
  constexpr long kSteps = 20000000;
  V a[kChains];
  for (int c = 0; c < kChains; ++c)
    a[c] = V{} + static_cast<Scalar>(0.001) * static_cast<Scalar>(c);
  const V m = V{} + static_cast<Scalar>(0.999), k = V{} + static_cast<Scalar>(0.0001);
  const auto start = std::chrono::steady_clock::now();
  for (long step = 0; step < kSteps; ++step)
  {
#pragma GCC unroll 12
    for (int c = 0; c < kChains; ++c)
      a[c] = a[c] * m + k;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Scalar sink = 0;
  for (int c = 0; c < kChains; ++c)
    sink += a[c][0];
  asm volatile("" : : "x"(sink));
  return static_cast<double>(kSteps) * kChains / seconds;
}
