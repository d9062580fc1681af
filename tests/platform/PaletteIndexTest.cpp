#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/PaletteIndex.h"

namespace {

std::vector<TColor> Distinct(int count, TColor step) {
  std::vector<TColor> palette;
  for (int i = 0; i < count; ++i) palette.push_back((static_cast<TColor>(i) * step) & 0xFFFFFF);
  return palette;
}

// Black, sixteen reds and sixteen greens.
std::vector<TColor> RedsAndGreens() {
  std::vector<TColor> palette = {clBlack};
  for (TColor v = 0x10; v <= 0xFF; v += 0x10) palette.push_back(v);
  for (TColor v = 0x10; v <= 0xFF; v += 0x10) palette.push_back(v << 8);
  return palette;
}

// 48 blues differing in their blue byte alone, then red, green and grey.
std::vector<TColor> BluesAndThree() {
  std::vector<TColor> palette;
  for (TColor i = 0; i < 48; ++i) palette.push_back((0x20 + 4 * i) << 16);
  for (const TColor c : {0x0000FFu, 0x00FF00u, 0x808080u}) palette.push_back(c);
  return palette;
}

// Black, and for every multiplier the indexer tries a colour that takes
// black's slot with it: no table fits, and the colours that lose their slot
// must still be found.
std::vector<TColor> CollidingForEveryMultiplier() {
  std::vector<TColor> palette = {clBlack};
  for (int attempt = 0; attempt < TPaletteIndex::kTries; ++attempt) {
    const std::uint32_t m = TPaletteIndex::Multiplier(attempt) >> 8;  // odd, 24 bits
    std::uint32_t inverse = m;
    for (int i = 0; i < 5; ++i) inverse *= 2 - m * inverse;  // Newton: m * inverse = 1
    const TColor c = TBitmap::ToColor(inverse & 0xFFFFFF);
    if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
  }
  return palette;
}

struct PaletteCase {
  std::string name;
  std::vector<TColor> palette;
};

std::vector<PaletteCase> Palettes() {
  return {
      {"one colour", {0x336699}},
      {"reds and greens", RedsAndGreens()},
      {"48 blues and 3", BluesAndThree()},
      {"64 colours", Distinct(64, 0x0B1C2D)},  // the small table's most
      {"65 colours", Distinct(65, 0x0B1C2D)},
      {"256 colours", Distinct(256, 0x9E3779)},
      {"colliding", CollidingForEveryMultiplier()},
  };
}

std::vector<std::uint8_t> Indexed(const TPaletteIndex& index,
                                  const std::vector<std::uint32_t>& row) {
  std::vector<std::uint8_t> to(row.size(), 0xEE);
  index.IndexRow(row, to.data());
  return to;
}

}  // namespace

// Every colour in turn, backwards, and in runs of three: each pixel gets its
// colour's index, whatever its alpha byte.
TEST(PaletteIndex, EveryPixelGetsItsColoursIndex) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const TPaletteIndex index(c.palette);
    EXPECT_EQ(index.Size(), static_cast<int>(c.palette.size()));
    const int n = static_cast<int>(c.palette.size());
    std::vector<int> order;
    for (int i = 0; i < n; ++i) order.push_back(i);
    for (int i = n - 1; i >= 0; --i) order.push_back(i);
    for (int i = 0; i < n; ++i) order.insert(order.end(), {i, i, i});
    order.push_back(n - 1);  // a length that is no multiple of 4
    std::vector<std::uint32_t> row;
    std::vector<std::uint8_t> expected;
    for (std::size_t x = 0; x < order.size(); ++x) {
      const std::uint32_t pixel = TBitmap::ToPixel(c.palette[order[x]]);
      row.push_back(x % 2 == 0 ? pixel : pixel & 0x00FFFFFFu);
      expected.push_back(static_cast<std::uint8_t>(order[x]));
    }
    EXPECT_EQ(Indexed(index, row), expected);
  }
}

TEST(PaletteIndex, ARepeatedColourKeepsItsFirstIndex) {
  const TPaletteIndex index(std::vector<TColor>{0x0000FF, 0x00FF00, 0x0000FF, 0x00FF00});
  EXPECT_EQ(Indexed(index, {TBitmap::ToPixel(0x00FF00), TBitmap::ToPixel(0x0000FF)}),
            (std::vector<std::uint8_t>{1, 0}));
}

// A colour one step off a palette colour in any one byte, or a black, and the
// colours the free slots hold, where the palette lacks them: first, last and
// alone in rows of every length up to 9.
TEST(PaletteIndex, AColourOutsideThePaletteIsRefusedWhereverItStands) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const TPaletteIndex index(c.palette);
    std::vector<TColor> outside = {clBlack, 0x000001, 0x000002, 0x010000};
    for (const TColor p : {c.palette.front(), c.palette.back()})
      for (const TColor step : {0x010000u, 0x000100u, 0x000001u}) outside.push_back(p ^ step);
    for (const TColor bad : outside) {
      if (std::find(c.palette.begin(), c.palette.end(), bad) != c.palette.end()) continue;
      SCOPED_TRACE(bad);
      for (std::size_t length = 1; length <= 9; ++length) {
        for (const std::size_t at : {std::size_t{0}, length - 1}) {
          std::vector<std::uint32_t> row(length, TBitmap::ToPixel(c.palette.back()));
          row[at] = TBitmap::ToPixel(bad);
          EXPECT_THROW(Indexed(index, row), Exception) << "length " << length << " at " << at;
        }
      }
    }
  }
}

TEST(PaletteIndex, APaletteHoldsOneTo256Colours) {
  EXPECT_THROW(TPaletteIndex(std::vector<TColor>{}), Exception);
  EXPECT_NO_THROW(TPaletteIndex(std::vector<TColor>{clBlack}));
  EXPECT_NO_THROW(TPaletteIndex(Distinct(256, 0x010203)));
  EXPECT_THROW(TPaletteIndex(Distinct(257, 0x010203)), Exception);
}
