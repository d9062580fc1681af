#include <gtest/gtest.h>

#include <cstdint>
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

TEST(BmpFile, FullPictureSize) {
  EXPECT_EQ(EncodeBmp(TBitmap(640, 400)).size(), 768054u);
}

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
      'B',  'M',                 // file type
      0x36, 0xB8, 0x0B, 0x00,    // file size 768054
      0x00, 0x00, 0x00, 0x00,    // reserved
      0x36, 0x00, 0x00, 0x00,    // pixels at 54
      0x28, 0x00, 0x00, 0x00,    // info header size 40
      0x80, 0x02, 0x00, 0x00,    // width 640
      0x90, 0x01, 0x00, 0x00,    // height 400, rows bottom-up
      0x01, 0x00,                // planes
      0x18, 0x00,                // 24 bits per pixel
      0x00, 0x00, 0x00, 0x00,    // BI_RGB
      0x00, 0xB8, 0x0B, 0x00,    // image size 768000
      0xC4, 0x0E, 0x00, 0x00,    // 3780 pixels per metre across
      0xC4, 0x0E, 0x00, 0x00,    // and down
      0x00, 0x00, 0x00, 0x00,    // colours used
      0x00, 0x00, 0x00, 0x00,    // important colours
  };
  EXPECT_EQ(header, expected);
}
