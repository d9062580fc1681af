#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

// The runtime's rounding and trigonometry, in extended precision.

// To the nearest integer, halves to the even neighbour.
inline std::int64_t Round(long double x) {
  // The default rounding mode of the floating-point environment is to
  // nearest, ties to even; nothing in the program changes it.
  return static_cast<std::int64_t>(std::llrintl(x));
}

inline long double Sin(long double x) { return std::sin(x); }
inline long double Cos(long double x) { return std::cos(x); }

// Both at once, with one argument reduction; the same values as Sin and Cos.
inline void SinCos(long double x, long double& sine, long double& cosine) {
  ::sincosl(x, &sine, &cosine);
}
