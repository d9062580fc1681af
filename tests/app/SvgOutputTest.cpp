// The renderer's SVG: what the canvas paints, recorded as it paints it and
// written as elements, rasterized back by another program's reader.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/render/OutputBudget.h"
#include "app/render/RenderCommand.h"
#include "app/render/SvgWriter.h"
#include "drawing/DWarp.h"
#include "drawing/WarpGeometry.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/FileWriter.h"
#include "platform/StringGrid.h"
#include "tests/app/PictureDecoders.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The same operations on a canvas, recorded into an SVG or not.
void Paint(TCanvas& canvas) {
  canvas.Brush.Color = 0x0000FF;
  canvas.FillRect({-5, 2, 4, 20});  // cut to the bitmap
  canvas.Brush.Color = 0x00FF00;
  canvas.Pen.Color = 0x123456;
  canvas.Polygon(std::vector<TPoint>{{1, 1}, {5, 1}, {3, 4}});
  canvas.Pen.Color = canvas.Brush.Color = 0x800000;
  canvas.Polygon(std::vector<TPoint>{{6, 0}, {9, 2}, {8, 7}, {5, 5}});  // the common quad
  canvas.Polygon(std::vector<TPoint>{{-40, 3}, {40, 3}, {40, 4}, {-40, 4}});
  canvas.Polygon(std::vector<TPoint>{{2, 2}});  // paints nothing
  canvas.Polygon(std::vector<TPoint>{{0, 7}, {3, 7}});
  canvas.Brush.Color = 0x010203;
  canvas.FillRect({7, 6, 4, 1});    // inverted: x 5 .. 7, y 2 .. 6, as filled
  canvas.FillRect({20, 0, 30, 5});  // outside: nothing
  canvas.Polygon(std::vector<TPoint>{{0, 0}, {1, 0}, {1, 1}});
}

class SvgOutputTest : public ::testing::Test {
 protected:
  int Run(const std::vector<std::string>& args) {
    err_.str("");
    return RunRender(args, out_, err_, false);
  }
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  std::string Read(const std::string& name) const { return TempFolder::Read(Path(name)); }

  // svgName rasterized at 1:1 by rsvg-convert is pngName's picture but at
  // polygon edges (pixels whose neighbours are not all of their colour in one
  // of the two), where its renderer and the canvas may pick other pixels,
  // and these are at most mostDiffering of the pixels.
  void ExpectRasterizedIsThePng(const std::string& svgName, const std::string& pngName, int width,
                                int height, double mostDiffering) {
    ASSERT_EQ(std::system(("rsvg-convert -o " + Path("r.png") + " " + Path(svgName)).c_str()), 0);
    const RgbPicture png = DecodePng(Read(pngName));
    const RgbPicture drawn = DecodePng(Read("r.png"));
    ASSERT_EQ(drawn.width, width);
    ASSERT_EQ(drawn.height, height);
    const auto at = [&](const RgbPicture& p, int x, int y) {
      x = std::clamp(x, 0, width - 1);
      y = std::clamp(y, 0, height - 1);
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
      return std::array<std::uint8_t, 3>{p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
    };
    long differing = 0, inside = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (at(png, x, y) == at(drawn, x, y)) continue;
        ++differing;
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            edge = edge || at(png, x + dx, y + dy) != at(png, x, y) ||
                   at(drawn, x + dx, y + dy) != at(drawn, x, y);
        if (!edge) ++inside;
      }
    EXPECT_EQ(inside, 0);
    EXPECT_LE(differing, mostDiffering * width * height);
  }

  TempFolder folder_{"soramika-svg"};
  std::ostringstream out_, err_;
};

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

}  // namespace

// Each operation one element, in order: the boxes as filled (cut to the
// bitmap, an inverted side swapped and shifted, nothing for none), the
// polygons as given with a stroke only where the pen differs; and the bitmap
// painted exactly as without the recorder.
TEST(SvgWriter, RecordsEveryOperationInItsOrderAndLeavesThePixels) {
  TBitmap plain(10, 8), recorded(10, 8);
  TCanvas plainCanvas(plain), recordedCanvas(recorded);
  std::string svg;
  int chunks = 0;
  TSvgWriter writer(10, 8, [&](std::span<const std::uint8_t> bytes) {
    svg.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ++chunks;
  });
  recordedCanvas.Recorder = &writer;
  Paint(plainCanvas);
  Paint(recordedCanvas);
  writer.Finish();

  EXPECT_EQ(svg,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"8\" "
            "viewBox=\"0 0 10 8\" shape-rendering=\"crispEdges\">\n"
            "<rect y=\"2\" width=\"4\" height=\"6\" fill=\"#ff0000\"/>\n"
            "<g transform=\"translate(.5 .5)\" fill-rule=\"evenodd\" stroke-linejoin=\"round\" "
            "fill=\"currentColor\" stroke=\"currentColor\">\n"
            "<path color=\"#00ff00\" stroke=\"#563412\" d=\"M1 1L5 1 3 4z\"/>\n"
            "<path color=\"#000080\" d=\"M6 0L9 2 8 7 5 5z\"/>\n"
            "<path color=\"#000080\" d=\"M-40 3L40 3 40 4 -40 4z\"/>\n"
            "<path color=\"#000080\" d=\"M0 7L3 7z\"/>\n"
            "</g>\n"
            "<rect x=\"5\" y=\"2\" width=\"3\" height=\"5\" fill=\"#030201\"/>\n"
            "<g transform=\"translate(.5 .5)\" fill-rule=\"evenodd\" stroke-linejoin=\"round\" "
            "fill=\"currentColor\" stroke=\"currentColor\">\n"
            "<path color=\"#030201\" stroke=\"#000080\" d=\"M0 0L1 0 1 1z\"/>\n"
            "</g>\n"
            "</svg>\n");
  EXPECT_EQ(chunks, 1);  // nothing is written before the buffer fills or the end
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(recorded.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;

  // Taken off, the recorder hears no more.
  recordedCanvas.Recorder = nullptr;
  const std::size_t before = svg.size();
  Paint(recordedCanvas);
  EXPECT_EQ(svg.size(), before);
}

// The elements go out in chunks as they come, none held beyond the buffer.
TEST(SvgWriter, StreamsInChunksOfAtMost64KiB) {
  TBitmap bitmap(64, 64);
  TCanvas canvas(bitmap);
  std::vector<std::size_t> chunks;
  std::size_t total = 0;
  TSvgWriter writer(64, 64, [&](std::span<const std::uint8_t> bytes) {
    chunks.push_back(bytes.size());
    total += bytes.size();
  });
  canvas.Recorder = &writer;
  // Polygons, then boxes: each kind of element alone fills the buffer.
  for (int i = 0; i < 20000; ++i) {
    canvas.Brush.Color = canvas.Pen.Color = static_cast<TColor>(i);
    canvas.Polygon(std::vector<TPoint>{{i % 64, 0}, {63, i % 64}, {0, 63}, {5, 5}});
  }
  for (int i = 0; i < 20000; ++i) canvas.FillRect({i % 64, 1, 64, 60});
  const std::size_t beforeEnd = chunks.size();
  writer.Finish();
  EXPECT_GE(beforeEnd, 20u);
  for (const std::size_t size : chunks) EXPECT_LE(size, 64u * 1024 + 200);
  EXPECT_GT(total, 20000u * 80);
}

// The estimate's bytes for each kind of element hold the longest the writer
// makes: boxes of the largest size at the far corner, and polygons with a pen
// of their own whose coordinates take every digit and a sign.
TEST(SvgWriter, TheEstimateHoldsTheLongestElements) {
  TBitmap bitmap(16384, 2);
  TCanvas canvas(bitmap);
  std::size_t bytes = 0;
  TSvgWriter writer(16384, 2, [&](std::span<const std::uint8_t> b) { bytes += b.size(); });
  canvas.Recorder = &writer;
  constexpr int kEach = 1000;
  canvas.Brush.Color = 0x123456;
  canvas.Pen.Color = 0x654321;
  const std::int32_t far = -2147483647 - 1;
  for (int i = 0; i < kEach; ++i) {
    canvas.FillRect({16383, 1, 1, 0});  // x 2 .. 16383, y 1 .. 1
    canvas.Polygon(std::vector<TPoint>(4, TPoint{far, far}));
  }
  writer.Finish();
  TDrawingWork work;
  work.polygons = work.boxes = kEach;
  work.points = 4 * kEach;
  work.reach = 0x1p31L;
  const long double estimate =
      EstimateOutputCost(work, TPictureFormat::Svg, 16384, 2, 1, kWarpPaletteSize).bytes;
  EXPECT_GE(estimate, bytes);
  EXPECT_LE(estimate, 1.3L * bytes);
}

// Rasterized at 1:1 by rsvg-convert, the SVG of a seed is the PNG of the same
// seed but at polygon edges (pixels whose neighbours are not all of their
// colour in one of the two), where its renderer and the canvas may pick other
// pixels, and these are a few in a hundred; it holds
// one path for each ring of each wedge (the trace's lines) and one rect, and
// xmllint finds it well-formed.
TEST_F(SvgOutputTest, RasterizedItIsThePngOfTheSameSeedButAtEdges) {
  if (std::system("command -v rsvg-convert >/dev/null && command -v xmllint >/dev/null") != 0)
    GTEST_SKIP() << "needs rsvg-convert (librsvg2-bin) and xmllint (libxml2-utils)";
  struct Case {
    std::string seed, size;
    std::vector<std::string> texts;  // the five value texts
    double mostDiffering;            // of the pixels
  };
  const std::vector<std::string> defaults = {"2", "2", "3", "3", "1.1"};
  const std::vector<Case> cases = {
      {"7", "640x400", defaults, 0.04},
      {"8", "640x400", {"2", "2", "3", "3", "-1.1"}, 0.08},  // bow-ties through the centre
      {"9", "640x400", {"4", "2", "1", "3", "1.05"}, 0.04},
      {"10", "37x23", defaults, 0.10},  // nearly every polygon cut by the border
      {"11", "1000x300", defaults, 0.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed + " " + c.size + " " + c.texts[4]);
    const auto args = [&](std::vector<std::string> outputs) {
      std::vector<std::string> all = {"--seed", c.seed, "--size", c.size};
      all.insert(all.end(), outputs.begin(), outputs.end());
      all.push_back("--");
      all.insert(all.end(), c.texts.begin(), c.texts.end());
      return all;
    };
    ASSERT_EQ(Run(args({"-o", Path("a.svg"), "--trace", Path("a.txt")})), 0) << err_.str();
    ASSERT_EQ(Run(args({"-o", Path("a.png")})), 0) << err_.str();

    EXPECT_EQ(std::system(("xmllint --noout " + Path("a.svg")).c_str()), 0);
    const std::string svg = Read("a.svg");
    int width = 0, height = 0;
    std::sscanf(c.size.c_str(), "%dx%d", &width, &height);
    long rings = 0;
    const long double speed = std::stold(c.texts[4]);
    const WarpFrame frame = WarpFrame::ForSize(width, height);
    WalkWarpWedge(frame.CX, frame.CY, 0, 0.01, 0, speed, frame.Scale,
                  [&](const std::array<TPoint, 4>&, std::int32_t) { ++rings; });
    const std::size_t wedges = Occurrences(Read("a.txt"), "\n");
    EXPECT_EQ(Occurrences(svg, "<path "), wedges * static_cast<std::size_t>(rings));
    EXPECT_EQ(Occurrences(svg, "<rect "), 1u);

    ExpectRasterizedIsThePng("a.svg", "a.png", width, height, c.mostDiffering);
  }
}

// The focus lines' SVG, rasterized, is their PNG of the same seed but at
// edges: one path for each line (the trace's lines, each inner end inside
// these pictures) on one rect; and at another size, round a centre off the
// middle.
TEST_F(SvgOutputTest, TheFocusLinesRasterizedAreTheirPngButAtEdges) {
  if (std::system("command -v rsvg-convert >/dev/null") != 0)
    GTEST_SKIP() << "needs rsvg-convert (librsvg2-bin)";
  const std::vector<std::vector<std::string>> cases = {
      {"--seed", "4", "--size", "640x400"},
      {"--seed", "5", "--size", "1240x1754", "--centre", "30%,60%", "--", "90", "6", "30", "100",
       "0"},
  };
  for (const auto& options : cases) {
    SCOPED_TRACE(options[1]);
    const auto args = [&](const std::vector<std::string>& outputs) {
      std::vector<std::string> all = {"--type", "focus"};
      all.insert(all.end(), outputs.begin(), outputs.end());
      all.insert(all.end(), options.begin(), options.end());
      return all;
    };
    ASSERT_EQ(Run(args({"-o", Path("f.svg"), "--trace", Path("f.txt")})), 0) << err_.str();
    ASSERT_EQ(Run(args({"-o", Path("f.png")})), 0) << err_.str();
    const std::string svg = Read("f.svg");
    EXPECT_EQ(Occurrences(svg, "<path "), Occurrences(Read("f.txt"), "\n"));
    EXPECT_EQ(Occurrences(svg, "<rect "), 1u);
    int width = 0, height = 0;
    std::sscanf(options[3].c_str(), "%dx%d", &width, &height);
    ExpectRasterizedIsThePng("f.svg", "f.png", width, height, 0.03);
  }
}

// --format svg, -o -, a batch and the refusals of any other picture.
TEST_F(SvgOutputTest, WorksWithTheOtherOptions) {
  ASSERT_EQ(Run({"--seed", "3", "-o", Path("a.svg")}), 0) << err_.str();
  ASSERT_EQ(Run({"--seed", "3", "--format", "svg", "-o", Path("a.img")}), 0) << err_.str();
  EXPECT_EQ(Read("a.img"), Read("a.svg"));
  ASSERT_EQ(Run({"--count", "2", "--seed", "3", "-o", Path("w%d.svg")}), 0) << err_.str();
  EXPECT_EQ(Read("w0.svg"), Read("a.svg"));
  EXPECT_NE(Read("w1.svg"), Read("a.svg"));
  // The same seed draws the same file.
  ASSERT_EQ(Run({"--seed", "3", "-o", Path("b.svg")}), 0) << err_.str();
  EXPECT_EQ(Read("b.svg"), Read("a.svg"));
}

// The estimate bounds the file without being far above it, and the bound on
// the time refuses what would be too big: steps of 0.230106 at speed 1.02
// (810,000 polygons, 50 MB, half a second written) are the last accepted and
// 0.230105 the first refused, which a PNG still takes.
TEST_F(SvgOutputTest, TheBudgetBoundsItsBytesAndRefusesTheLargest) {
  struct Case {
    std::string size;
    std::vector<std::string> texts;
    double slack;
  };
  const std::vector<Case> cases = {
      {"640x400", {"2", "2", "3", "3", "1.1"}, 2},
      {"3840x2160", {"2", "2", "3", "3", "1.1"}, 2},
      {"640x400", {"2", "2", "3", "3", "-1.1"}, 2},
      {"640x400", {"0.05573186779245799", "0", "0.05573186779245799", "0", "167"}, 2},
      {"16x10", {"2", "2", "3", "3", "1.1"}, 2.5},  // coordinates of two digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + " " + c.texts[0] + " " + c.texts[4]);
    std::vector<std::string> args = {"--seed", "1", "--size", c.size, "-o", Path("a.svg"), "--"};
    args.insert(args.end(), c.texts.begin(), c.texts.end());
    ASSERT_EQ(Run(args), 0) << err_.str();
    const double bytes = static_cast<double>(fs::file_size(Path("a.svg")));
    int width = 0, height = 0;
    std::sscanf(c.size.c_str(), "%dx%d", &width, &height);
    TStringGrid grid(2, 5);
    for (int row = 0; row < 5; ++row) grid.SetCells(1, row, c.texts[row]);
    const OutputCost cost =
        EstimateOutputCost(WarpKind().Estimate(grid, width, height), TPictureFormat::Svg, width,
                           height, 1, kWarpPaletteSize);
    EXPECT_GE(cost.bytes, bytes);
    EXPECT_LE(cost.bytes, c.slack * bytes);
  }

  EXPECT_EQ(Run({"-o", Path("last.svg"), "--", "0.230106", "0", "0.230106", "0", "1.02"}), 0)
      << err_.str();
  EXPECT_EQ(Run({"-o", Path("first.svg"), "--", "0.230105", "0", "0.230105", "0", "1.02"}), 1);
  EXPECT_NE(err_.str().find("この設定では描画に時間がかかりすぎます"), std::string::npos)
      << err_.str();
  EXPECT_FALSE(fs::exists(Path("first.svg")));
  EXPECT_EQ(Run({"-o", Path("first.png"), "--", "0.230105", "0", "0.230105", "0", "1.02"}), 0)
      << err_.str();
}

// A write failing while the drawing is under way leaves the drawing through
// the recorder and ends as exit status 1 with the old file whole.
TEST_F(SvgOutputTest, AWriteFailingWhileItIsDrawnChangesNoFile) {
  TempFolder::Write(Path("old.svg"), "old");
  int writes = 0;
  {
    TScopedWriteFunction fail([&](int, const void*, std::size_t) -> ssize_t {
      ++writes;
      errno = EIO;
      return -1;
    });
    EXPECT_EQ(Run({"--seed", "3", "-o", Path("old.svg")}), 1);
  }
  EXPECT_EQ(err_.str(), "soramika-render: ストリームへの書き込みエラー (Input/output error).\n");
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(Read("old.svg"), "old");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"old.svg"});
}

// The chosen colours (--palette, --background) reach every element: the
// SVG is the default one with each colour of the type's palette replaced by
// the chosen colour of its index, and nothing else changed.
TEST_F(SvgOutputTest, TheChosenColoursReplaceTheTypesByIndex) {
  std::map<std::string, std::string> chosen = {{SvgColor(clBlack), "#102030"}};
  std::string table;
  for (int i = 0; i < WarpColorCount; ++i) {
    const TColor colour = static_cast<TColor>(0x800000 | (i * 8) << 8 | (255 - i * 8));
    chosen[SvgColor(WarpColors[i])] = SvgColor(colour);
    table += (i ? "," : "") + SvgColor(colour);
  }
  // Their records of the options differ otherwise (RenderRecordTest).
  ASSERT_EQ(Run({"--seed", "4", "--no-metadata", "-o", Path("own.svg")}), 0) << err_.str();
  ASSERT_EQ(Run({"--seed", "4", "--no-metadata", "--palette", table, "--background", "#102030",
                 "-o", Path("chosen.svg")}),
            0)
      << err_.str();
  const std::string own = TempFolder::Read(Path("own.svg"));
  std::string expected;
  const std::regex colour("#[0-9a-f]{6}");
  std::size_t at = 0, replaced = 0;
  for (auto it = std::sregex_iterator(own.begin(), own.end(), colour); it != std::sregex_iterator();
       ++it) {
    expected += own.substr(at, it->position() - at);
    const auto found = chosen.find(it->str());
    expected += found != chosen.end() ? found->second : it->str();
    replaced += found != chosen.end();
    at = it->position() + it->length();
  }
  expected += own.substr(at);
  EXPECT_GT(replaced, 1000u);
  EXPECT_EQ(TempFolder::Read(Path("chosen.svg")), expected);
  EXPECT_EQ(Run({"--background", "transparent", "-o", Path("clear.svg")}), 2);
}
