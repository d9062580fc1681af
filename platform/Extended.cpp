/*
 * Computes sine and cosine of extended values, and converts decimal digit strings to extended, in
 * integer arithmetic only. PortableSinCos handles NaN, infinities and zeros itself. Below 2^62 it
 * reduces |x| by the FPU's 66-bit pi in 128-bit fixed point; from 2^62 on, ReduceExactly
 * multiplies by a window of 2/pi's bits. Both paths pass a reduced argument and a quadrant to
 * Combine, which calls SinCosReduced for the series in 2^-127 units and rounds through
 * TPortableExtended::Round. PortableDecimalToExtended builds the digits into a TBigNumber, scales
 * it by powers of ten, and rounds its top 128 bits with a sticky bit.
 */
#include "platform/Extended.h"

#include <array>
#include <cstddef>
#include <vector>

namespace {

using extended_detail::BitLength;
using UInt128 = extended_detail::UInt128;

// The high 128 bits of a 256-bit product.
constexpr UInt128 MultiplyHigh(UInt128 a, UInt128 b) {
  // Each operand is split into 64-bit halves, so each of the four partial products fits in 128
  // bits.
  const auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  const UInt128 p00 = UInt128{a0} * b0, p01 = UInt128{a0} * b1;
  const UInt128 p10 = UInt128{a1} * b0, p11 = UInt128{a1} * b1;
  // Collects the carries into bit 64 of the full product: three terms, each below 2^64, so their
  // sum cannot overflow. Its high part carries into the upper half, and the result is exactly
  // floor(a b / 2^128).
  const UInt128 middle =
      (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
  return p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
}

// The series' coefficients in units of 2^-127: 1/(2n+1)! for the sine's
// r (1 - r^2/3! + ...), 1/(2n)! for the cosine. Seventeen terms leave less
// than 2^-127 for |r| below pi/4.
constexpr int kTerms = 17;
struct TSeries {
  std::array<UInt128, kTerms> sine{}, cosine{};
};
constexpr TSeries MakeSeries() {
  TSeries series;
  UInt128 factorial = 1;
  // k runs from 0 to 33, and 33! stays below 2^128, so the factorial is exact throughout; even k
  // feed the cosine, odd k the sine.
  for (int k = 0; k < 2 * kTerms; ++k) {
    if (k > 0) factorial *= static_cast<unsigned>(k);
    // With one = 2^127 each coefficient is floor(2^127 / k!): k = 0 gives cosine[0] = 2^127, which
    // is 1, and k = 1 gives sine[0] = 1 as well.
    const UInt128 one = UInt128{1} << 127;
    if (k % 2 == 0) {
      series.cosine[k / 2] = one / factorial;
    } else {
      series.sine[k / 2] = one / factorial;
    }
  }
  return series;
}
// Built at compile time, because MakeSeries and everything it calls is constexpr.
constexpr TSeries kSeries = MakeSeries();

// sin r and cos r for 0 < r < pi/4, r = mantissa x 2^exponent with the
// mantissa's top bit set, rounded to extended.
void SinCosReduced(UInt128 mantissa, int exponent, TPortableExtended& sine,
                   TPortableExtended& cosine) {
  constexpr UInt128 kOne = UInt128{1} << 127;
  // r and r^2 in units of 2^-128.
  const int shift = -(exponent + 128);
  // r = mantissa x 2^exponent in units of 2^-128 needs a right shift by -(exponent + 128); r < 1
  // with bit 127 set forces exponent <= -128, so the shift is never negative. A shift of 128 or
  // more (a tiny r) makes fixed 0.
  const UInt128 fixed = shift >= 128 ? 0 : mantissa >> shift;
  // 2^-128 units squared are 2^-256 units; keeping the high half puts r^2 back in 2^-128 units.
  const UInt128 square = MultiplyHigh(fixed, fixed);
  UInt128 s = kSeries.sine[kTerms - 1], c = kSeries.cosine[kTerms - 1];
  // Horner's scheme from the highest term down: square (2^-128 units) times s (2^-127 units), high
  // half, stays in 2^-127 units.
  for (int n = kTerms - 2; n >= 0; --n) {
    s = kSeries.sine[n] - MultiplyHigh(square, s);
    c = kSeries.cosine[n] - MultiplyHigh(square, c);
  }
  // Both lie below 1 for any r > 0, however far below r^2 the units fall:
  // kept so, the rounding of a tiny r's sine and cosine falls the right way.
  if (s >= kOne) s = kOne - 1;
  if (c >= kOne) c = kOne - 1;
  // r s in value is mantissa x s x 2^(exponent - 127); the high half drops 2^128, hence exponent +
  // 1. The |1 marks the truncated bits as nonzero, so Round breaks no false tie.
  sine = TPortableExtended::Round(false, MultiplyHigh(mantissa, s) | 1, exponent + 1);
  // c is in 2^-127 units; the |1 marks it inexact, since the truncated series is never exact.
  cosine = TPortableExtended::Round(false, c | 1, -127);
}

// sin and cos of r + quadrant x pi/2 (r as SinCosReduced takes it, negated
// when negative), then of -x for a negative x.
void Combine(UInt128 mantissa, int exponent, bool negativeR, std::uint64_t quadrant, bool negativeX,
             TPortableExtended& sine, TPortableExtended& cosine) {
  TPortableExtended s, c;
  SinCosReduced(mantissa, exponent, s, c);
  // A negated r flips only the sine; the cosine is even.
  if (negativeR) s = -s;
  // sin(r + q pi/2) rotates with q mod 4: for q = 1, sin = cos r and cos = -sin r; for q = 2 both
  // change sign.
  switch (quadrant & 3) {
    case 0:
      sine = s;
      cosine = c;
      break;
    case 1:
      sine = c;
      cosine = -s;
      break;
    case 2:
      sine = -s;
      cosine = -c;
      break;
    default:
      sine = -c;
      cosine = s;
      break;
  }
  // The sine is odd in x and the cosine even, so only the sine takes x's sign.
  if (negativeX) sine = -sine;
}

// pi/2 in units of 2^-127, and the FPU's 66-bit pi in units of 2^-64: its
// half in units of 2^-65.
constexpr UInt128 kHalfPi = UInt128{0xC90FDAA22168C234u} << 64 | 0xC4C6628B80DC1CD1u;
constexpr UInt128 kFpuPi = UInt128{0x3u} << 64 | 0x243F6A8885A308D3u;

// The bits of 2/pi after the binary point, most significant first: enough
// for the reduction of every finite extended value.
constexpr std::uint64_t kTwoOverPi[] = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561,
    0xB7246E3A424DD2E0, 0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484,
    0xE99C7026B45F7E41, 0x3991D639835339F4, 0x9C845F8BBDF9283B, 0x1FF897FFDE05980F,
    0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D, 0x7527BAC7EBE5F17B,
    0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D,
    0xA9E391615EE61B08, 0x6599855F14A06840, 0x8DFFD8804D732731, 0x06061556CA73A8C9,
    0x60E27BC08C6B47C4, 0x19C367CDDCE8092A, 0x8359C4768B961CA6, 0xDDAF44D15719053E,
    0xA5FF07053F7E33E8, 0x32C2DE4F98327DBB, 0xC33D26EF6B1E5EF8, 0x9F3A1F35CAF27F1D,
    0x87F121907C7C246A, 0xFA6ED5772D30433B, 0x15C614B59D19C3C2, 0xC4AD414D2C5D000C,
    0x467D862D71E39AC6, 0x9B0062337CD2B497, 0xA7B4D55537F63ED7, 0x1810A3FC764D2A9D,
    0x64ABD770F87C6357, 0xB07AE715175649C0, 0xD9D63B3884A7CB23, 0x24778AD623545AB9,
    0x1F001B0AF1DFCE19, 0xFF319F6A1E666157, 0x9947FBACD87F7EB7, 0x652289E83260BFE6,
    0xCDC4EF09366CD43F, 0x5DD7DE16DE3B5892, 0x9BDE2822D2E88628, 0x4D58E232CAC616E3,
    0x08CB7DE050C017A7, 0x1DF35BE01834132E, 0x6212830148835B8E, 0xF57FB0ADF2E91E43,
    0x4A48D36710D8DDAA, 0x425FAECE616AA428, 0x0AB499D3F2A6067F, 0x775C83C2A3883C61,
    0x78738A5A8CAFBDD7, 0x6F63A62DCBBFF4EF, 0x818D67C12645CA55, 0x36D9CAD2A8288D61,
    0xC277C9121426049B, 0x4612C459C444C5C8, 0x91B24DF31700AD43, 0xD4E5492910D5FDFC,
    0xBE00CC941EEECE70, 0xF53E1380F1ECC3E7, 0xB328F8C79405933E, 0x71C1B3092EF3450B,
    0x9C12887B20AB9FB5, 0x2EC292472F327B6D, 0x550C90A7721FE76B, 0x96CB314A1679E279,
    0x4189DFF49794E884, 0xE6E29731996BED88, 0x365F5F0EFDBBB49A, 0x486CA46742727132,
    0x5D8DB8159F09E5BC, 0x25318D3974F71C05, 0x30010C0D68084B58, 0xEE2C90AA4702E774,
    0x24D6BDA67DF77248, 0x6EEF169FA6948EF6, 0x91B45153D1F20ACF, 0x3398207E4BF56863,
    0xB25F3EDD035D407F, 0x8985295255C06437, 0x10D86D324832754C, 0x5BD4714E6E5445C1,
    0x090B69F52AD56614, 0x9D072750045DDB3B, 0xB4C576EA17F9877D, 0x6B49BA271D296996,
    0xACCCC65414AD6AE2, 0x9089D98850722CBE, 0xA4049407777030F3, 0x27FC00A871EA49C2,
    0x663DE06483DD9797, 0x3FA3FD94438C860D, 0xDE41319D39928C70, 0xDDE7B7173BDF082B,
    0x3715A0805C93805A, 0x921110D8E80FAF80, 0x6C4BFFDB0F903876, 0x185915A562BBCB61,
    0xB989C7BD401004F2, 0xD2277549F6B6EBBB, 0x22DBAA140A2F2689, 0x768364333B091A94,
    0x0EAA3A51C2A31DAE, 0xEDAF12265C4DC26D, 0x9C7A2D9756C0833F, 0x03F6F0098C402B99,
    0x316D07B43915200C, 0x5BC3D8C492F54BAD, 0xC6A5CA4ECD37A736, 0xA9E69492AB6842DD,
    0xDE6319EF8C76528B, 0x6837DBFCABA1AE31, 0x15DFA1AE00DAFB0C, 0x664D64B705ED3065,
    0x29BF56573AFF47B9, 0xF96AF3BE75DF9328, 0x3080ABF68C6615CB, 0x040622FA1DE4D9A4,
    0xB33D8F1B5709CD36, 0xE9424EA4BE13B523, 0x331AAAF0A8654FA5, 0xC1D20F3F0BCD785B,
    0x76F923048B7B7217, 0x8953A6C6E26E6F00, 0xEBEF584A9BB7DAC4, 0xBA66AACFCF761D02,
    0xD12DF1B1C1998C77, 0xADC3DA4886A05DF7, 0xF480C62FF0AC9AEC, 0xDDBC5C3F6DDED01F,
    0xC790B6DB2A3A25A3, 0x9AAF009353AD0457, 0xB6B42D297E804BA7, 0x07DA0EAA76A1597B,
    0x2A12162DB7DCFDE5, 0xFAFEDB89FDBE896C, 0x76E4FCA90670803E, 0x156E85FF87FD073E,
    0x2833676186182AEA, 0xBD4DAFE7B36E6D8F, 0x3967955BBF3148D7, 0x8416DF30432DC735,
    0x6125CE70C9B8CB30, 0xFD6CBFA200A4E46C, 0x05A0DD5A476F21D2, 0x1262845CB9496170,
    0xE0566B0152993755, 0x50B7D51EC4F1335F, 0x6E13E4305DA92E85, 0xC3B21D3632A1A4B7,
    0x08D4B1EA21F716E4, 0x698F77FF2780030C, 0x2D408DA0CD4F99A5, 0x20D3A2B30A5D2F42,
    0xF9B4CBDA11D0BE7D, 0xC1DB9BBD17AB81A2, 0xCA5C6A0817552E55, 0x0027F0147F8607E1,
    0x640B148D4196DEBE, 0x872AFDDAB6256B34, 0x897BFEF3059EBFB9, 0x4F6A68A82A4A5AC4,
    0x4FBCF82D985AD795, 0xC7F48D4D0DA63A20, 0x5F57A4B13F149538, 0x800120CC86DD71B6,
    0xDEC9F560BF11654D, 0x6B0701ACB08CD0C0, 0xB24855510EFB1EC3, 0x72953B06A33540C0,
    0x7BDC06CC45E0FA29, 0x4EC8CAD641F3E8DE, 0x647CD8649B31BED9, 0xC397A4D45877C5E3,
    0x6913DAF03C3ABA46, 0x18465F7555F5BDD2, 0xC6926E5D2EACED44, 0x0E423E1C87C461E9,
    0xFD29F3D6E7CA7C22, 0x35916FC5E0088DD7, 0xFFE26A6EC6FDB0C1, 0x0893745D7CB2AD6B,
    0x9D6ECD7B723E6A11, 0xC6A9CFF7DF7329BA, 0xC9B55100B70DB2E2, 0x24BA74607DE58AD8,
    0x742C150D0C188194, 0x667E162901767A9F, 0xBEFDFDEF4556367E, 0xD913D9ECB9BA8BFC,
    0x97C427A831C36EF1, 0x36C59456A8D8B5A8, 0xB40ECCCF2D891234, 0x576F89562CE3CE99,
    0xB920D6AA5E6B9C2A, 0x3ECC5F114A0BFDFB, 0xF4E16D3B8E2C86E2, 0x84D4E9A9B4FCD1EE,
    0xEFC9352E61392F44, 0x2138C8D91B0AFC81, 0x6A4AFBD81C2F84B4, 0x538C994ECC2254DC,
    0x552AD6C6C096190B, 0xB8701A649569605A, 0x26EE523F0F117F11, 0xB5F4F5CBFC2DBC34,
    0xEEBC34CC5DE8605E, 0xDD9B8E67EF3392B8, 0x17C99B5861BC57E1, 0xC68351103ED84871,
    0xDDDD1C2DA118AF46, 0x2C21D7F359987AD9, 0xC0549EFA864FFC06, 0x56AE79E536228922,
    0xAD38DC9367AAE855, 0x3826829BE7CAA40D, 0x51B133990ED7A948, 0x0569F0B265A7887F,
    0x974C8836D1F9B392, 0x214A827B21CF98DC, 0x9F405547DC3A74E1, 0x42EB67DF9DFE5FD4,
    0x5EA4677B7AACBAA2, 0xF65523882B55BA41, 0x086E59862A218347, 0x39E6E389D49EE540,
    0xFB49E956FFCA0F1C, 0x8A59C52BFA94C5C1, 0xD3CFC50FAE5ADB86, 0xC5476243853B8621,
    0x94792C8761107B4C, 0x2A1A2C8012BF4390, 0x2688893C78E4C4A8, 0x7BDBE5C23AC4EAF4,
    0x268A67F7BF920D2B, 0xA365B1933D0B7CBD, 0xDC51A463DD27DDE1, 0x6919949A9529A828,
    0xCE68B4ED09209F44, 0xCA984E638270237C, 0x7E32B90F8EF5A7E7, 0x561408F1212A9DB5,
    0x4D7E6F5119A5ABF9, 0xB5D6DF8261DD9602, 0x36169F3AC4A1A283, 0x6DED727A8D39A9B8,
    0x825C326B5B2746ED, 0x34007700D255F4FC, 0x4D59018071E0E13F, 0x89B295F364A8F1AE,
    0xA74B38FC4CEAB2BB, 0x47270BABC3A734BA,
};

// 64 bits of 2/pi from bit `first` on (bit 0 the first after the point).
std::uint64_t TwoOverPiWord(int first) {
  // word and offset locate bit first; offset 0 is handled apart so that no uint64 is shifted by
  // 64.
  const int word = first / 64, offset = first % 64;
  const std::uint64_t high = kTwoOverPi[word];
  return offset == 0 ? high : high << offset | kTwoOverPi[word + 1] >> (64 - offset);
}

// Bits [low, low + 64) of a little-endian number of five words.
std::uint64_t Bits(const std::array<std::uint64_t, 5>& p, int low) {
  // Bits at 320 and above lie beyond the five words and read as zero.
  if (low >= 320) return 0;
  const int word = low / 64, offset = low % 64;
  std::uint64_t bits = p[word] >> offset;
  // The high neighbour word is merged only when it exists and the offset is nonzero.
  if (offset != 0 && word + 1 < 5) bits |= p[word + 1] << (64 - offset);
  return bits;
}

// |x| = mantissa x 2^exponent, 2^62 or more, reduced exactly: x 2/pi from
// 256 bits of 2/pi (those before them only add multiples of 4).
void ReduceExactly(std::uint64_t mantissa, int exponent, bool negativeX, TPortableExtended& sine,
                   TPortableExtended& cosine) {
  // For exponent < 2 the window starts at the first bit of 2/pi.
  const int first = exponent >= 2 ? exponent - 2 : 0;
  std::array<std::uint64_t, 5> product{};
  UInt128 carry = 0;
  // The window is four words, the lowest first: k = 0 takes the word at first + 192. Each step's
  // carry is below 2^64, so product[4] takes the last carry whole.
  for (int k = 0; k < 4; ++k) {
    const UInt128 term = UInt128{mantissa} * TwoOverPiWord(first + 64 * (3 - k)) + carry;
    product[k] = static_cast<std::uint64_t>(term);
    carry = term >> 64;
  }
  product[4] = static_cast<std::uint64_t>(carry);
  // x 2/pi = product x 2^-fractionBits, modulo 4.
  const int fractionBits = first + 256 - exponent;
  // The two integer bits just above the point give the quadrant modulo 4.
  std::uint64_t quadrant = Bits(product, fractionBits) & 3;
  // The fraction, to the nearest quadrant: negated when above a half.
  std::array<std::uint64_t, 5> fraction{};
  for (int k = 0; k < 5; ++k) {
    const int low = 64 * k;
    if (low >= fractionBits) break;
    const int keep = fractionBits - low;
    fraction[k] = keep >= 64 ? product[k] : product[k] & ((std::uint64_t{1} << keep) - 1);
  }
  // The bit just below the point says the fraction is a half or more: rounding to the next
  // quadrant then leaves a negative remainder.
  const bool negativeR = ((Bits(product, fractionBits - 1)) & 1) != 0;
  if (negativeR) {
    ++quadrant;
    // 2^fractionBits - fraction.
    bool borrow = false;
    for (int k = 0; k < 5; ++k) {
      const std::uint64_t word = fraction[k];
      fraction[k] = 0 - word - static_cast<std::uint64_t>(borrow);
      borrow = borrow || word != 0;
    }
    for (int k = 0; k < 5; ++k) {
      const int low = 64 * k;
      const int keep = fractionBits - low;
      if (keep <= 0) {
        fraction[k] = 0;
      } else if (keep < 64) {
        fraction[k] &= (std::uint64_t{1} << keep) - 1;
      }
    }
  }
  // The fraction's bit length, counted from the top nonzero word; an all-zero fraction leaves 0.
  int length = 0;
  for (int k = 4; k >= 0; --k) {
    if (fraction[k] != 0) {
      length = 64 * k + BitLength(fraction[k]);
      break;
    }
  }
  // The fraction's top 128 bits, then r = fraction x pi/2.
  const int low = length - 128;
  // The 128-bit window ends at the fraction's top bit; a fraction shorter than 128 bits is shifted
  // up by -low instead.
  UInt128 top = low >= 0 ? UInt128{Bits(fraction, low + 64)} << 64 | Bits(fraction, low)
                         : (UInt128{Bits(fraction, 64)} << 64 | Bits(fraction, 0)) << -low;
  // Sticky bit standing for fraction bits cut off below the window.
  top |= 1;
  // kHalfPi is pi/2 x 2^127, so the high half is top x pi/4, and r = that x 2^(low - fractionBits
  // + 1). top >= 2^127 makes it at least 2^126, so at most one shift normalizes it.
  UInt128 r = MultiplyHigh(top, kHalfPi);
  int rExponent = low - fractionBits + 1;
  // SinCosReduced needs the mantissa's bit 127 set.
  if ((r >> 127) == 0) {
    r <<= 1;
    --rExponent;
  }
  Combine(r, rExponent, negativeR, quadrant, negativeX, sine, cosine);
}

}  // namespace

void PortableSinCos(TPortableExtended x, TPortableExtended& sine, TPortableExtended& cosine) {
  if (x.IsNaN()) {
    // A NaN passes through made quiet (bit 62 set), keeping its sign and payload.
    sine = cosine = TPortableExtended::FromBits(x.SignExponent(), x.Mantissa() | 1ull << 62);
    return;
  }
  if (x.IsInfinite()) {
    // Both functions of an infinity are invalid and give the x87's default NaN.
    sine = cosine = TPortableExtended::DefaultNaN();
    return;
  }
  if (x.IsZero()) {
    // sin(±0) keeps the zero's sign; cos is exactly 1.
    sine = x;
    cosine = 1;
    return;
  }
  const bool negativeX = x.Negative();
  const std::uint64_t mantissa = x.Mantissa();
  const int exponent = x.Exponent();
  // The top bit of |x| lies at exponent + BitLength - 1, so this tests |x| >= 2^62.
  if (exponent + BitLength(mantissa) > 62) {
    ReduceExactly(mantissa, exponent, negativeX, sine, cosine);
    return;
  }
  // Below 2^62: by the FPU's pi, |x| x 2^65 = k x pi66/2 x 2^65 + rest, the
  // rest within a quarter of pi66.
  const int length = BitLength(mantissa);
  // exponent <= -66 with at most 64 mantissa bits puts |x| below 2^-2.
  if (exponent + 65 < 0) {
    // Below 1/4: no reduction.
    Combine(UInt128{mantissa} << (128 - length), exponent - (128 - length), false, 0, negativeX,
            sine, cosine);
    return;
  }
  // |x| below 2^62 puts the top bit at 126 at most after the shift by 65, so scaled is exact.
  const UInt128 scaled = UInt128{mantissa} << (exponent + 65);
  // scaled and kFpuPi are both in 2^-65 units, kFpuPi being the 66-bit pi's half: the quotient
  // counts quarter turns, the remainder is r.
  std::uint64_t quadrant = static_cast<std::uint64_t>(scaled / kFpuPi);
  UInt128 rest = scaled % kFpuPi;
  bool negativeR = false;
  // Past the half of kFpuPi the next quadrant is nearer: a rest of 0.6 of it becomes 0.4 of it,
  // negated, one quadrant up.
  if (rest > kFpuPi - rest) {
    ++quadrant;
    rest = kFpuPi - rest;
    negativeR = true;
  }
  const int restLength = BitLength(rest);
  Combine(rest << (128 - restLength), -65 - (128 - restLength), negativeR, quadrant, negativeX,
          sine, cosine);
}

namespace {

// Unsigned integers of any size, 32-bit words, least significant first.
class TBigNumber {
 public:
  // words_ never keeps a zero top word, so an empty vector is zero.
  bool IsZero() const { return words_.empty(); }
  // word x factor + carry stays below 2^64, so each carry fits in 32 bits; a nonzero final carry
  // grows the number by one word.
  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& word : words_) {
      const std::uint64_t value = std::uint64_t{word} * factor + carry;
      word = static_cast<std::uint32_t>(value);
      carry = value >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
  }
  // Divides in place; returns whether the remainder is non-zero.
  bool Divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    // Long division from the top word; the remainder stays below the divisor, so remainder << 32 |
    // word fits in 64 bits.
    for (std::size_t i = words_.size(); i-- > 0;) {
      const std::uint64_t value = remainder << 32 | words_[i];
      words_[i] = static_cast<std::uint32_t>(value / divisor);
      remainder = value % divisor;
    }
    Trim();
    return remainder != 0;
  }
  void ShiftLeft(int bits) {
    if (IsZero() || bits == 0) return;
    // Whole words are inserted as zeros at the bottom, then the remaining part shifts bits across
    // the words above them.
    const std::size_t whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    words_.insert(words_.begin(), whole, 0);
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::size_t i = whole; i < words_.size(); ++i) {
        const std::uint32_t word = words_[i];
        words_[i] = word << part | carry;
        carry = word >> (32 - part);
      }
      if (carry != 0) words_.push_back(carry);
    }
  }
  int BitLength() const {
    if (IsZero()) return 0;
    return 32 * static_cast<int>(words_.size() - 1) +
           extended_detail::BitLength(std::uint64_t{words_.back()});
  }
  // The top 128 bits (or all, shifted up), the lowest set when any bit below
  // them is; value = result x 2^(BitLength() - 128).
  UInt128 Top() const {
    // The window's bit 0 is the number's bit length - 128. For length 200 it starts at bit 72: the
    // word at bit 64 lands at position -8, its top 24 bits kept and its low 8 folded into sticky.
    // A number shorter than 128 bits lands shifted up.
    const int length = BitLength();
    UInt128 top = 0;
    bool sticky = false;
    for (int bit = 0; bit < length; bit += 32) {
      const std::uint32_t word = words_[static_cast<std::size_t>(bit / 32)];
      const int position = bit - (length - 128);  // where this word's bit 0 goes
      if (position >= 0) {
        top |= UInt128{word} << position;
      } else if (position > -32) {
        top |= UInt128{word >> -position};
        sticky = sticky || (word & ((std::uint32_t{1} << -position) - 1)) != 0;
      } else {
        sticky = sticky || word != 0;
      }
    }
    // Any discarded nonzero bit sets the lowest bit, as Round expects.
    return top | static_cast<UInt128>(sticky);
  }

 private:
  void Trim() {
    while (!words_.empty() && words_.back() == 0) words_.pop_back();
  }
  // 32-bit words, least significant first, kept without a zero top word.
  std::vector<std::uint32_t> words_;
};

// 10^0 to 10^9, each fitting 32 bits; indexed by a chunk's digit count.
constexpr std::uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};

}  // namespace

std::optional<TPortableExtended> PortableDecimalToExtended(std::string_view digits,
                                                           std::int64_t position) {
  TBigNumber number;
  // Nine digits at most per chunk stay below 2^32; a shorter last chunk multiplies by 10^size.
  // "1234567890" gives 123456789, then x 10 + 0.
  for (std::size_t at = 0; at < digits.size(); at += 9) {
    const std::string_view chunk = digits.substr(at, 9);
    std::uint32_t value = 0;
    for (const char c : chunk) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    number.MultiplyAdd(kPowersOfTen[chunk.size()], value);
  }
  // Only an empty digit string reaches here as zero, since the first digit is not '0'; it yields
  // +0.
  if (number.IsZero()) return TPortableExtended();
  // number x 10^power.
  const std::int64_t power = position - static_cast<std::int64_t>(digits.size());
  TPortableExtended value;
  if (power >= 0) {
    // The product stays exact, so Top's sticky bit alone makes the rounding correct.
    for (std::int64_t left = power; left > 0; left -= 9)
      number.MultiplyAdd(kPowersOfTen[left >= 9 ? 9 : left], 0);
    value = TPortableExtended::Round(false, number.Top(), number.BitLength() - 128);
  } else {
    // number x 2^shift / 10^-power, with at least 67 bits before the point.
    const std::int64_t divisions = -power;
    // divisions x 3.321928 estimates the bits 10^divisions takes, so the shift leaves the quotient
    // at least 67 bits: 64 mantissa bits plus room to round.
    const std::int64_t shift =
        std::max<std::int64_t>(0, divisions * 3321928 / 1000000 + 2 + 67 - number.BitLength());
    number.ShiftLeft(static_cast<int>(shift));
    // Divide is called before || so that no division is skipped; any nonzero remainder joins the
    // sticky bit.
    bool inexact = false;
    for (std::int64_t left = divisions; left > 0; left -= 9)
      inexact = number.Divide(kPowersOfTen[left >= 9 ? 9 : left]) || inexact;
    const UInt128 top = number.Top() | static_cast<UInt128>(inexact);
    value =
        TPortableExtended::Round(false, top, number.BitLength() - 128 - static_cast<int>(shift));
  }
  // Round gives infinity when the value rounds beyond the largest finite one; that is no number.
  if (value.IsInfinite()) return std::nullopt;
  return value;
}
