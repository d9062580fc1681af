// soramika-render --over: the rings painted over a photo, through the whole
// command, the files read back with the formats' own decoders; the photos
// are written here with libpng and libjpeg themselves.

#include <gtest/gtest.h>

#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "app/render/PhotoReader.h"
#include "app/render/RenderCommand.h"
#include "tests/app/PictureDecoders.h"
#include "tests/app/RenderInMemory.h"
#include "tests/support/TempFolder.h"

namespace {

// A PNG as libpng writes it: rows of packed samples of the colour type and
// bit depth, with a palette and its alpha if given.
struct PngPhoto {
  int width = 0, height = 0, colourType = 0, bitDepth = 8;
  std::vector<std::uint8_t> rows = {};  // each row's bytes, one after the other
  std::vector<png_color> palette = {};
  std::vector<png_byte> alpha = {};
  bool interlaced = false;
};

void Append(png_structp png, png_bytep data, std::size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

std::string WritePng(const PngPhoto& p) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const std::size_t rowBytes = p.rows.size() / static_cast<std::size_t>(p.height);
  std::vector<png_bytep> rows;
  for (int y = 0; y < p.height; ++y)
    rows.push_back(const_cast<png_bytep>(p.rows.data()) + y * rowBytes);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng refused the photo";
    return {};
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colourType,
               p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!p.palette.empty())
    png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
  if (!p.alpha.empty())
    png_set_tRNS(png, info, p.alpha.data(), static_cast<int>(p.alpha.size()), nullptr);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Just a PNG's signature and header, of any size: what the reader checks
// before it allocates.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng refused the header";
    return {};
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_destroy_write_struct(&png, &info);
  // An empty IDAT chunk: the header is read up to the first one.
  const std::string idat = "IDAT";
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uInt>(idat.size())));
  out += std::string(4, '\0') + idat;
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>(crc >> shift);
  return out;
}

// A colour for every pixel, each channel varying: r, g, b of (x, y).
std::uint8_t Channel(int x, int y, int c) {
  return static_cast<std::uint8_t>(c == 0 ? x * 7 + y * 3 : c == 1 ? x * y + 40 : 250 - x * 5 + y);
}

RgbPicture Pattern(int width, int height) {
  RgbPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) p.rgb.push_back(Channel(x, y, c));
  return p;
}

// The pattern as a JPEG, and the pixels libjpeg itself reads back from it.
std::string WriteJpeg(const RgbPicture& p, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < p.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(p.rgb.data() + 3 * static_cast<std::size_t>(y) * p.width);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(bytes), size);
  std::free(bytes);
  return out;
}

RgbPicture ReadJpeg(const std::string& file) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  RgbPicture p{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
  p.rgb.resize(3 * static_cast<std::size_t>(p.width) * p.height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = p.rgb.data() + 3 * static_cast<std::size_t>(info.output_scanline) * p.width;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return p;
}

// A photo file and the RGB pixels it must show, alpha laid over black.
struct Photo {
  std::string name;
  std::string bytes;
  RgbPicture shown;
};

std::uint8_t Over(int c, int a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

// Each kind of PNG the reader turns into RGB, and JPEGs.
std::vector<Photo> Photos() {
  std::vector<Photo> photos;
  const auto add = [&](std::string name, int w, int h, int type, int depth,
                       const std::function<void(int, int, std::vector<std::uint8_t>&,
                                                std::vector<std::uint8_t>&)>& pixel,
                       PngPhoto extra = {}) {
    PngPhoto p = extra;
    p.width = w;
    p.height = h;
    p.colourType = type;
    p.bitDepth = depth;
    RgbPicture shown{w, h, {}};
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) pixel(x, y, p.rows, shown.rgb);
    }
    photos.push_back({name, WritePng(p), shown});
  };
  add("rgb, odd size", 173, 91, PNG_COLOR_TYPE_RGB, 8, [](int x, int y, auto& row, auto& rgb) {
    for (int c = 0; c < 3; ++c) {
      row.push_back(Channel(x, y, c));
      rgb.push_back(Channel(x, y, c));
    }
  });
  add("rgba over black", 64, 33, PNG_COLOR_TYPE_RGBA, 8, [](int x, int y, auto& row, auto& rgb) {
    const int a = (x * 4 + y * 9) % 256;
    for (int c = 0; c < 3; ++c) {
      row.push_back(Channel(x, y, c));
      rgb.push_back(Over(Channel(x, y, c), a));
    }
    row.push_back(static_cast<std::uint8_t>(a));
  });
  add("16-bit rgb", 40, 27, PNG_COLOR_TYPE_RGB, 16, [](int x, int y, auto& row, auto& rgb) {
    // c * 257 is c exactly in 8 bits.
    for (int c = 0; c < 3; ++c) {
      row.push_back(Channel(x, y, c));
      row.push_back(Channel(x, y, c));
      rgb.push_back(Channel(x, y, c));
    }
  });
  add("grey, interlaced", 31, 45, PNG_COLOR_TYPE_GRAY, 8,
      [](int x, int y, auto& row, auto& rgb) {
        row.push_back(Channel(x, y, 0));
        rgb.insert(rgb.end(), 3, Channel(x, y, 0));
      },
      {.interlaced = true});
  // A palette of 16 colours, 4 bits a pixel, two pixels a byte; entry k has
  // alpha 17 k.
  std::vector<png_color> palette;
  std::vector<png_byte> alpha;
  for (int k = 0; k < 16; ++k) {
    palette.push_back({static_cast<png_byte>(k * 16), static_cast<png_byte>(255 - k * 9),
                       static_cast<png_byte>(k * k)});
    alpha.push_back(static_cast<png_byte>(17 * k));
  }
  add("palette with alpha", 50, 21, PNG_COLOR_TYPE_PALETTE, 4,
      [palette](int x, int y, auto& row, auto& rgb) {
        const int k = (x + 3 * y) % 16;
        if (x % 2 == 0)
          row.push_back(static_cast<std::uint8_t>(k << 4));
        else
          row.back() = static_cast<std::uint8_t>(row.back() | k);
        rgb.push_back(Over(palette[k].red, 17 * k));
        rgb.push_back(Over(palette[k].green, 17 * k));
        rgb.push_back(Over(palette[k].blue, 17 * k));
      },
      {.palette = palette, .alpha = alpha});
  for (const bool progressive : {false, true}) {
    const std::string jpeg = WriteJpeg(Pattern(77, 49), progressive);
    photos.push_back({progressive ? "progressive jpeg" : "jpeg", jpeg, ReadJpeg(jpeg)});
  }
  return photos;
}

// Where plain is black (the background), the photo; elsewhere plain.
RgbPicture Expected(const RgbPicture& plain, const RgbPicture& photo) {
  RgbPicture out = plain;
  for (std::size_t at = 0; at < out.rgb.size(); at += 3)
    if (plain.rgb[at] == 0 && plain.rgb[at + 1] == 0 && plain.rgb[at + 2] == 0)
      for (int c = 0; c < 3; ++c) out.rgb[at + c] = photo.rgb[at + c];
  return out;
}

// How many pixels of plain are background.
std::size_t BackgroundPixels(const RgbPicture& plain) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < plain.rgb.size(); at += 3)
    count += plain.rgb[at] == 0 && plain.rgb[at + 1] == 0 && plain.rgb[at + 2] == 0;
  return count;
}

std::string SizeOf(const RgbPicture& p) {
  return std::to_string(p.width) + "x" + std::to_string(p.height);
}

// Wide gaps, so that much of the photo shows.
const std::vector<std::string> kGaps = {"1", "1", "16", "8", "1.1"};

class RenderOverTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    err_.str("");
    return RunRenderInMemory(args, out_, err_, false, stdout_);
  }
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  std::string Read(const std::string& name) const { return TempFolder::Read(Path(name)); }
  // The file of seed 7 with the wide gaps and more options, named name.
  std::string File(const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args = {"--seed", "7", "-o", Path(name)};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), kGaps.begin(), kGaps.end());
    EXPECT_EQ(Run(args), 0) << err_.str();
    return Read(name);
  }
  std::string PhotoFile(const std::string& name, const std::string& bytes) {
    TempFolder::Write(Path(name), bytes);
    return Path(name);
  }

  TempFolder folder_{"soramika-over"};
  std::ostringstream out_, err_;
  std::string stdout_;
};

}  // namespace

// Every kind of photo shows exactly where the background was, at its own
// size, in the PNG, the BMP and the still WebP; the rings are as without it.
TEST_F(RenderOverTest, ThePhotoShowsExactlyWhereTheBackgroundWas) {
  for (const Photo& photo : Photos()) {
    SCOPED_TRACE(photo.name);
    const std::string file = PhotoFile("photo", photo.bytes);
    const RgbPicture plain = DecodeBmp(File("plain.bmp", {"--size", SizeOf(photo.shown)}));
    ASSERT_GT(BackgroundPixels(plain), plain.rgb.size() / 3 / 5) << "too little of the photo shows";
    const RgbPicture expected = Expected(plain, photo.shown);
    const std::string png = File("a.png", {"--over", file});
    EXPECT_TRUE(DecodePng(png) == expected);
    EXPECT_EQ(png.substr(24, 2), std::string("\x08\x02", 2)) << "8-bit RGB";
    EXPECT_TRUE(DecodeBmp(File("a.bmp", {"--over", file})) == expected);
    const WebpAnimation webp = DecodeWebp(File("a.webp", {"--over", file}));
    ASSERT_EQ(webp.frames.size(), 1u);
    EXPECT_TRUE(webp.frames[0] == expected);
    EXPECT_TRUE(webp.lossless);
  }
}

// A WebP loop over a photo: every frame shows the photo where the
// background is, and the rings' colours of that frame elsewhere.
TEST_F(RenderOverTest, EveryFrameOfAWebpLoopShowsThePhoto) {
  const Photo photo = Photos().front();
  const std::string file = PhotoFile("photo.png", photo.bytes);
  const std::vector<std::string> size = {"--size", SizeOf(photo.shown), "--frames", "3"};
  const WebpAnimation plain = DecodeWebp(File("plain.webp", size));
  const WebpAnimation over = DecodeWebp(File("a.webp", {"--over", file, "--frames", "3"}));
  ASSERT_EQ(over.frames.size(), 3u);
  ASSERT_EQ(plain.frames.size(), 3u);
  EXPECT_EQ(over.delays, plain.delays);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(over.frames[k] == Expected(plain.frames[k], photo.shown)) << "frame " << k;
    EXPECT_EQ(over.alpha[k], std::vector<std::uint8_t>(over.alpha[k].size(), 255));
  }
  EXPECT_FALSE(over.frames[0] == over.frames[1]);
}

// An SVG over a photo: the photo, as a PNG of the picture's size, in place
// of the background's rect, under the same paths.
TEST_F(RenderOverTest, AnSvgHoldsThePhotoUnderThePaths) {
  const Photo photo = Photos().front();
  const std::string file = PhotoFile("photo.png", photo.bytes);
  // Their records of the options differ: background=photo (RenderRecordTest).
  const std::string plain = File("plain.svg", {"--size", SizeOf(photo.shown), "--no-metadata"});
  const std::string svg = File("a.svg", {"--over", file, "--no-metadata"});
  const std::string start =
      "<defs><image id=\"photo\" width=\"173\" height=\"91\" "
      "href=\"data:image/png;base64,";
  const std::size_t at = svg.find(start);
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = svg.find('"', at + start.size());
  // The base64 read back.
  std::string png;
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = at + start.size(); i < end && svg[i] != '='; ++i) {
    bits = bits << 6 | static_cast<std::uint32_t>(digits.find(svg[i]));
    if ((count += 6) >= 8) png += static_cast<char>(bits >> (count -= 8));
  }
  EXPECT_TRUE(DecodePng(png) == photo.shown);
  // The rest is the plain SVG with the background's rect as the photo.
  std::string rest = svg.substr(0, at) + svg.substr(svg.find("</defs>\n", end) + 8);
  const std::size_t use = rest.find("<use href=\"#photo\"/>\n");
  ASSERT_NE(use, std::string::npos);
  const std::size_t rect = plain.find("<rect");
  ASSERT_NE(rect, std::string::npos);
  EXPECT_EQ(rest.substr(0, use), plain.substr(0, rect));
  EXPECT_EQ(rest.substr(use + 21), plain.substr(plain.find('\n', rect) + 1));
}

// --size: the photo scaled to cover the picture, its middle kept; the
// centre and a batch take the picture's size, and each picture of the batch
// shows the photo.
TEST_F(RenderOverTest, WithSizeThePhotoCoversThePicture) {
  // 40x20, each column its own red and each row its own green.
  PngPhoto p{.width = 40, .height = 20, .colourType = PNG_COLOR_TYPE_RGB};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      for (const int c : {x * 4, y * 8, 100}) p.rows.push_back(static_cast<std::uint8_t>(c));
  const std::string file = PhotoFile("photo.png", WritePng(p));
  // 20x20 shows columns 10 to 29 at 1:1; 10x10 the same columns, and all
  // the rows, at half the size, each pixel the mean of 2x2; 80x40 each
  // pixel of the photo as 2x2.
  struct Case {
    std::string size;
    std::function<std::array<int, 3>(int, int)> pixel;
  };
  const Case cases[] = {
      {"20x20",
       [](int x, int y) {
         return std::array<int, 3>{(x + 10) * 4, y * 8, 100};
       }},
      {"10x10",
       [](int x, int y) {
         return std::array<int, 3>{8 * x + 42, 16 * y + 4, 100};
       }},
      {"80x40",
       [](int x, int y) {
         return std::array<int, 3>{x / 2 * 4, y / 2 * 8, 100};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const RgbPicture plain = DecodeBmp(File("plain.bmp", {"--size", c.size, "--centre", "0,0"}));
    RgbPicture cover = plain;
    for (int y = 0; y < plain.height; ++y)
      for (int x = 0; x < plain.width; ++x)
        for (int k = 0; k < 3; ++k)
          cover.rgb[3 * (static_cast<std::size_t>(y) * plain.width + x) + k] =
              static_cast<std::uint8_t>(c.pixel(x, y)[k]);
    const RgbPicture expected = Expected(plain, cover);
    const std::vector<std::string> args = {"--over", file, "--size", c.size, "--centre", "0,0"};
    EXPECT_TRUE(DecodePng(File("a.png", args)) == expected);
    std::vector<std::string> batch = args;
    batch.insert(batch.end(), {"--count", "2"});
    File("b-%d.png", batch);
    EXPECT_TRUE(DecodePng(Read("b-0.png")) == expected);
    EXPECT_TRUE(
        DecodePng(Read("b-1.png")) ==
        Expected(DecodeBmp(File("plain.bmp", {"--size", c.size, "--centre", "0,0", "--seed", "8"})),
                 cover));
  }
}

// -o - writes the picture over the photo to standard output, as to a file.
TEST_F(RenderOverTest, StandardOutputTakesThePictureOverThePhoto) {
  const std::string file = PhotoFile("photo.png", Photos().front().bytes);
  const std::string png = File("a.png", {"--over", file});
  std::vector<std::string> args = {"--seed", "7", "--over", file, "-o", "-", "--format", "png"};
  args.insert(args.end(), kGaps.begin(), kGaps.end());
  ASSERT_EQ(Run(args), 0) << err_.str();
  EXPECT_EQ(stdout_, png);
}

// --centre takes the photo's size: its last pixel is inside, the next not.
TEST_F(RenderOverTest, TheCentreLiesInsideThePhotosSize) {
  const std::string file = PhotoFile("photo.png", Photos().front().bytes);  // 173x91
  EXPECT_EQ(Run({"--over", file, "--centre", "172,90", "-o", Path("a.png")}), 0) << err_.str();
  for (const std::string centre : {"173,90", "172,91"}) {
    SCOPED_TRACE(centre);
    EXPECT_EQ(Run({"--over", file, "--centre", centre, "-o", Path("b.png")}), 2);
    EXPECT_NE(err_.str().find("outside the 173x91 picture"), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(std::filesystem::exists(Path("b.png")));
}

// A photo that cannot be read, is no PNG or JPEG, is too large or broken:
// one line, status 1, nothing written, an old file left as it was. The
// options that go with no photo: bad usage.
TEST_F(RenderOverTest, BadPhotosAreRefusedBeforeAnythingIsWritten) {
  const std::string png = Photos().front().bytes;
  const std::string jpeg = Photos().back().bytes;
  std::string flipped = png;
  flipped[flipped.find("IDAT") + 20] ^= 0x10;
  std::filesystem::create_directory(Path("folder"));
  struct Case {
    std::string name;
    std::string bytes;  // none: the name as it is
    std::vector<std::string> more;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"missing", "", {}, 1, "cannot be read (No such file or directory)"},
      {"folder", "", {}, 1, "cannot be read (Is a directory)"},
      {"text.png", "a photo, it said\n", {}, 1, "not a PNG or JPEG image"},
      {"empty.jpg", "", {}, 1, "not a PNG or JPEG image"},
      {"cut.png", png.substr(0, png.size() / 2), {}, 1, "a broken PNG"},
      {"flipped.png", flipped, {}, 1, "a broken PNG"},
      {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), {}, 1, "a broken JPEG (Premature end"},
      {"head.jpg", jpeg.substr(0, 100), {}, 1, "a broken JPEG"},
      {"wide.png", PngHeader(16385, 1), {}, 1, "larger than a photo may be"},
      {"many.png", PngHeader(8192, 8193), {}, 1, "larger than a photo may be"},
      {"ok.png", png, {"--size", "8192x8193"}, 1, "a picture over a photo has at most"},
      {"ok.png", png, {"--format", "gif"}, 2, "--over goes with PNG, BMP, WebP or SVG"},
      {"ok.png", png, {"--background", "white"}, 2, "--over and --background"},
      {"ok.png", png, {"--background", "transparent"}, 2, "--over and --background"},
  };
  TempFolder::Write(Path("old.png"), "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.message);
    if (c.name != "missing" && c.name != "folder") TempFolder::Write(Path(c.name), c.bytes);
    std::vector<std::string> args = {"--over", Path(c.name), "-o", Path("old.png")};
    args.insert(args.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(Run(args), c.status);
    const std::string message = err_.str();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    if (c.status == 1) {
      EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
      EXPECT_EQ(message.rfind("soramika-render: " + Path(c.name) + ": ", 0) == 0, c.more.empty())
          << message;
    }
    EXPECT_EQ(Read("old.png"), "old");
  }
}

// The bounds on a photo, from its header alone: a side of 16384 and
// 2^26 pixels are read, one more of either is refused.
TEST(PhotoReader, TheHeadersBoundsBothSides) {
  TempFolder folder("soramika-photo");
  struct Case {
    std::uint32_t width, height;
    bool read;
  };
  const Case cases[] = {{16384, 1, true},    {16385, 1, false},   {1, 16384, true},
                        {1, 16385, false},   {8192, 8192, true},  {8192, 8193, false},
                        {16384, 4096, true}, {16384, 4097, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TempFolder::Write(folder.Path("h.png"), PngHeader(c.width, c.height));
    const TPhotoFile photo(folder.Path("h.png"));
    if (c.read) {
      const TPhotoSize size = photo.Size();
      EXPECT_EQ(size.width, static_cast<int>(c.width));
      EXPECT_EQ(size.height, static_cast<int>(c.height));
      // Its pixels are missing: the file ends after the header.
      EXPECT_THROW(photo.Pixels(), EPhotoError);
    } else {
      EXPECT_THROW(photo.Size(), EPhotoError);
      EXPECT_THROW(photo.Pixels(), EPhotoError);
    }
  }
}

// A batch over a photo, its pictures made on several threads at once: each
// shows the photo as the picture of its seed alone does, in every format
// that takes a photo.
TEST_F(RenderOverTest, EveryPictureOfABatchShowsThePhoto) {
  const std::string file = PhotoFile("photo.png", Photos().front().bytes);
  for (const char* extension : {"png", "bmp", "webp", "svg"}) {
    SCOPED_TRACE(extension);
    const std::string pattern = Path(std::string("b%d.") + extension);
    std::vector<std::string> args = {"--seed", "7", "--over", file, "--count", "4", "-o", pattern};
    args.insert(args.end(), kGaps.begin(), kGaps.end());
    ASSERT_EQ(Run(args), 0) << err_.str();
    for (int i = 0; i < 4; ++i) {
      const std::string name = "b" + std::to_string(i) + "." + extension;
      std::vector<std::string> one = {"--seed",   std::to_string(7 + i), "--over", file, "-o",
                                      Path("one")};
      one.insert(one.end(), {"--format", extension});
      one.insert(one.end(), kGaps.begin(), kGaps.end());
      ASSERT_EQ(Run(one), 0) << err_.str();
      EXPECT_EQ(Read(name), Read("one")) << name;
    }
  }
}
