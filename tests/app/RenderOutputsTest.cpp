#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/render/RenderCommand.h"
#include "drawing/DWarp.h"
#include "platform/FileWriter.h"
#include "tests/app/PictureDecoders.h"
#include "tests/app/RenderInMemory.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class RenderOutputsTest : public ::testing::Test {
 protected:
  // Standard output is a file of no name, read back into out_.
  int Run(std::vector<std::string> args, bool showProgress = false) {
    out_.str("");
    err_.str("");
    std::string bytes;
    const int status = RunRenderInMemory(args, out_, err_, showProgress, bytes);
    out_ << bytes;
    return status;
  }
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  std::string Read(const std::string& name) const { return TempFolder::Read(Path(name)); }

  // The BMP of a seed, as the desktop program would save it.
  RgbPicture Still(const std::string& seed, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--seed", seed, "-o", Path("still.bmp")};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(Run(args), 0) << err_.str();
    return DecodeBmp(Read("still.bmp"));
  }

  // The built program, for the cases that need a real standard output; the
  // tests run as another user may not reach it.
  static bool ProgramReachable() { return ::access(SORAMIKA_RENDER, X_OK) == 0; }

  TempFolder folder_{"soramika-outputs"};
  std::ostringstream out_, err_;
};

// The still picture with every ring's colour index shift steps further along
// the table; black stays black.
RgbPicture Shifted(const RgbPicture& still, int shift) {
  std::map<std::array<std::uint8_t, 3>, int> index;
  const auto rgb = [](TColor c) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c & 0xFF),
                                       static_cast<std::uint8_t>((c >> 8) & 0xFF),
                                       static_cast<std::uint8_t>((c >> 16) & 0xFF)};
  };
  for (int i = 0; i < 32; ++i) index[rgb(WarpColors[i])] = i;
  RgbPicture shifted = still;
  for (std::size_t at = 0; at < still.rgb.size(); at += 3) {
    const std::array<std::uint8_t, 3> c = {still.rgb[at], still.rgb[at + 1], still.rgb[at + 2]};
    if (c == std::array<std::uint8_t, 3>{0, 0, 0}) continue;
    const auto found = index.find(c);
    if (found == index.end()) throw std::runtime_error("a colour outside the table");
    const auto to = rgb(WarpColors[(found->second + shift) % 32]);
    std::copy(to.begin(), to.end(), shifted.rgb.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return shifted;
}

}  // namespace

// Each line: the options, the exit status, and what kind of file each name
// then holds ("-" for standard output); a failure leaves the folder empty.
TEST_F(RenderOutputsTest, OptionCombinationsGiveTheirStatusAndKindOfOutput) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::map<std::string, std::string> outputs;
  };
  const std::vector<std::string> refused = {"2", "2", "3", "3", "1"};
  const std::vector<Case> cases = {
      {{"-o", "a.bmp"}, 0, {{"a.bmp", "BMP"}}},
      {{"-o", "a.png"}, 0, {{"a.png", "PNG"}}},
      {{"-o", "a.PNG"}, 0, {{"a.PNG", "PNG"}}},
      {{"-o", "a.gif"}, 0, {{"a.gif", "GIF"}}},
      {{"-o", "a.img"}, 0, {{"a.img", "BMP"}}},
      {{"-o", "a.bmp", "--format", "png"}, 0, {{"a.bmp", "PNG"}}},
      {{"--format", "bmp", "-o", "a.gif"}, 0, {{"a.gif", "BMP"}}},
      {{"-o", "a.gif", "--frames", "3", "--fps", "10"}, 0, {{"a.gif", "GIF"}}},
      {{"-o", "-"}, 0, {{"-", "BMP"}}},
      {{"-o", "-", "--format", "png"}, 0, {{"-", "PNG"}}},
      {{"-o", "-", "--format", "gif", "--frames", "2"}, 0, {{"-", "GIF"}}},
      {{"-o", "a.webp"}, 0, {{"a.webp", "WebP"}}},
      {{"-o", "a.WEBP", "--frames", "2", "--fps", "10"}, 0, {{"a.WEBP", "WebP"}}},
      {{"-o", "a.png", "--format", "webp"}, 0, {{"a.png", "WebP"}}},
      {{"-o", "-", "--format", "webp", "--frames", "2"}, 0, {{"-", "WebP"}}},
      {{"--count", "2", "-o", "w%d.webp", "--frames", "2"},
       0,
       {{"w0.webp", "WebP"}, {"w1.webp", "WebP"}}},
      {{"--count", "2", "-o", "w%d.png"}, 0, {{"w0.png", "PNG"}, {"w1.png", "PNG"}}},
      {{"--count", "3", "-o", "w-%03u.gif", "--frames", "2"},
       0,
       {{"w-000.gif", "GIF"}, {"w-001.gif", "GIF"}, {"w-002.gif", "GIF"}}},
      {{"--count", "1", "-o", "100%%-%-3i.bmp"}, 0, {{"100%-0  .bmp", "BMP"}}},
      {{"-o", "a%d.png"}, 0, {{"a%d.png", "PNG"}}},
      {{"--verbose", "-o", "a.png"}, 0, {{"a.png", "PNG"}}},
      {{"--size", "37x23", "-o", "a.png"}, 0, {{"a.png", "PNG"}}},
      {{"--size", "1x1", "-o", "a.gif", "--frames", "2"}, 0, {{"a.gif", "GIF"}}},
      {{"--size", "16384x3", "-o", "a.bmp"}, 0, {{"a.bmp", "BMP"}}},
      {{"--size", "64X40", "-o", "a.png"}, 0, {{"a.png", "PNG"}}},
      {{"--centre", "0,399", "-o", "a.png"}, 0, {{"a.png", "PNG"}}},
      {{"--centre", "10%,90%", "-o", "-", "--format", "gif", "--frames", "2"}, 0, {{"-", "GIF"}}},
      {{"--count", "2", "--centre", "1,1", "-o", "w%d.bmp"},
       0,
       {{"w0.bmp", "BMP"}, {"w1.bmp", "BMP"}}},
      {{"--size", "1x1", "--centre", "0,0", "-o", "a.bmp"}, 0, {{"a.bmp", "BMP"}}},
      {{"-o", "a.svg"}, 0, {{"a.svg", "SVG"}}},
      {{"-o", "a.SVG"}, 0, {{"a.SVG", "SVG"}}},
      {{"--format", "svg", "-o", "a.png"}, 0, {{"a.png", "SVG"}}},
      {{"-o", "-", "--format", "svg"}, 0, {{"-", "SVG"}}},
      {{"--format", "SVG", "-o", "a.svg"}, 0, {{"a.svg", "SVG"}}},
      {{"--count", "2", "-o", "w%d.svg"}, 0, {{"w0.svg", "SVG"}, {"w1.svg", "SVG"}}},
      {{"--size", "1x1", "-o", "a.svg"}, 0, {{"a.svg", "SVG"}}},
      {{"-o", "a.svg", "--trace", "t.txt"}, 0, {{"a.svg", "SVG"}, {"t.txt", ""}}},
      // bad usage
      {{"--format", "jpeg", "-o", "a.png"}, 2, {}},
      {{"--format"}, 2, {}},
      {{"--frames", "8", "-o", "a.png"}, 2, {}},
      {{"--frames", "8", "-o", "a.svg"}, 2, {}},
      {{"--format", "svgz", "-o", "a.svg"}, 2, {}},
      {{"--count", "2", "-o", "a.svg"}, 2, {}},
      {{"--fps", "10", "-o", "-"}, 2, {}},
      {{"--frames", "2", "-o", "a.webp", "--format", "png"}, 2, {}},
      {{"--format", "webp", "--frames", "1001", "-o", "a.webp"}, 2, {}},
      {{"--frames", "0", "-o", "a.gif"}, 2, {}},
      {{"--frames", "1001", "-o", "a.gif"}, 2, {}},
      {{"--fps", "51", "-o", "a.gif"}, 2, {}},
      {{"--fps", "2.5", "-o", "a.gif"}, 2, {}},
      {{"--count", "2", "-o", "a.png"}, 2, {}},
      {{"--count", "2", "-o", "-"}, 2, {}},
      {{"--count", "2", "-o", "w%d-%d.png"}, 2, {}},
      {{"--count", "2", "-o", "w%s.png"}, 2, {}},
      {{"--count", "2", "-o", "w%"}, 2, {}},
      {{"--count", "0", "-o", "w%d.png"}, 2, {}},
      {{"--count", "10001", "-o", "w%d.png"}, 2, {}},
      {{"--count", "2", "-o", "w%d.png", "--trace", "t.txt"}, 2, {}},
      {{"--size", "16385x1", "-o", "a.png"}, 2, {}},
      {{"--size", "16384x16385", "-o", "a.png"}, 2, {}},
      {{"--size", "16384x16384", "-o", "a.png", "--format", "jpeg"}, 2, {}},
      {{"--size", "16385x16384", "-o", "a.png"}, 2, {}},
      {{"--size", "0x400", "-o", "a.png"}, 2, {}},
      {{"--size", "640x0", "-o", "a.png"}, 2, {}},
      {{"--size", "-640x400", "-o", "a.png"}, 2, {}},
      {{"--size", "640x", "-o", "a.png"}, 2, {}},
      {{"--size", "x400", "-o", "a.png"}, 2, {}},
      {{"--size", "640x400x2", "-o", "a.png"}, 2, {}},
      {{"--size"}, 2, {}},
      {{"--centre", "640,0", "-o", "a.png"}, 2, {}},
      {{"--size", "64x40", "--centre", "0,40", "-o", "-"}, 2, {}},
      {{"--count", "2", "--centre", "101%,0", "-o", "w%d.png"}, 2, {}},
      {{"--centre", "centre", "-o", "a.png"}, 2, {}},
      // refused values
      {{"-o", "a.png"}, 1, {}},
      {{"-o", "a.gif"}, 1, {}},
      {{"-o", "a.webp", "--frames", "2"}, 1, {}},
      {{"-o", "-"}, 1, {}},
      {{"--count", "3", "-o", "w%d.png"}, 1, {}},
      {{"--size", "3840x2160", "-o", "a.png"}, 1, {}},
      {{"--centre", "0,0", "-o", "a.png"}, 1, {}},
      {{"-o", "a.svg"}, 1, {}},
      {{"-o", "-", "--format", "svg"}, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      const bool name = !args.empty() && (args.back() == "-o" || args.back() == "--trace");
      args.push_back(name && arg != "-" ? Path(arg) : arg);
    }
    if (c.status == 1) args.insert(args.end(), refused.begin(), refused.end());
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);

    EXPECT_EQ(Run(args), c.status) << err_.str();
    std::map<std::string, std::string> outputs;
    for (const std::string& name : folder_.Entries()) outputs[name] = KindOf(Read(name));
    if (!out_.str().empty()) outputs["-"] = KindOf(out_.str());
    EXPECT_EQ(outputs, c.outputs);
    if (c.status != 0) {
      EXPECT_EQ(err_.str().rfind("soramika-render: ", 0), 0u) << err_.str();
    }
    if (c.status == 2) {
      EXPECT_NE(err_.str().find("Usage: soramika-render"), std::string::npos);
    }
    fs::remove_all(folder_.Dir());
    fs::create_directories(folder_.Dir());
  }
}

TEST_F(RenderOutputsTest, ThePngHasTheBmpsPixelsAndIsAtMostAFifthOfIt) {
  for (const auto& [seed, texts] : {std::pair<std::string, std::vector<std::string>>{"1", {}},
                                    {"2", {}},
                                    {"3", {"--", "0.5", "9", "0.2", "2", "1.02"}},
                                    {"4", {"--", "-2", "0", "7", "0", "-1.5"}}}) {
    SCOPED_TRACE(seed);
    const RgbPicture still = Still(seed, texts);
    std::vector<std::string> args = {"--seed", seed, "-o", Path("a.png")};
    args.insert(args.end(), texts.begin(), texts.end());
    ASSERT_EQ(Run(args), 0) << err_.str();
    EXPECT_TRUE(DecodePng(Read("a.png")) == still);
    if (texts.empty()) {
      EXPECT_LE(Read("a.png").size() * 5, Read("still.bmp").size());
    }
  }
}

// Frame k is the still picture of the same seed with every ring's colour
// index k steps further; frame 32 would be frame 0 again.
TEST_F(RenderOutputsTest, GifFrameKIsTheStillPictureWithItsColoursShiftedByK) {
  const RgbPicture still = Still("11");
  ASSERT_EQ(Run({"--seed", "11", "-o", Path("loop.gif")}), 0) << err_.str();
  const GifAnimation loop = DecodeGif(Read("loop.gif"));
  ASSERT_EQ(loop.frames.size(), 32u);
  EXPECT_TRUE(loop.loopsForever);
  EXPECT_EQ(loop.delays, std::vector<int>(32, 4));  // 25 frames a second
  for (int k = 0; k < 32; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(loop.frames[k] == Shifted(still, k));
  }
  EXPECT_FALSE(Shifted(still, 1) == still);
  EXPECT_TRUE(Shifted(still, 32) == still);

  // Frames beyond the table's length come round again; a single frame is a still.
  const RgbPicture other = Still("12", {"--", "0.5", "9", "0.2", "2", "1.02"});
  ASSERT_EQ(Run({"--seed", "12", "-o", Path("long.gif"), "--frames", "35", "--fps", "30", "--",
                 "0.5", "9", "0.2", "2", "1.02"}),
            0);
  const GifAnimation longer = DecodeGif(Read("long.gif"));
  ASSERT_EQ(longer.frames.size(), 35u);
  EXPECT_EQ(longer.delays, std::vector<int>(35, 3));
  for (const int k : {0, 1, 17, 31, 32, 34})
    EXPECT_TRUE(longer.frames[k] == Shifted(other, k)) << k;
  ASSERT_EQ(Run({"--seed", "12", "-o", Path("one.gif"), "--frames", "1", "--", "0.5", "9", "0.2",
                 "2", "1.02"}),
            0);
  const GifAnimation one = DecodeGif(Read("one.gif"));
  ASSERT_EQ(one.frames.size(), 1u);
  EXPECT_FALSE(one.loopsForever);
  EXPECT_TRUE(one.frames[0] == other);
}

// A still WebP has exactly the BMP's pixels, opaque; with --frames it is the
// GIF's loop: the same frames, each shown as long (in milliseconds, ten times
// the GIF's hundredths), looping forever, in at most 0.6 of the GIF's bytes
// for the default loop (about 0.51 measured; bench/webp_cost).
TEST_F(RenderOutputsTest, AWebpIsTheBmpsPixelsOrTheGifsFrames) {
  for (const auto& [seed, texts] : {std::pair<std::string, std::vector<std::string>>{"1", {}},
                                    {"4", {"--", "-2", "0", "7", "0", "-1.5"}}}) {
    SCOPED_TRACE(seed);
    const RgbPicture still = Still(seed, texts);
    std::vector<std::string> args = {"--seed", seed, "-o", Path("a.webp")};
    args.insert(args.end(), texts.begin(), texts.end());
    ASSERT_EQ(Run(args), 0) << err_.str();
    const WebpAnimation webp = DecodeWebp(Read("a.webp"));
    EXPECT_FALSE(webp.animated);
    ASSERT_EQ(webp.frames.size(), 1u);
    EXPECT_TRUE(webp.frames[0] == still);
    EXPECT_EQ(webp.alpha[0], std::vector<std::uint8_t>(640 * 400, 255));
  }
  struct Case {
    std::vector<std::string> options;
    int delayMs;
  };
  const Case cases[] = {
      {{"--seed", "11"}, 40},
      {{"--seed", "12", "--frames", "3", "--fps", "30", "--", "0.5", "9", "0.2", "2", "1.02"}, 30},
      {{"--seed", "13", "--frames", "2", "--fps", "8", "--size", "33x17"}, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1]);
    std::vector<std::string> gifArgs = {"-o", Path("loop.gif")};
    gifArgs.insert(gifArgs.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(gifArgs), 0) << err_.str();
    // The WebP's loop is as long as the GIF's when --frames says so (a
    // longer time allowed: 32 frames take more than 2 s by the estimate).
    std::vector<std::string> webpArgs = {
        "-o", Path("loop.webp"), "--time-limit",
        "20", "--frames",        std::to_string(DecodeGif(Read("loop.gif")).frames.size())};
    webpArgs.insert(webpArgs.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(webpArgs), 0) << err_.str();
    const GifAnimation gif = DecodeGif(Read("loop.gif"));
    const WebpAnimation webp = DecodeWebp(Read("loop.webp"));
    EXPECT_TRUE(webp.animated);
    EXPECT_TRUE(webp.lossless);
    EXPECT_EQ(webp.loopCount, 0);
    ASSERT_EQ(webp.frames.size(), gif.frames.size());
    for (std::size_t k = 0; k < gif.frames.size(); ++k) {
      EXPECT_TRUE(webp.frames[k] == gif.frames[k]) << k;
      EXPECT_EQ(webp.delays[k], 10 * gif.delays[k]) << k;
      EXPECT_EQ(webp.delays[k], c.delayMs) << k;
    }
    if (c.options.size() == 2) {
      ASSERT_EQ(webp.frames.size(), 32u);
      const double ratio = static_cast<double>(Read("loop.webp").size()) /
                           static_cast<double>(Read("loop.gif").size());
      EXPECT_LE(ratio, 0.55);
      std::printf("the default loop's WebP: %zu bytes, %.3f of the GIF's %zu\n",
                  Read("loop.webp").size(), ratio, Read("loop.gif").size());
    }
  }
}

// Each frame is shown for 100 / F hundredths of a second rounded to the
// nearest, halves up: F = 8 is 12.5, shown as 13.
TEST_F(RenderOutputsTest, TheGifFrameDelayIsTheRoundedHundredthsOfOneOverFps) {
  const std::vector<std::pair<int, int>> delays = {
      {1, 100}, {2, 50}, {3, 33}, {6, 17}, {7, 14}, {8, 13}, {9, 11},
      {11, 9},  {24, 4}, {25, 4}, {29, 3}, {40, 3}, {41, 2}, {50, 2},
  };
  for (const auto& [fps, delay] : delays) {
    SCOPED_TRACE(fps);
    ASSERT_EQ(Run({"--seed", "4", "--size", "16x10", "--frames", "2", "--fps", std::to_string(fps),
                   "-o", Path("a.gif")}),
              0)
        << err_.str();
    EXPECT_EQ(DecodeGif(Read("a.gif")).delays, (std::vector<int>{delay, delay}));
  }
}

TEST_F(RenderOutputsTest, BatchPictureIIsThePictureOfSeedSPlusI) {
  ASSERT_EQ(Run({"--count", "3", "--seed", "18446744073709551614", "-o", Path("w%02d.png")}), 0)
      << err_.str();
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"w00.png", "w01.png", "w02.png"}));
  const char* seeds[] = {"18446744073709551614", "18446744073709551615", "0"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Run({"--seed", seeds[i], "-o", Path("one.png")}), 0);
    EXPECT_TRUE(Read("one.png") == Read("w0" + std::to_string(i) + ".png")) << i;
  }
  EXPECT_FALSE(Read("w00.png") == Read("w01.png"));
}

// Without --seed each picture has a seed of its own, named with --verbose,
// which draws that picture again.
TEST_F(RenderOutputsTest, VerboseNamesTheSeedThatDrawsEachPictureAgain) {
  ASSERT_EQ(Run({"--count", "3", "--verbose", "-o", Path("w%d.bmp")}), 0) << err_.str();
  const std::string lines = err_.str();
  const std::regex line("soramika-render: (.*): --seed ([0-9]+)\n");
  std::vector<std::string> seeds;
  for (auto it = std::sregex_iterator(lines.begin(), lines.end(), line);
       it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[1].str(), Path("w" + std::to_string(seeds.size()) + ".bmp"));
    seeds.push_back((*it)[2].str());
  }
  ASSERT_EQ(seeds.size(), 3u) << lines;
  EXPECT_NE(seeds[0], seeds[1]);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    ASSERT_EQ(Run({"--seed", seeds[i], "-o", Path("again.bmp")}), 0);
    EXPECT_TRUE(Read("again.bmp") == Read("w" + std::to_string(i) + ".bmp")) << i;
  }

  ASSERT_EQ(Run({"--seed", "5", "-o", "-", "--verbose"}), 0);
  EXPECT_EQ(err_.str(), "soramika-render: standard output: --seed 5\n");
  ASSERT_EQ(Run({"--seed", "5", "-o", Path("quiet.bmp")}), 0);
  EXPECT_EQ(err_.str(), "");
}

// Standard output carries exactly the file's bytes, and the progress bar
// stays off there even on a terminal.
TEST_F(RenderOutputsTest, StandardOutputCarriesThePictureWithoutTheProgressBar) {
  ASSERT_EQ(Run({"--seed", "6", "-o", Path("file.png")}, true), 0);
  EXPECT_NE(err_.str().find('['), std::string::npos);  // the bar, on a terminal
  ASSERT_EQ(Run({"--seed", "6", "-o", "-", "--format", "png"}, true), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(out_.str() == Read("file.png"));

  // The program itself, its standard output a pipe.
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  const std::string command =
      std::string(SORAMIKA_RENDER) + " --seed 6 -o - --format png 2>" + Path("stderr.txt");
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string got;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) got.append(chunk, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_TRUE(got == Read("file.png")) << got.size();
  EXPECT_EQ(Read("stderr.txt"), "");
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"file.png", "stderr.txt"}));
}

// A reader that leaves before the picture is complete ends the program
// quietly by SIGPIPE, as other Unix tools end, in every format that outgrows
// the pipe's buffer; one that reads to the end sees status 0.
TEST_F(RenderOutputsTest, AReaderThatLeavesStandardOutputEndsItQuietly) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  const std::pair<const char*, const char*> cases[] = {
      {"--format bmp", "head -c 10"},
      {"--format svg", "head -c 10"},
      {"--format png --size 4000x4000", "head -c 10"},
      {"--format gif --frames 8", "head -c 10"},
      {"--format bmp", "true"},
      {"--format bmp", "cat"},
  };
  for (const auto& [options, reader] : cases) {
    SCOPED_TRACE(std::string(options) + " | " + reader);
    const std::string command = std::string(SORAMIKA_RENDER) + " --seed 6 -o - " + options + " 2>" +
                                Path("stderr.txt") + " | " + reader +
                                " >/dev/null; echo ${PIPESTATUS[0]}";
    std::FILE* pipe = ::popen(("bash -c '" + command + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char status[16] = {};
    const std::size_t n = std::fread(status, 1, sizeof status - 1, pipe);
    ::pclose(pipe);
    EXPECT_EQ(std::string(status, n), std::string(reader) == "cat" ? "0\n" : "141\n");
    EXPECT_EQ(Read("stderr.txt"), "");
  }
}

// A write that fails while the encoder is under way (the picture is larger
// than the writer's buffer) leaves the encoder's library through its own
// error path and ends as exit status 1 with the old file whole.
TEST_F(RenderOutputsTest, AWriteFailingInsideAnEncoderChangesNoFile) {
  for (const char* name : {"old.png", "old.gif"}) {
    SCOPED_TRACE(name);
    TempFolder::Write(Path(name), "old");
    int writes = 0;
    TScopedWriteFunction fail([&](int, const void*, std::size_t) -> ssize_t {
      ++writes;
      errno = EIO;
      return -1;
    });
    EXPECT_EQ(Run({"--seed", "3", "-o", Path(name), "--", "0.3", "0", "0.3", "0", "1.01"}), 1);
    EXPECT_EQ(err_.str(), "soramika-render: ストリームへの書き込みエラー (Input/output error).\n");
    EXPECT_EQ(writes, 1);  // the first failure ends the encoding
    EXPECT_EQ(Read(name), "old");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{name});
    fs::remove(Path(name));
  }
}

// The default size is no other picture than the one without --size, in every
// format; another size has its own width and height and the same colours.
TEST_F(RenderOutputsTest, SizeOfTheDefaultIsByteForByteTheDefaultPicture) {
  for (const char* name : {"a.bmp", "a.png", "a.gif"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run({"--seed", "21", "-o", Path(std::string("plain-") + name)}), 0);
    ASSERT_EQ(Run({"--seed", "21", "--size", "640x400", "-o", Path(std::string("sized-") + name)}),
              0);
    EXPECT_TRUE(Read(std::string("plain-") + name) == Read(std::string("sized-") + name));
  }
  ASSERT_EQ(Run({"--seed", "21", "--size", "1000x300", "-o", Path("wide.png")}), 0);
  ASSERT_EQ(Run({"--seed", "21", "--size", "1000x300", "-o", Path("wide.bmp")}), 0);
  const RgbPicture wide = DecodePng(Read("wide.png"));
  EXPECT_EQ(wide.width, 1000);
  EXPECT_EQ(wide.height, 300);
  EXPECT_TRUE(wide == DecodeBmp(Read("wide.bmp")));
  EXPECT_NO_THROW(Shifted(wide, 0));  // black and the table's colours alone
}

// The middle given as the centre is no other picture than the one without
// --centre, in every format and at odd sizes (W/2, H/2 rounded down); from
// a corner the wedges still cover the picture out to the opposite corner,
// and a batch draws from the centre as single pictures do.
TEST_F(RenderOutputsTest, TheMiddleAsCentreIsByteForByteTheDefaultPicture) {
  for (const char* name : {"a.bmp", "a.png", "a.gif"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run({"--seed", "21", "-o", Path(std::string("plain-") + name)}), 0);
    ASSERT_EQ(Run({"--seed", "21", "--centre", "50%,50%", "-o", Path(std::string("mid-") + name)}),
              0);
    EXPECT_TRUE(Read(std::string("plain-") + name) == Read(std::string("mid-") + name));
  }
  ASSERT_EQ(Run({"--seed", "3", "--size", "641x401", "-o", Path("odd.png")}), 0);
  for (const char* centre : {"320,200", "50%,50%"}) {
    ASSERT_EQ(Run({"--seed", "3", "--size", "641x401", "--centre", centre, "-o", Path("at.png")}),
              0);
    EXPECT_TRUE(Read("odd.png") == Read("at.png")) << centre;
  }
  ASSERT_EQ(Run({"--seed", "3", "--size", "641x401", "--centre", "321,201", "-o", Path("at.png")}),
            0);
  EXPECT_FALSE(Read("odd.png") == Read("at.png"));

  ASSERT_EQ(Run({"--seed", "3", "--centre", "639,0", "-o", Path("dense.png"), "4", "0", "0.001",
                 "0", "1.1"}),
            0)
      << err_.str();
  const RgbPicture dense = DecodePng(Read("dense.png"));
  int black = 0;
  for (std::size_t at = 0; at < dense.rgb.size(); at += 3)
    black += dense.rgb[at] == 0 && dense.rgb[at + 1] == 0 && dense.rgb[at + 2] == 0;
  EXPECT_EQ(black, 0);

  ASSERT_EQ(Run({"--count", "2", "--seed", "8", "--centre", "0,0", "-o", Path("w%d.png")}), 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Run({"--seed", std::to_string(8 + i), "--centre", "0,0", "-o", Path("one.png")}), 0);
    EXPECT_TRUE(Read("one.png") == Read("w" + std::to_string(i) + ".png")) << i;
  }
  ASSERT_EQ(Run({"--seed", "8", "-o", Path("middle.png")}), 0);
  EXPECT_FALSE(Read("middle.png") == Read("w0.png"));
}

// The bound on the work counts the centre: thin spokes that draw from the
// middle are refused from a corner, where their radii are twice as long,
// with status 1 and no file; the budget asks the estimate from the centre.
TEST_F(RenderOutputsTest, TheWorkBoundCountsTheCentre) {
  const std::vector<std::string> spokes = {"0.002", "0", "0.002", "0", "16000"};
  std::vector<std::string> args = {"--seed", "1", "-o", Path("a.png")};
  args.insert(args.end(), spokes.begin(), spokes.end());
  ASSERT_EQ(Run(args), 0) << err_.str();
  fs::remove(Path("a.png"));
  args.insert(args.begin(), {"--centre", "0,0"});
  EXPECT_EQ(Run(args), 1);
  EXPECT_EQ(err_.str().rfind("soramika-render: この設定では描画に時間がかかりすぎます", 0), 0u)
      << err_.str();
  EXPECT_TRUE(folder_.Entries().empty());
  // Before the batch starts: no picture named, none counted.
  args[5] = Path("w%d.png");
  args.insert(args.begin(), {"--count", "2"});
  EXPECT_EQ(Run(args), 1);
  EXPECT_EQ(err_.str().rfind("soramika-render: この設定では描画に時間がかかりすぎます", 0), 0u)
      << err_.str();
  EXPECT_EQ(err_.str().find("pictures written"), std::string::npos) << err_.str();
  EXPECT_TRUE(folder_.Entries().empty());
}
