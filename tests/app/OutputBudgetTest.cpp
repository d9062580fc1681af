// The renderer's bound on one picture's time and on its files' space,
// decided before anything is drawn: against the default values at the same
// size, format and frames, and against the free space where each file goes.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/render/OutputBudget.h"
#include "app/render/PhotoReader.h"
#include "app/render/PictureRecord.h"
#include "app/render/PngEncoder.h"
#include "app/render/RenderCommand.h"
#include "app/render/RenderOptions.h"
#include "drawing/DWarp.h"
#include "drawing/DrawingKinds.h"
#include "drawing/WarpLimits.h"
#include "platform/BmpFile.h"
#include "platform/FileWriter.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string kTooSlow = "この設定では描画に時間がかかりすぎます";

// What the renderer's check says to the command line, over a photo of that
// size if given: "" when it accepts, else the message it raises.
std::string Decision(const std::vector<std::string>& args, const TPhotoSize* photo = nullptr) {
  RenderOptions options;
  std::vector<std::string> names;
  EXPECT_EQ(ParseRenderOptions(args, options, names), "");
  Draw_Warp_Object warp(0);
  TStringGrid grid(2, 5);
  options.SetUpGrid(warp, grid);
  try {
    CheckOutputBudget(grid, options, names, photo);
    return "";
  } catch (const Exception& e) {
    return e.Message();
  }
}

// What a file's record of the options takes at most, for the value texts
// given (or the defaults) and the warp's palette.
long double RecordBytes(const std::vector<std::string>& texts = {"2", "2", "3", "3", "1.1"}) {
  return RecordBytesAtMost(texts, kWarpPaletteSize);
}

TDrawingWork Work(const WarpParameters& p, int width, int height) {
  const WarpWork work = EstimateWarpWork(p, width, height);
  return {work.cost, work.spans, 0};
}

class OutputBudgetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) ::umount2(folder_.Dir().c_str(), MNT_DETACH);
  }
  // A tmpfs of the given size over the folder; false where mounting is not
  // allowed.
  bool MountTmpfs(const std::string& size) {
    mounted_ = ::geteuid() == 0 &&
               ::mount("tmpfs", folder_.Dir().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    return mounted_;
  }
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  int Run(const std::vector<std::string>& args) {
    err_.str("");
    return RunRender(args, out_, err_, false);
  }

  TempFolder folder_{"soramika-budget"};
  bool mounted_ = false;
  std::ostringstream out_, err_;
};

}  // namespace

// Thin spokes at speed 167 drew in 2 s at 16384 x 16384 by the old estimate
// and took 17 s more for the PNG of their busy rows, where the default values
// take 6.5 s in all; now the drawing's own bound refuses them there. Each
// pair of steps (a = c, b = d = 0, speed 167) is the last accepted and the
// first refused, bisected with bench/slow_at_size.py's families: the time of
// the drawing and the encoder against twice the defaults' at that size and
// format (at 4096 x 4096 about 1 s for the defaults' PNG, 1.4 s BMP, 3.5 s a
// GIF of 32 frames, 3 s a still WebP by the coder's weights measured on a
// quiet machine), or against 2 s
// at least.
TEST_F(OutputBudgetTest, ATimeBeyondTwiceTheDefaultsIsRefused) {
  struct Case {
    const char* size;
    const char* name;
    const char* lastAccepted;
    const char* firstRefused;
  };
  const Case cases[] = {
      {"4096x4096", "x.png", "0.2851485148516235", "0.28514851485020243"},
      {"4096x4096", "x.bmp", "0.04631416441560804", "0.046314164414186954"},
      {"4096x4096", "x.gif", "0.38155802861795096", "0.3815580286165299"},
      {"4096x4096", "x.webp", "0.070374352458215231", "0.070374352458215217"},
      {"2048x1024", "x.png", "0.0061874806652537", "0.006187480663832614"},
      {"16384x16384", "x.png", "0.5572755417965418", "0.5572755417951207"},
  };
  const auto decide = [&](const char* size, const char* name, const std::string& step,
                          const char* speed) {
    return Decision({"--size", size, "-o", Path(name), "--", step, "0", step, "0", speed});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.name);
    EXPECT_EQ(decide(c.size, c.name, c.lastAccepted, "167"), "");
    const std::string refusal = decide(c.size, c.name, c.firstRefused, "167");
    EXPECT_EQ(refusal.rfind(kTooSlow, 0), 0u) << refusal;
    // The defaults pass at every size and format.
    EXPECT_EQ(Decision({"--size", c.size, "-o", Path(c.name)}), "");
  }
  const std::string spokes = "0.05573186779245799";
  EXPECT_EQ(decide("640x400", "x.png", spokes, "167"), "");
  EXPECT_EQ(decide("16384x16384", "x.png", spokes, "167").rfind(kTooSlow, 0), 0u);
  for (const char* name : {"x.png", "x.bmp", "x.gif"})
    EXPECT_EQ(Decision({"--size", "16384x16384", "-o", Path(name)}), "") << name;
}

const std::string kTooLong = "this picture would take about ";

// Frames count against the default command at the size and format (the
// default values, a GIF's seamless loop of 32 frames, a WebP's still
// picture), never against themselves: the last frames accepted and the
// first refused, the message naming the estimate, the bound and what to
// change; the loops of 1,000 frames refused at every size.
TEST_F(OutputBudgetTest, FramesCountAgainstTheDefaultPicture) {
  struct Case {
    const char* size;
    const char* name;
    int lastAccepted;
    const char* bound;
  };
  const Case cases[] = {
      {"640x400", "f.webp", 47, "2 s"},     {"3840x2160", "x.webp", 2, "2.55 s"},
      {"4096x4096", "x.webp", 2, "6.12 s"}, {"640x400", "f.gif", 348, "2 s"},
      {"3840x2160", "x.gif", 72, "4 s"},    {"16384x16384", "big.gif", 84, "42.9 s"},
  };
  const auto decide = [&](const Case& c, int frames) {
    return Decision({"--size", c.size, "-o", Path(c.name), "--frames", std::to_string(frames)});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.name);
    EXPECT_EQ(decide(c, c.lastAccepted), "");
    for (const int frames : {c.lastAccepted + 1, 1000}) {
      const std::string refusal = decide(c, frames);
      EXPECT_EQ(refusal.rfind(kTooLong, 0), 0u) << refusal;
      EXPECT_NE(refusal.find(std::string(" s by its estimate, beyond the ") + c.bound +
                             " it may take: give fewer --frames, a smaller --size or a larger "
                             "--time-limit"),
                std::string::npos)
          << refusal;
    }
  }
}

// --time-limit is the bound itself, above or below the default one: 1,000
// frames of WebP at 640 x 400 (about 42 s) pass with 42 s
// and are refused with 41; a default BMP of 4096 x 4096 with 2 and 1. The
// drawing's own bound stays whatever is given.
TEST_F(OutputBudgetTest, TheTimeLimitIsTheBound) {
  struct Case {
    std::vector<std::string> args;
    int lastRefused;
  };
  const Case cases[] = {
      {{"--size", "640x400", "-o", Path("f.webp"), "--frames", "1000"}, 41},
      {{"--size", "4096x4096", "-o", Path("x.bmp")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[3]);
    std::vector<std::string> refused = c.args, accepted = c.args;
    refused.insert(refused.end(), {"--time-limit", std::to_string(c.lastRefused)});
    accepted.insert(accepted.end(), {"--time-limit", std::to_string(c.lastRefused + 1)});
    const std::string refusal = Decision(refused);
    EXPECT_EQ(refusal.rfind(kTooLong, 0), 0u) << refusal;
    EXPECT_NE(refusal.find("beyond the " + std::to_string(c.lastRefused) + " s it may take"),
              std::string::npos)
        << refusal;
    EXPECT_EQ(Decision(accepted), "");
  }
  // A default PNG takes far less than a second.
  EXPECT_EQ(Decision({"-o", Path("x.png"), "--time-limit", "1"}), "");
  const std::string slow = "0.0015";
  EXPECT_EQ(
      Decision({"-o", Path("x.png"), "--time-limit", "86400", "--", slow, "0", slow, "0", "167"})
          .rfind(kTooSlow, 0),
      0u);
  // Refused by the renderer itself: one line, status 1, nothing written.
  EXPECT_EQ(Run({"-o", Path("f.webp"), "--frames", "1000"}), 1);
  const std::string err = err_.str();
  EXPECT_EQ(err.rfind("soramika-render: " + kTooLong, 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(folder_.Entries().empty());
}

// A photo's decoding counts, by its pixels, a PNG's inflated rows and a
// JPEG's scans, against the default picture without a photo: at 640 x 400
// a progressive JPEG of 2048 x 2048 (2 MB) passes with 174 scans and is
// refused with 175, a PNG there with 38,509,614 bytes of rows and not one
// more; --time-limit lets them through.
TEST_F(OutputBudgetTest, APhotosDecodingCounts) {
  const std::vector<std::string> over = {"--over",  Path("p"), "--size",
                                         "640x400", "-o",      Path("x.bmp")};
  const auto decide = [&](const TPhotoSize& photo, bool longer) {
    std::vector<std::string> args = over;
    if (longer) args.insert(args.end(), {"--time-limit", "86400"});
    return Decision(args, &photo);
  };
  struct Case {
    TPhotoSize last, first;
  };
  const Case cases[] = {
      {{2048, 2048, 2000000, 0, 174}, {2048, 2048, 2000000, 0, 175}},
      {{2048, 2048, 1000000, 38509614, 0}, {2048, 2048, 1000000, 38509615, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last.scans);
    EXPECT_EQ(decide(c.last, false), "");
    const std::string refusal = decide(c.first, false);
    EXPECT_EQ(refusal.rfind(kTooLong, 0), 0u) << refusal;
    EXPECT_NE(refusal.find("give a smaller photo, a smaller --size or a larger --time-limit"),
              std::string::npos)
        << refusal;
    EXPECT_EQ(decide(c.first, true), "");
  }
}

// The renderer asks before it opens a file or draws: a PNG whose drawing
// alone is within its bound but whose encoding is not gives status 1 and the
// message, and leaves the folder empty; the step just below it is written.
TEST_F(OutputBudgetTest, TheRendererRefusesBeforeDrawing) {
  const auto run = [&](const std::string& step) {
    return Run({"--size", "4096x4096", "-o", Path("x.png"), "--", step, "0", step, "0", "167"});
  };
  EXPECT_EQ(run("0.28514851485020243"), 1);
  EXPECT_EQ(err_.str().rfind("soramika-render: " + kTooSlow, 0), 0u) << err_.str();
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_EQ(run("0.2851485148516235"), 0) << err_.str();
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"x.png"});
}

// A BMP's size is exact: the header and rows of 3 bytes a pixel padded to
// four.
TEST(OutputBudget, BmpBytesAreExact) {
  for (const auto& [width, height] : {std::pair{640, 400}, {641, 3}, {1, 1}, {16383, 2}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const TBitmap bitmap(width, height);
    const OutputCost cost =
        EstimateOutputCost(Work(WarpParameters{}, width, height), TPictureFormat::Bmp, width,
                           height, 1, kWarpPaletteSize);
    EXPECT_EQ(cost.bytes, static_cast<long double>(EncodeBmp(bitmap).size()));
  }
}

// PNG and GIF sizes bound the files the renderer writes, without being far
// above them: the colour runs are bounded from the rows the polygons span,
// about five times the defaults' real runs and twice the spokes'. A GIF's
// frames each carry the compressed pixels again.
TEST_F(OutputBudgetTest, PngGifAndWebpBytesBoundTheFiles) {
  struct Case {
    const char* size;
    const char* name;
    int frames;
    std::vector<std::string> texts;
    double slack;  // the most the estimate may exceed the file by
  };
  const std::vector<std::string> defaults = {"2", "2", "3", "3", "1.1"};
  const std::vector<std::string> spokes = {"0.05573186779245799", "0", "0.05573186779245799", "0",
                                           "167"};
  const Case cases[] = {
      {"640x400", "a.png", 0, defaults, 5},
      {"1280x800", "a.png", 0, defaults, 5},
      {"640x400", "a.png", 0, spokes, 3},
      {"640x400", "a.gif", 1, defaults, 5},
      {"640x400", "a.gif", 8, defaults, 5},
      {"1280x800", "a.gif", 2, spokes, 3},
      {"640x400", "a.webp", 0, defaults, 5},
      {"1920x1200", "a.webp", 0, defaults, 5},
      // Thin spokes' runs are alike along the rows; their WebP is smaller
      // for its runs than the defaults'.
      {"640x400", "a.webp", 4, defaults, 5},
      {"1280x800", "a.webp", 2, spokes, 4},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--seed", "1", "--size", c.size, "-o", Path(c.name)};
    if (c.frames > 0) args.insert(args.end(), {"--frames", std::to_string(c.frames)});
    args.push_back("--");
    args.insert(args.end(), c.texts.begin(), c.texts.end());
    SCOPED_TRACE(std::string(c.size) + " " + c.name + " " + c.texts[4]);
    ASSERT_EQ(Run(args), 0) << err_.str();
    const double bytes = static_cast<double>(fs::file_size(Path(c.name)));
    int width = 0, height = 0;
    std::sscanf(c.size, "%dx%d", &width, &height);
    WarpParameters p;
    p.a = std::stold(c.texts[0]);
    p.b = std::stoi(c.texts[1]);
    p.c = std::stold(c.texts[2]);
    p.d = std::stoi(c.texts[3]);
    p.s = std::stold(c.texts[4]);
    const TPictureFormat format = PictureFormatOf(c.name);
    const OutputCost cost = EstimateOutputCost(Work(p, width, height), format, width, height,
                                               std::max(c.frames, 1), kWarpPaletteSize);
    EXPECT_GE(cost.bytes, bytes);
    EXPECT_LE(cost.bytes, c.slack * bytes);
    fs::remove(Path(c.name));
  }
}

// Other colours cost a BMP the pass that turns its pixels into them, and a
// transparent PNG its tRNS chunk; the bound holds the small files whose
// every byte it counts.
TEST_F(OutputBudgetTest, ChosenColoursAreCounted) {
  const TDrawingWork work = Work(WarpParameters{}, 640, 400);
  const OutputCost bmp = EstimateOutputCost(work, TPictureFormat::Bmp, 640, 400, 1, 33);
  const OutputCost recoloured =
      EstimateOutputCost(work, TPictureFormat::Bmp, 640, 400, 1, 33, true);
  EXPECT_EQ(recoloured.bytes, bmp.bytes);
  EXPECT_GT(recoloured.encodeSeconds, bmp.encodeSeconds + 640 * 400 * 2e-9L);
  // The renderer counts it: the last BMP accepted in the warp's own colours
  // is refused in others, which the defaults pass at any size.
  const std::string step = "0.04631416441560804";
  const std::vector<std::string> last = {"--size", "4096x4096", "-o", Path("x.bmp"), "--",
                                         step,     "0",         step, "0",           "167"};
  EXPECT_EQ(Decision(last), "");
  std::vector<std::string> chosen = {"--palette", "fire"};
  chosen.insert(chosen.end(), last.begin(), last.end());
  EXPECT_EQ(Decision(chosen).rfind(kTooSlow, 0), 0u);
  EXPECT_EQ(Decision({"--palette", "fire", "--size", "16384x16384", "-o", Path("x.bmp")}), "");
  for (const char* size : {"1x1", "3x2", "640x400"}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(
        Run({"--seed", "1", "--size", size, "--background", "transparent", "-o", Path("a.png")}), 0)
        << err_.str();
    int width = 0, height = 0;
    std::sscanf(size, "%dx%d", &width, &height);
    const long double bytes = static_cast<long double>(fs::file_size(Path("a.png")));
    const TDrawingWork w = Work(WarpParameters{}, width, height);
    EXPECT_GE(EstimateOutputCost(w, TPictureFormat::Png, width, height, 1, 33, false, true).bytes +
                  RecordBytes(),
              bytes);
    fs::remove(Path("a.png"));
  }
}

// libwebp codes a whole frame of 32-bit pixels at a time: a WebP beyond
// kMaxWebpPixels, or beyond 16383 a side, which no WebP holds, is refused
// before anything is drawn, with status 1 and nothing written. The last
// accepted and the first refused on each bound; the defaults' time fits at
// the largest.
TEST_F(OutputBudgetTest, AWebpBeyondItsPixelsOrSidesIsRefused) {
  const std::string refused = "a WebP picture has at most 16777216 pixels and 16383 a side";
  for (const char* size : {"4096x4096", "16383x1024", "1x16383", "16383x16383"}) {
    SCOPED_TRACE(size);
    const std::string decision = Decision({"--size", size, "-o", Path("x.webp")});
    if (std::string(size) == "16383x16383") {
      EXPECT_EQ(decision.rfind(refused, 0), 0u) << decision;
    } else {
      EXPECT_EQ(decision, "");
    }
  }
  for (const char* size : {"4097x4096", "4096x4097", "16384x1", "1x16384", "16383x1025"}) {
    SCOPED_TRACE(size);
    const std::string decision = Decision({"--size", size, "-o", Path("x.webp")});
    EXPECT_EQ(decision.rfind(refused, 0), 0u) << decision;
    EXPECT_EQ(Decision({"--size", size, "-o", Path("x.gif")}), "");
  }
  EXPECT_EQ(Decision({"--size", "4096x4096", "-o", Path("x.webp"), "--frames", "2"}), "");
  EXPECT_EQ(Run({"--size", "16384x1", "-o", Path("x.webp"), "--frames", "2"}), 1);
  EXPECT_EQ(err_.str(), "soramika-render: " + refused + ", not 16384x1.\n");
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_EQ(Run({"--size", "16383x1", "-o", Path("x.webp"), "--frames", "2"}), 0) << err_.str();
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"x.webp"});
}

// A loop of 1,000 frames of 16384 x 16384 would be about 100 GB: refused
// before drawing where it cannot fit, with the save's own message. A batch
// puts each picture in place before the next, so each must fit by itself.
TEST_F(OutputBudgetTest, AnOutputBeyondTheFreeSpaceIsRefused) {
  if (!MountTmpfs("12m")) GTEST_SKIP() << "needs root to mount a tmpfs";
  EXPECT_EQ(Run({"--size", "16384x16384", "--frames", "1000", "-o", Path("big.gif"), "--time-limit",
                 "86400"}),
            1);
  EXPECT_EQ(err_.str(), "soramika-render: ファイル " + Path("big.gif") + " を作成できません (" +
                            std::strerror(ENOSPC) + ").\n");
  EXPECT_TRUE(folder_.Entries().empty());

  // 32 frames of 640 x 400 are about 2.2 MB, estimated at 8.4 MB.
  EXPECT_EQ(Run({"--seed", "1", "-o", Path("one.gif")}), 0) << err_.str();
  fs::remove(Path("one.gif"));
  EXPECT_EQ(Run({"--seed", "1", "--count", "2", "-o", Path("two-%d.gif")}), 0) << err_.str();
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"two-0.gif", "two-1.gif"}));
  fs::remove(Path("two-0.gif"));
  fs::remove(Path("two-1.gif"));

  // A WebP's frames count as the GIF's do: 100 of 1920 x 1200, estimated at
  // 28 MB, are refused; 2 are written.
  EXPECT_EQ(Run({"--size", "1920x1200", "--frames", "100", "-o", Path("big.webp"), "--time-limit",
                 "86400"}),
            1);
  EXPECT_EQ(err_.str(), "soramika-render: ファイル " + Path("big.webp") + " を作成できません (" +
                            std::strerror(ENOSPC) + ").\n");
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_EQ(Run({"--size", "1920x1200", "--frames", "2", "-o", Path("two.webp")}), 0) << err_.str();
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"two.webp"});
}

// "--trace -" goes to standard output, not to a file "-" in the working
// folder, here one whose file system is full.
TEST_F(OutputBudgetTest, ATraceToStandardOutputTakesNoSpace) {
  if (!MountTmpfs("1m")) GTEST_SKIP() << "needs root to mount a tmpfs";
  {
    std::FILE* fill = std::fopen(Path("fill").c_str(), "wb");
    ASSERT_NE(fill, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), fill) == block.size()) {
    }
    std::fclose(fill);
  }
  const fs::path was = fs::current_path();
  fs::current_path(folder_.Dir());
  const std::string elsewhere = (folder_.Dir().parent_path() / "unused.bmp").string();
  const std::string trace = Decision({"--seed", "1", "-o", elsewhere, "--trace", "-"});
  const std::string file = Decision({"--seed", "1", "-o", elsewhere, "--trace", "t.txt"});
  fs::current_path(was);
  EXPECT_EQ(trace, "");
  EXPECT_EQ(file, "ファイル t.txt を作成できません");
}

// Devices, FIFOs and standard output are written to as they come: their space
// is not counted.
TEST(OutputBudget, StreamsAreNotCounted) {
  for (const char* name : {"/dev/null", "-"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Decision({"--size", "16384x16384", "--frames", "1000", "--format", "gif", "-o", name,
                        "--time-limit", "86400"}),
              "");
  }
}

// A batch makes as many pictures at once as the threads, the memory (half
// of what is available; the address space with a thread's stack and heap
// each), the descriptors (three each, eight spare) and the disk (each file
// whole) allow, each limit on both sides of its edge; at least one.
TEST(OutputBudget, PicturesAtOnceKeepToEveryLimit) {
  OutputCost cost;
  cost.memory = 100e6L;
  cost.bytes = 50e3L;
  const long double thread = 72 << 20;
  constexpr long double kNone = std::numeric_limits<long double>::infinity();
  const TBatchRoom unbounded{kNone, kNone, kNone, kNone};
  struct Case {
    const char* what;
    int threads;
    TBatchRoom room;
    int pictures;
  };
  const auto with = [&](long double TBatchRoom::*field, long double value) {
    TBatchRoom room = unbounded;
    room.*field = value;
    return room;
  };
  const Case cases[] = {
      {"threads alone", 8, unbounded, 8},
      {"one thread", 1, unbounded, 1},
      {"no thread", 0, unbounded, 1},
      {"memory for 3", 8, with(&TBatchRoom::memory, 2 * 3 * cost.memory), 3},
      {"memory just short of 3", 8, with(&TBatchRoom::memory, 2 * 3 * cost.memory - 1), 2},
      {"memory short of 2", 8, with(&TBatchRoom::memory, 2 * 2 * cost.memory - 1), 1},
      {"address space for 4", 8, with(&TBatchRoom::addressSpace, 4 * (cost.memory + thread)), 4},
      {"address space short of 4", 8,
       with(&TBatchRoom::addressSpace, 4 * (cost.memory + thread) - 1), 3},
      {"descriptors for 5", 8, with(&TBatchRoom::descriptors, 8 + 3 * 5), 5},
      {"descriptors short of 5", 8, with(&TBatchRoom::descriptors, 8 + 3 * 5 - 1), 4},
      {"ulimit -n 20, 4 open", 8, with(&TBatchRoom::descriptors, 16), 2},
      {"descriptors short of 2", 8, with(&TBatchRoom::descriptors, 8 + 3 * 2 - 1), 1},
      {"no descriptors", 8, with(&TBatchRoom::descriptors, 0), 1},
      {"disk for 6", 8, with(&TBatchRoom::disk, 6 * cost.bytes), 6},
      {"disk short of 6", 8, with(&TBatchRoom::disk, 6 * cost.bytes - 1), 5},
      {"a full disk", 8, with(&TBatchRoom::disk, 0), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PicturesAtOnce(c.threads, cost, c.room), c.pictures) << c.what;
}

// What a picture holds while it is made: its pixels, and libwebp's frame
// and coder beside them.
TEST(OutputBudget, APicturesMemoryCountsItsPixelsAndItsEncoder) {
  const TDrawingWork work = Work(WarpParameters{}, 4096, 4096);
  const long double pixels = 4096.0L * 4096;
  for (const TPictureFormat format :
       {TPictureFormat::Bmp, TPictureFormat::Png, TPictureFormat::Gif, TPictureFormat::Svg}) {
    const long double memory = EstimateOutputCost(work, format, 4096, 4096, 32, 33).memory;
    EXPECT_GE(memory, 4 * pixels);
    EXPECT_LE(memory, 4.1L * pixels + (8 << 20));
  }
  // 23 to 29 bytes a pixel, measured.
  EXPECT_GE(EstimateOutputCost(work, TPictureFormat::Webp, 4096, 4096, 1, 33).memory, 29 * pixels);
}

// Over a photo the file is true colour: the bound on its bytes holds a
// photo of noise, which nothing compresses, in every format it goes with;
// a picture of 2^26 pixels is the largest over a photo.
TEST_F(OutputBudgetTest, APhotosBytesAreCountedAtTheirWorst) {
  std::uint64_t state = 12345;
  TBitmap noise(97, 61);
  for (int y = 0; y < noise.Height(); ++y)
    for (int x = 0; x < noise.Width(); ++x) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      noise.ScanLine(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(state >> 40);
    }
  std::string photo;
  EncodePngRgb(noise, [&](std::span<const std::uint8_t> bytes) {
    photo.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  });
  TempFolder::Write(Path("noise.png"), photo);
  for (const char* size : {"1x1", "3x2", "97x61", "200x90"})
    for (const char* name : {"a.png", "a.bmp", "a.webp", "a.svg", "b.webp"}) {
      SCOPED_TRACE(std::string(size) + " " + name);
      const int frames = std::string(name) == "b.webp" ? 2 : 1;
      std::vector<std::string> args = {"--seed",          "3",  "--size",  size, "--over",
                                       Path("noise.png"), "-o", Path(name)};
      if (frames > 1) args.insert(args.end(), {"--frames", "2"});
      ASSERT_EQ(Run(args), 0) << err_.str();
      int width = 0, height = 0;
      std::sscanf(size, "%dx%d", &width, &height);
      const long double bytes = static_cast<long double>(fs::file_size(Path(name)));
      const OutputCost cost = EstimateOutputCost(DrawingKinds().front()->DefaultWork(width, height),
                                                 PictureFormatOf(name), width, height, frames,
                                                 kWarpPaletteSize, false, false, true);
      EXPECT_GE(cost.bytes + RecordBytes(), bytes);
      // Not far beyond: the rings, which compress, cover part of the photo.
      EXPECT_LE(cost.bytes, 8 * bytes + 1000);
      fs::remove(Path(name));
    }
  const std::vector<std::string> over = {"--over",      Path("noise.png"), "-o",
                                         Path("x.png"), "--time-limit",    "86400"};
  std::vector<std::string> last = over, first = over;
  last.insert(last.end(), {"--size", "8192x8192"});
  first.insert(first.end(), {"--size", "8192x8193"});
  EXPECT_EQ(Decision(last), "");
  EXPECT_EQ(Decision(first).rfind("a picture over a photo has at most 67108864 pixels", 0), 0u)
      << Decision(first);
}
