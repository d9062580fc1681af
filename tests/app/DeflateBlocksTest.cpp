#include "app/render/DeflateBlocks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/render/PngEncoder.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "tests/app/IndexedPictures.h"
#include "tests/app/PictureDecoders.h"

namespace {

constexpr std::size_t kBlock = kDeflateBlockBytes;
constexpr std::size_t kDictionary = kDeflateDictionaryBytes;

// Bytes that repeat now and then, so that blocks refer back across their
// starts, and are random in between.
std::vector<std::uint8_t> Sequence(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] =
        (state >> 28) < 3 && i >= 1000 ? bytes[i - 1000] : static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

std::string Deflated(const std::vector<std::uint8_t>& bytes, int threads) {
  std::string out;
  DeflateInBlocks(
      bytes.size(),
      [&](std::size_t offset, std::size_t length, std::uint8_t* to) {
        ASSERT_LE(offset + length, bytes.size());
        std::memcpy(to, bytes.data() + offset, length);
      },
      threads, [&](std::span<const std::uint8_t> b) { out.append(b.begin(), b.end()); });
  return out;
}

// zlib's own reader, which checks the Adler-32 at the end.
std::vector<std::uint8_t> Inflated(const std::string& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  const int result = uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(stream.data()),
                                static_cast<uLong>(stream.size()));
  if (result != Z_OK) throw std::runtime_error("inflate: " + std::to_string(result));
  out.resize(length);
  return out;
}

// What a stream cut short gives as far as it goes.
std::vector<std::uint8_t> InflatedPrefix(const std::string& stream) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit");
  std::vector<std::uint8_t> out(16 * kBlock);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_SYNC_FLUSH);
  out.resize(z.total_out);
  inflateEnd(&z);
  if (result != Z_OK) throw std::runtime_error("inflate: " + std::to_string(result));
  return out;
}

// Lengths on both sides of a block's and a dictionary's edges, one to many
// blocks, on one thread and on more threads than blocks.
TEST(DeflateBlocks, EveryLengthReadsBackTheSameOnAnyNumberOfThreads) {
  const std::size_t lengths[] = {
      0,      1,          kDictionary - 1,      kDictionary + 1, kBlock - 1,
      kBlock, kBlock + 1, kBlock + kDictionary, 3 * kBlock,      7 * kBlock + 5};
  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    const std::vector<std::uint8_t> bytes = Sequence(length);
    const std::string one = Deflated(bytes, 1);
    EXPECT_EQ(Inflated(one, length), bytes);
    for (const int threads : {2, 3, 8, 16}) EXPECT_EQ(Deflated(bytes, threads), one) << threads;
  }
}

// Each block sees the bytes before it: a block that repeats the last 20,000
// of them over and over costs a few bytes, where without them it would cost
// their length.
TEST(DeflateBlocks, ABlockStartsWithThePrecedingBytesAsItsDictionary) {
  std::vector<std::uint8_t> bytes = Sequence(2 * kBlock);
  std::uint32_t state = 99;
  for (std::size_t i = 0; i < kBlock; ++i) {  // the first block random
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::uint8_t>(state >> 24);
  }
  for (std::size_t i = kBlock; i < 2 * kBlock; ++i) bytes[i] = bytes[i - 20000];
  const std::string stream = Deflated(bytes, 2);
  EXPECT_EQ(Inflated(stream, bytes.size()), bytes);
  EXPECT_LT(stream.size(), kBlock + 4096);
}

// The first failing block in the sequence's order is what comes through,
// whichever thread met it; the sink has the blocks before it only.
TEST(DeflateBlocks, AFailingSourceOrSinkStopsTheStream) {
  const std::vector<std::uint8_t> bytes = Sequence(9 * kBlock);
  for (const int threads : {1, 4, 9}) {
    SCOPED_TRACE(threads);
    std::string written;
    try {
      DeflateInBlocks(
          bytes.size(),
          [&](std::size_t offset, std::size_t length, std::uint8_t* to) {
            const std::size_t last = (offset + length - 1) / kBlock;
            if (last >= 5) throw Exception("block " + std::to_string(last));
            std::memcpy(to, bytes.data() + offset, length);
          },
          threads, [&](std::span<const std::uint8_t> b) { written.append(b.begin(), b.end()); });
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "block 5");
    }
    // The stream up to the end of the fifth block, and no further.
    const std::string whole = Deflated(bytes, 1);
    EXPECT_EQ(whole.substr(0, written.size()), written);
    EXPECT_EQ(InflatedPrefix(written),
              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5 * kBlock));

    int calls = 0;
    EXPECT_THROW(DeflateInBlocks(
                     bytes.size(),
                     [&](std::size_t offset, std::size_t length, std::uint8_t* to) {
                       std::memcpy(to, bytes.data() + offset, length);
                     },
                     threads,
                     [&](std::span<const std::uint8_t>) {
                       if (++calls == 3) throw std::runtime_error("full");
                     }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
  }
}

using namespace indexed_pictures;

std::string Png(const TBitmap& bitmap, const std::vector<TColor>& palette, int threads) {
  std::string bytes;
  EncodePng(
      bitmap, palette, palette, std::nullopt,
      [&](std::span<const std::uint8_t> b) { bytes.append(b.begin(), b.end()); }, threads);
  return bytes;
}

// The lengths of the IDAT chunks in order.
std::vector<std::size_t> DataChunks(const std::string& png) {
  std::vector<std::size_t> lengths;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::size_t length = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      length = length << 8 | static_cast<std::uint8_t>(png[i]);
    if (png.compare(at + 4, 4, "IDAT") == 0) lengths.push_back(length);
    at += 12 + length;
  }
  return lengths;
}

// A picture of many blocks, some rows cut by a block's edge: the same file
// whatever the threads, read back by libpng (which checks every chunk's CRC
// and the stream's Adler-32) as the pixels, in chunks of 8 KiB.
TEST(DeflateBlocks, APngOfManyBlocksIsTheSameFileOnAnyNumberOfThreads) {
  const std::vector<TColor> palette = Ramp(33, 0x000010, 0x000008);
  const int width = 1001, height = 700;  // 5.3 blocks
  // Runs of random colours, so that the file takes many chunks.
  TBitmap bitmap(width, height);
  std::vector<int> indices;
  std::uint32_t state = 7;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1664525u + 1013904223u;
    indices.push_back(state >> 29 == 0 || i == 0 ? static_cast<int>(state >> 8) % 33
                                                 : indices.back());
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.ScanLine(y)[x] = TBitmap::ToPixel(palette[indices[y * width + x]]);
  const std::string one = Png(bitmap, palette, 1);
  for (const int threads : {2, 6, 12}) EXPECT_TRUE(Png(bitmap, palette, threads) == one) << threads;
  RgbPicture want{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TColor c = palette[indices[y * width + x]];
      want.rgb.insert(want.rgb.end(),
                      {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c >> 16)});
    }
  EXPECT_TRUE(DecodePng(one) == want);
  const std::vector<std::size_t> chunks = DataChunks(one);
  ASSERT_GE(chunks.size(), 2u);
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], 8192u) << i;
  EXPECT_LE(chunks.back(), 8192u);
  EXPECT_EQ(one.substr(one.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
}

// A pixel outside the palette in the last block is refused, on many threads too.
TEST(DeflateBlocks, APixelOutsideThePaletteInALateBlockIsRefused) {
  const std::vector<TColor> palette = Ramp(4, 0x000010, 0x000008);
  TBitmap bitmap = Painted(palette, 640, 800);
  bitmap.ScanLine(799)[639] = TBitmap::ToPixel(0xABCDEF);
  for (const int threads : {1, 8})
    EXPECT_THROW(Png(bitmap, palette, threads), Exception) << threads;
}

}  // namespace
