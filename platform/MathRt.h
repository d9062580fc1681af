#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "platform/Extended.h"

// The runtime's rounding and trigonometry, in extended precision: the FPU's
// on x86 (long double), or the same results from TPortableExtended.

// To the nearest integer, halves to the even neighbour.
inline std::int64_t Round(long double x) {
  // The default rounding mode of the floating-point environment is to
  // nearest, ties to even; nothing in the program changes it.
  return static_cast<std::int64_t>(std::llrintl(x));
}

// Round(x) into a 32-bit integer, for an x known to round into its range. On
// x86 the FPU stores the rounded value itself, in the same rounding mode.
inline void RoundInto(std::int32_t& to, long double x) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__("fistpl %0" : "=m"(to) : "t"(x) : "st");
#else
  to = static_cast<std::int32_t>(Round(x));
#endif
}

// Sine and cosine at once. On x86 the FPU's own instruction computes them in
// extended precision; it takes arguments below 2^63 in magnitude, the library
// the rest.
inline void SinCos(long double x, long double& sine, long double& cosine) {
#if defined(__x86_64__) || defined(__i386__)
  if (std::fabs(x) < 0x1p62L) {
    __asm__("fsincos" : "=t"(cosine), "=u"(sine) : "0"(x));
    return;
  }
#endif
  ::sincosl(x, &sine, &cosine);
}

// The same three in the portable form: what the x87 gives (llrintl, fistpl,
// fsincos below 2^62 and the C library's sincosl beyond), out-of-range
// values rounding to the lowest integer.
inline std::int64_t Round(TPortableExtended x) { return x.RoundToInt64(); }
inline void RoundInto(std::int32_t& to, TPortableExtended x) { to = x.RoundToInt32(); }
inline void SinCos(TPortableExtended x, TPortableExtended& sine, TPortableExtended& cosine) {
  PortableSinCos(x, sine, cosine);
}
