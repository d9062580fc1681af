// soramika-render --over: the rings painted over a photo, through the whole
// command, the files read back with the formats' own decoders; the photos
// are written here with libpng and libjpeg themselves.

#include <gtest/gtest.h>

#include <png.h>
#include <sys/mman.h>
#include <sys/wait.h>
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
#include "tests/support/Sanitizers.h"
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

// The pattern as a JPEG, progressive by libjpeg's own script or by script
// if given, and the pixels libjpeg itself reads back from it.
std::string WriteJpeg(const RgbPicture& p, bool progressive,
                      const std::vector<jpeg_scan_info>& script = {}) {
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
  if (!script.empty()) {
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
  }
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

std::string BigEndian(std::uint32_t value) {
  std::string out;
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>(value >> shift);
  return out;
}

// A PNG chunk: its length, type, data and CRC.
std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return BigEndian(static_cast<std::uint32_t>(data.size())) + body + BigEndian(crc);
}

// A PNG of 8-bit grey zeros, its rows (or only the first of them) deflated
// at the best level; padding bytes in a private ancillary chunk, which
// readers skip.
std::string ZeroPng(std::uint32_t width, std::uint32_t height, std::size_t padding = 0,
                    bool all = true) {
  const std::string rows((std::size_t{width} + 1) * (all ? height : 1), '\0');
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string deflated(size, '\0');
  compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
            reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 9);
  deflated.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  png +=
      Chunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\x00\x00\x00\x00", 5));
  if (padding > 0) png += Chunk("paDd", std::string(padding - 12, 'p'));
  return png + Chunk("IDAT", deflated) + Chunk("IEND", "");
}

// A progressive scan script of exactly scans scans (190 to 694): the DC of
// the three components, then each AC coefficient of each by itself, some
// refined bit by bit.
std::vector<jpeg_scan_info> ManyScans(int scans) {
  std::vector<jpeg_scan_info> script;
  script.push_back({3, {0, 1, 2}, 0, 0, 0, 0});
  int refinements = scans - 1 - 3 * 63;
  for (int component = 0; component < 3; ++component)
    for (int k = 1; k <= 63; ++k) {
      const int depth = std::clamp(refinements, 0, 10);
      refinements -= depth;
      script.push_back({1, {component}, k, k, 0, depth});
      for (int bit = depth; bit > 0; --bit) script.push_back({1, {component}, k, k, bit, bit - 1});
    }
  EXPECT_EQ(static_cast<int>(script.size()), scans);
  return script;
}

// The photo's bounds, each case over the photo into a small BMP.
class PhotoBoundsTest : public RenderOverTest {
 protected:
  // The renderer over photo; the status.
  int Render(const std::string& photo, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--over", photo, "--size", "64x64", "-o", Path("x.bmp")};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  // One line naming the photo, with what, and nothing written.
  void ExpectRefused(const std::string& photo, const std::string& what) {
    const std::string err = err_.str();
    EXPECT_EQ(err.rfind("soramika-render: " + photo + ": " + what, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(std::filesystem::exists(Path("x.bmp")));
  }
};

const std::string kBomb = "a PNG whose ";

// The inflated rows may be 100 times the file's bytes: a PNG of 2048 x 2048
// grey zeros (4,196,352 bytes of rows, just beyond the 4 MiB that any ratio
// may take), padded to 41,964 bytes is read, one byte less is refused; the
// same rows of 2048 x 2047 (4,194,303 bytes) are read however small.
TEST_F(PhotoBoundsTest, APngInflatingBeyondItsRatioIsRefused) {
  const std::uint64_t rows = 2049ull * 2048;
  const std::size_t bare = ZeroPng(2048, 2048).size();
  const std::size_t fits = static_cast<std::size_t>((rows + kMostPngRatio - 1) / kMostPngRatio);
  ASSERT_LT(bare + 12, fits - 1);
  const std::string last = PhotoFile("last.png", ZeroPng(2048, 2048, fits - bare));
  ASSERT_EQ(std::filesystem::file_size(last), fits);
  EXPECT_EQ(TPhotoFile(last).Size().storedBytes, rows);
  EXPECT_EQ(Render(last), 0) << err_.str();
  std::filesystem::remove(Path("x.bmp"));

  const std::string first = PhotoFile("first.png", ZeroPng(2048, 2048, fits - 1 - bare));
  EXPECT_EQ(Render(first), 1);
  ExpectRefused(
      first, kBomb + std::to_string(fits - 1) + " bytes would inflate to " + std::to_string(rows));

  const std::string floor = PhotoFile("floor.png", ZeroPng(2048, 2047));
  EXPECT_LE(2049ull * 2047, kPngRatioFloor);
  EXPECT_EQ(Render(floor), 0) << err_.str();
}

// Bombs as they come: 8192 x 8192 grey zeros in about 65 KB, and a header
// of 8192 x 8192 with hardly any data; refused from the header, before a
// row is inflated, --time-limit or not.
TEST_F(PhotoBoundsTest, DecompressionBombsAreRefusedFromTheirHeader) {
  const std::string bomb = PhotoFile("bomb.png", ZeroPng(8192, 8192));
  EXPECT_LT(std::filesystem::file_size(bomb), 100000u);
  const std::string tiny = PhotoFile("tiny.png", ZeroPng(8192, 8192, 0, false).substr(0, 100));
  for (const std::string& photo : {bomb, tiny}) {
    SCOPED_TRACE(photo);
    EXPECT_THROW(TPhotoFile(photo).Size(), EPhotoError);
    EXPECT_EQ(Render(photo, {"--time-limit", "86400"}), 1);
    ExpectRefused(photo, kBomb);
  }
}

// The same 100-byte PNG under an address space of 200 MB: its 256 MiB of
// pixels are never asked for, so the refusal is the bomb's, not a lack of
// memory.
TEST_F(PhotoBoundsTest, ABombIsRefusedBeforeAnyLargeAllocation) {
  if (::access(SORAMIKA_RENDER, X_OK) != 0) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run";
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  const std::string tiny = PhotoFile("tiny.png", ZeroPng(8192, 8192, 0, false).substr(0, 100));
  const std::string script =
      "ulimit -v 200000 && exec \"$0\" --over tiny.png --size 64x64 "
      "--time-limit 86400 -o x.bmp 2> err";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder_.Dir().c_str()) != 0) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", script.c_str(), SORAMIKA_RENDER, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = TempFolder::Read(Path("err"));
  EXPECT_EQ(err.rfind("soramika-render: tiny.png: " + kBomb, 0), 0u) << err;
  EXPECT_FALSE(std::filesystem::exists(Path("x.bmp")));
}

// A progressive JPEG of 500 scans is read, one of 501 refused before a
// scan is decoded; the scans are counted as the decoder meets them.
TEST_F(PhotoBoundsTest, AJpegOfTooManyScansIsRefused) {
  const std::string last =
      PhotoFile("last.jpg", WriteJpeg(Pattern(64, 48), false, ManyScans(kMaxJpegScans)));
  EXPECT_EQ(TPhotoFile(last).Size().scans, kMaxJpegScans);
  EXPECT_EQ(Render(last), 0) << err_.str();
  std::filesystem::remove(Path("x.bmp"));
  const std::string first =
      PhotoFile("first.jpg", WriteJpeg(Pattern(64, 48), false, ManyScans(kMaxJpegScans + 1)));
  EXPECT_THROW(TPhotoFile(first).Size(), EPhotoError);
  EXPECT_EQ(Render(first, {"--time-limit", "86400"}), 1);
  ExpectRefused(first, "a progressive JPEG of more than 500 scans");
  // A few scans.
  EXPECT_EQ(TPhotoFile(PhotoFile("few.jpg", WriteJpeg(Pattern(64, 48), false, ManyScans(190))))
                .Size()
                .scans,
            190);
}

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
// 2^26 pixels pass, one more of either is refused; the header without its
// pixels is then refused as a decompression bomb, before anything is
// inflated.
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
    // Rows of 3 bytes a pixel and a filter byte, beyond what any ratio may
    // take, in a file of 45 bytes.
    const bool bomb = (3ull * c.width + 1) * c.height > kPngRatioFloor;
    // What reading it says: its pixels are missing, the file ends after the
    // header.
    const auto refusal = [&](const std::function<void()>& read) {
      try {
        read();
      } catch (const EPhotoError& e) {
        return e.Message();
      }
      return std::string("read");
    };
    if (c.read && !bomb) {
      const TPhotoSize size = photo.Size();
      EXPECT_EQ(size.width, static_cast<int>(c.width));
      EXPECT_EQ(size.height, static_cast<int>(c.height));
      EXPECT_NE(refusal([&] { photo.Pixels(); }).find("the file ends early"), std::string::npos);
    } else {
      const char* why = c.read ? "would inflate to" : "larger than a photo may be";
      EXPECT_NE(refusal([&] { photo.Size(); }).find(why), std::string::npos);
      EXPECT_NE(refusal([&] { photo.Pixels(); }).find(why), std::string::npos);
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
