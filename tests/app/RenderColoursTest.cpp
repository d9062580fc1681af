// soramika-render --palette and --background, through the whole command:
// the files read back with the formats' own decoders.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/render/RenderCommand.h"
#include "drawing/DWarp.h"
#include "tests/app/PictureDecoders.h"
#include "tests/app/RenderInMemory.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Rgb = std::array<std::uint8_t, 3>;

Rgb RgbOf(TColor c) {
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

// "#rrggbb" of 0xRRGGBB.
std::string Hex(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
  return text;
}

// 32 colours, none of them one of the warp's, none black, each differing from
// the next in every channel.
std::vector<std::uint32_t> OwnTable() {
  std::vector<std::uint32_t> table;
  for (std::uint32_t i = 0; i < 32; ++i) table.push_back(0x203040 + i * 0x050607);
  return table;
}

// The warp's own table as 0xRRGGBB.
std::vector<std::uint32_t> WarpTable() {
  std::vector<std::uint32_t> table;
  for (const TColor c : WarpColors)
    table.push_back((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
  return table;
}

std::string Joined(const std::vector<std::uint32_t>& colours) {
  std::string text;
  for (const std::uint32_t c : colours) text += (text.empty() ? "" : ",") + Hex(c);
  return text;
}

// The still picture of the warp's own colours, shown with ring colour index
// i + shift in table[i mod 32] and the background in background.
RgbPicture Mapped(const RgbPicture& still, const std::vector<std::uint32_t>& table,
                  std::uint32_t background, int shift = 0) {
  const auto rgb = [](std::uint32_t c) {
    return Rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
               static_cast<std::uint8_t>(c)};
  };
  std::map<Rgb, int> index;
  for (int i = 0; i < 32; ++i) index[RgbOf(WarpColors[i])] = i;
  RgbPicture out = still;
  for (std::size_t at = 0; at < still.rgb.size(); at += 3) {
    const Rgb c = {still.rgb[at], still.rgb[at + 1], still.rgb[at + 2]};
    Rgb to = rgb(background);
    if (c != Rgb{0, 0, 0}) {
      const auto found = index.find(c);
      if (found == index.end()) throw std::runtime_error("a colour outside the table");
      to = rgb(table[(found->second + shift) % 32]);
    }
    std::copy(to.begin(), to.end(), out.rgb.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return out;
}

// Where the still picture is black: 0, else 255.
std::vector<std::uint8_t> ClearWhereBlack(const RgbPicture& still) {
  std::vector<std::uint8_t> alpha;
  for (std::size_t at = 0; at < still.rgb.size(); at += 3)
    alpha.push_back(still.rgb[at] == 0 && still.rgb[at + 1] == 0 && still.rgb[at + 2] == 0 ? 0
                                                                                           : 255);
  return alpha;
}

class RenderColoursTest : public ::testing::Test {
 protected:
  // Standard output is a file of no name, read back into out_.
  int Run(std::vector<std::string> args) {
    err_.str("");
    return RunRenderInMemory(args, out_, err_, false, stdout_);
  }
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  std::string Read(const std::string& name) const { return TempFolder::Read(Path(name)); }
  // The file of a seed and options, named name.
  std::string File(const std::string& name, const std::string& seed,
                   std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--seed", seed, "-o", Path(name)};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(Run(args), 0) << err_.str();
    return Read(name);
  }

  TempFolder folder_{"soramika-colours"};
  std::ostringstream out_, err_;
  std::string stdout_;
};

}  // namespace

// The warp's own colours written out are the default, byte for byte, in
// every format: so is a black background.
TEST_F(RenderColoursTest, TheOwnColoursWrittenOutAreTheDefaultsBytes) {
  const std::vector<std::vector<std::string>> same = {
      {"--palette", "warp"},
      {"--palette", "red,lime"},
      {"--palette", "#FF0000,#00ff00", "--background", "#000000"},
      {"--background", "black"},
      {"--palette", Joined(WarpTable())},
  };
  for (const std::string name : {"a.bmp", "a.png", "a.gif"}) {
    const std::string plain = File(name, "21");
    for (const std::vector<std::string>& more : same) {
      SCOPED_TRACE(name + " " + more[1]);
      EXPECT_TRUE(File(name, "21", more) == plain);
    }
  }
}

// One's own 32 colours and background, exactly, in the BMP, the PNG and
// every GIF frame; a theme as the table its colours make.
TEST_F(RenderColoursTest, ChosenColoursAreExactInEveryFormat) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::uint32_t> table;
    std::uint32_t background;
  };
  // mono: two white ramps, shade k of 16 at 16k.
  std::vector<std::uint32_t> mono;
  for (int ramp = 0; ramp < 2; ++ramp)
    for (std::uint32_t k = 1; k <= 16; ++k) mono.push_back(k == 16 ? 0xFFFFFF : 0x101010 * k);
  const Case cases[] = {
      {{"--palette", Joined(OwnTable()), "--background", "#f0e0d0"}, OwnTable(), 0xF0E0D0},
      {{"--palette", "mono", "--background", "navy"}, mono, 0x000080},
      {{"--background", "white"}, WarpTable(), 0xFFFFFF},
  };
  const RgbPicture still = DecodeBmp(File("still.bmp", "22"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    EXPECT_TRUE(DecodeBmp(File("a.bmp", "22", c.args)) == Mapped(still, c.table, c.background));
    EXPECT_TRUE(DecodePng(File("a.png", "22", c.args)) == Mapped(still, c.table, c.background));
    std::vector<std::string> loop = c.args;
    loop.insert(loop.end(), {"--frames", "33"});
    const GifAnimation gif = DecodeGif(File("a.gif", "22", loop));
    ASSERT_EQ(gif.frames.size(), 33u);
    for (int k = 0; k < 33; ++k)
      EXPECT_TRUE(gif.frames[k] == Mapped(still, c.table, c.background, k)) << "frame " << k;
    EXPECT_EQ(gif.transparent, std::vector<int>(33, -1));
    std::vector<std::string> webpLoop = c.args;
    webpLoop.insert(webpLoop.end(), {"--frames", "3"});
    const WebpAnimation webp = DecodeWebp(File("a.webp", "22", webpLoop));
    ASSERT_EQ(webp.frames.size(), 3u);
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(webp.frames[k] == Mapped(still, c.table, c.background, k)) << "frame " << k;
  }
}

// The background transparent: in the PNG exactly the background's pixels
// are clear, the rings in their colours; in the GIF every frame names the
// background's index transparent, and exactly its pixels hold it.
TEST_F(RenderColoursTest, ATransparentBackgroundIsClearExactlyWhereTheBackgroundIs) {
  for (const std::string seed : {"23", "24"}) {
    SCOPED_TRACE(seed);
    const RgbPicture still = DecodeBmp(File("still.bmp", seed));
    const std::vector<std::string> args = {"--palette", Joined(OwnTable()), "--background",
                                           "transparent"};
    const std::string png = File("a.png", seed, args);
    EXPECT_EQ(DecodePngAlpha(png), ClearWhereBlack(still));
    EXPECT_TRUE(DecodePng(png) == Mapped(still, OwnTable(), 0x000000));

    std::vector<std::string> loop = args;
    loop.insert(loop.end(), {"--frames", "3"});
    const GifAnimation gif = DecodeGif(File("a.gif", seed, loop));
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.transparent, (std::vector<int>{0, 0, 0}));
    const std::vector<std::uint8_t> clear = ClearWhereBlack(still);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      std::vector<std::uint8_t> background;
      for (const std::uint8_t i : gif.indices[k]) background.push_back(i == 0 ? 0 : 255);
      EXPECT_EQ(background, clear);
      EXPECT_TRUE(gif.frames[k] == Mapped(still, OwnTable(), 0x000000, k));
    }
    const WebpAnimation webp = DecodeWebp(File("a.webp", seed, args));
    ASSERT_EQ(webp.frames.size(), 1u);
    EXPECT_EQ(webp.alpha[0], clear);
  }
}

// The colours go with the other options as any option does: to standard
// output, at any size, through a batch; bad values are usage errors that
// write nothing, values the drawing refuses leave nothing either.
TEST_F(RenderColoursTest, TheColourOptionsWithTheOthers) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> written;
  };
  const std::vector<std::string> refused = {"2", "2", "3", "3", "1"};
  const Case cases[] = {
      {{"--palette", "fire", "-o", "a.png"}, 0, {"a.png"}},
      {{"--palette", "hyperspace", "--size", "37x23", "-o", "a.gif", "--frames", "2"},
       0,
       {"a.gif"}},
      {{"--background", "transparent", "--count", "2", "-o", "w%d.png"}, 0, {"w0.png", "w1.png"}},
      {{"--palette", "navy,cyan,cyan,white", "--count", "2", "-o", "w%d.bmp"},
       0,
       {"w0.bmp", "w1.bmp"}},
      {{"--background", "transparent", "-o", "-", "--format", "png"}, 0, {}},
      {{"--background", "transparent", "-o", "-", "--format", "gif", "--frames", "1"}, 0, {}},
      // bad usage
      {{"--palette", "sunset", "-o", "a.png"}, 2, {}},
      {{"--palette", "red", "-o", "a.png"}, 2, {}},
      {{"--palette", "red,lime,blue", "-o", "a.png"}, 2, {}},
      {{"--palette", "red,lime,blue,#12345", "-o", "a.png"}, 2, {}},
      {{"--palette", "-o", "a.png"}, 2, {}},
      {{"--background", "clear", "-o", "a.png"}, 2, {}},
      {{"--background", "transparent", "-o", "a.bmp"}, 2, {}},
      {{"--background", "transparent", "-o", "-"}, 2, {}},
      {{"--background", "transparent", "--count", "2", "-o", "w%d.bmp"}, 2, {}},
      {{"--background"}, 2, {}},
      // refused values
      {{"--palette", "fire", "--background", "transparent", "-o", "a.png"}, 1, {}},
      {{"--palette", "fire", "--count", "2", "-o", "w%d.gif"}, 1, {}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      const bool name = !args.empty() && args.back() == "-o";
      args.push_back(name && arg != "-" ? Path(arg) : arg);
    }
    if (c.status == 1) args.insert(args.end(), refused.begin(), refused.end());
    EXPECT_EQ(Run(args), c.status) << err_.str();
    EXPECT_EQ(folder_.Entries(), c.written);
    EXPECT_EQ(stdout_.empty(), !(c.status == 0 && c.written.empty()));
    fs::remove_all(folder_.Dir());
    fs::create_directories(folder_.Dir());
  }
}

// A batch's picture i is the picture of --seed S+i in the same colours.
TEST_F(RenderColoursTest, BatchPicturesKeepTheirColours) {
  const std::vector<std::string> colours = {"--palette", "fire", "--background", "transparent"};
  std::vector<std::string> batch = {"--count", "2", "--seed", "30", "-o", Path("w%d.png")};
  batch.insert(batch.end(), colours.begin(), colours.end());
  ASSERT_EQ(Run(batch), 0) << err_.str();
  const std::string first = Read("w0.png"), second = Read("w1.png");
  EXPECT_TRUE(File("one.png", "30", colours) == first);
  EXPECT_TRUE(File("one.png", "31", colours) == second);
}
