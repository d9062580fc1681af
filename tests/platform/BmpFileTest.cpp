#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/BmpFile.h"
#include "platform/Picture.h"
#include "tests/support/TempFolder.h"

namespace {
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
}  // namespace

// 3 x 2: the bottom row comes first, pixels as B, G, R, each row padded to 12 bytes.
TEST(BmpFile, TinyBitmapBytes) {
  TBitmap bitmap(3, 2);
  std::uint32_t* top = bitmap.ScanLine(0);
  std::uint32_t* bottom = bitmap.ScanLine(1);
  top[0] = TBitmap::ToPixel(0x0000FF);     // red
  top[1] = TBitmap::ToPixel(0x00FF00);     // green
  top[2] = TBitmap::ToPixel(0xFF0000);     // blue
  bottom[0] = TBitmap::ToPixel(0x123456);  // R 0x56, G 0x34, B 0x12
  bottom[1] = TBitmap::ToPixel(0x000000);
  bottom[2] = TBitmap::ToPixel(0xFFFFFF);

  const std::vector<std::uint8_t> bytes = EncodeBmp(bitmap);
  ASSERT_EQ(bytes.size(), 14u + 40u + 2 * 12u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Le32(bytes, 2), bytes.size());
  EXPECT_EQ(Le32(bytes, 10), 54u);
  EXPECT_EQ(Le32(bytes, 14), 40u);
  EXPECT_EQ(Le32(bytes, 18), 3u);
  EXPECT_EQ(Le32(bytes, 22), 2u);
  EXPECT_EQ(bytes[26] | bytes[27] << 8, 1);   // planes
  EXPECT_EQ(bytes[28] | bytes[29] << 8, 24);  // bits per pixel
  EXPECT_EQ(Le32(bytes, 30), 0u);             // BI_RGB
  EXPECT_EQ(Le32(bytes, 34), 24u);

  const std::vector<std::uint8_t> pixels(bytes.begin() + 54, bytes.end());
  const std::vector<std::uint8_t> expected = {
      0x12, 0x34, 0x56, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0, 0,  // bottom row
      0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,  // top row
  };
  EXPECT_EQ(pixels, expected);
}

TEST(BmpFile, FullPictureSize) { EXPECT_EQ(EncodeBmp(TBitmap(640, 400)).size(), 768054u); }

// Every field of the headers of a saved 640 x 400 picture, at its offset.
TEST(BmpFile, TheSavedPicturesHeadersByteForByte) {
  TempFolder folder("soramika-bmp");
  TPicture picture;
  picture.NewBitmap(640, 400);
  picture.SaveToFile(folder.Path("p.bmp"));
  const std::string saved = TempFolder::Read(folder.Path("p.bmp"));
  ASSERT_EQ(saved.size(), 768054u);
  const std::vector<std::uint8_t> header(saved.begin(), saved.begin() + 54);
  const std::vector<std::uint8_t> expected = {
      'B',  'M',               // file type
      0x36, 0xB8, 0x0B, 0x00,  // file size 768054
      0x00, 0x00, 0x00, 0x00,  // reserved
      0x36, 0x00, 0x00, 0x00,  // pixels at 54
      0x28, 0x00, 0x00, 0x00,  // info header size 40
      0x80, 0x02, 0x00, 0x00,  // width 640
      0x90, 0x01, 0x00, 0x00,  // height 400, rows bottom-up
      0x01, 0x00,              // planes
      0x18, 0x00,              // 24 bits per pixel
      0x00, 0x00, 0x00, 0x00,  // BI_RGB
      0x00, 0xB8, 0x0B, 0x00,  // image size 768000
      0xC4, 0x0E, 0x00, 0x00,  // 3780 pixels per metre across
      0xC4, 0x0E, 0x00, 0x00,  // and down
      0x00, 0x00, 0x00, 0x00,  // colours used
      0x00, 0x00, 0x00, 0x00,  // important colours
  };
  EXPECT_EQ(header, expected);
}

namespace {

// A bitmap whose every pixel differs from the others in all three bytes.
TBitmap Numbered(int width, int height) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.ScanLine(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y * width + x) * 0x030507u;
  return bitmap;
}

// The pixel bytes of the file, written out from the format: rows bottom-up,
// B, G, R, each row padded with zeros to a multiple of 4 bytes.
std::vector<std::uint8_t> ExpectedRows(const TBitmap& bitmap) {
  std::vector<std::uint8_t> rows;
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t p = bitmap.ScanLine(y)[x];
      rows.insert(rows.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                               static_cast<std::uint8_t>(p >> 16)});
    }
    while (rows.size() % 4 != 0) rows.push_back(0);
  }
  return rows;
}

std::vector<std::uint8_t> Joined(const std::vector<std::vector<std::uint8_t>>& calls) {
  std::vector<std::uint8_t> bytes;
  for (const auto& call : calls) bytes.insert(bytes.end(), call.begin(), call.end());
  return bytes;
}

std::vector<std::vector<std::uint8_t>> SinkCalls(const TBitmap& bitmap) {
  std::vector<std::vector<std::uint8_t>> calls;
  EncodeBmp(bitmap, [&](std::span<const std::uint8_t> bytes) {
    calls.emplace_back(bytes.begin(), bytes.end());
  });
  return calls;
}

}  // namespace

// Widths 1 to 4 pad their rows with 1, 2, 3 and 0 zero bytes.
TEST(BmpFile, StreamedRowsAreBottomUpAndPaddedForEveryWidth) {
  for (int width = 1; width <= 4; ++width) {
    SCOPED_TRACE(width);
    const TBitmap bitmap = Numbered(width, 3);
    const std::vector<std::uint8_t> expected = ExpectedRows(bitmap);
    ASSERT_EQ(expected.size(), 3 * 4 * static_cast<std::size_t>((3 * width + 3) / 4));
    const std::vector<std::uint8_t> streamed = Joined(SinkCalls(bitmap));
    ASSERT_EQ(streamed.size(), 54 + expected.size());
    EXPECT_EQ(Le32(streamed, 2), streamed.size());
    EXPECT_EQ(Le32(streamed, 18), static_cast<std::uint32_t>(width));
    EXPECT_EQ(Le32(streamed, 34), expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(streamed.begin() + 54, streamed.end()), expected);
    EXPECT_EQ(EncodeBmp(bitmap), streamed);
  }
}

// The headers come alone, then as many whole rows as fit in 64 KiB, but at
// least one: 10922 pixels make a 32768-byte row, two to a call; 10923 make
// 32772 bytes, one to a call; 21846 pixels make a row of more than 64 KiB.
TEST(BmpFile, EachSinkCallHoldsWholeRowsUpTo64KiB) {
  struct Case {
    int width, height;
    std::vector<std::size_t> calls;
  };
  const Case cases[] = {
      {10922, 3, {54, 65536, 32768}},
      {10923, 3, {54, 32772, 32772, 32772}},
      {21846, 2, {54, 65540, 65540}},
      {1001, 50, {54, 21 * 3004, 21 * 3004, 8 * 3004}},
      {7, 1, {54, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const TBitmap bitmap = Numbered(c.width, c.height);
    const auto calls = SinkCalls(bitmap);
    std::vector<std::size_t> sizes;
    for (const auto& call : calls) sizes.push_back(call.size());
    EXPECT_EQ(sizes, c.calls);
    const std::vector<std::uint8_t> streamed = Joined(calls);
    EXPECT_EQ(std::vector<std::uint8_t>(streamed.begin() + 54, streamed.end()),
              ExpectedRows(bitmap));
  }
}
