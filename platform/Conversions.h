#pragma once

#include <cstdint>
#include <string>

#include "platform/Extended.h"

// Text-to-number conversions of the class library, independent of the
// process locale. Failures raise EConvertError with the message the user sees.

// The decimal separator that StrToFloat accepts, in UTF-8: one or more bytes,
// matched as a whole ("٫" is two bytes; its first byte alone is no
// separator). "." until the program sets it from the user's regional settings.
// An empty separator accepts none: only texts without one are numbers.
std::string DecimalSeparator();
void SetDecimalSeparator(std::string separator);
// Whether "." is a decimal separator as well as DecimalSeparator() (for a
// command line a script writes, the same on every machine); false until set.
bool PointIsSeparatorToo();
void SetPointIsSeparatorToo(bool pointToo);

// Leading and trailing spaces (' ' only), an optional sign, digits with at
// most one separator (the separator alone reads as 0), an optional exponent:
// "E" or "e", an optional sign, digits ("E", "E+" and "E-" alone are exponent
// 0). Any number of digits and any exponent size. The value is correctly
// rounded to extended precision (64-bit mantissa, halves to even); a value
// that rounds beyond the largest finite one is no number, while values below
// the normal range round to the nearest subnormal or to (signed) zero.
// Raises EConvertError "'<text>' は浮動小数点数ではありません".
Extended StrToFloat(const std::string& text);

// Leading spaces, then a signed decimal in the 32-bit range, or unsigned
// hexadecimal after "$", "x", "X", "0x" or "0X" up to FFFFFFFF (80000000 and
// above read as negative). Nothing may follow.
// Raises EConvertError "'<text>' は整数ではありません".
std::int32_t StrToInt(const std::string& text);
