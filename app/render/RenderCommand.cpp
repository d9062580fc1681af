#include "app/render/RenderCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "app/render/TracingEngine.h"
#include "drawing/DWarp.h"
#include "platform/BmpFile.h"
#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/FileWriter.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/StringGrid.h"

namespace {

constexpr const char* kUsage =
    "Usage: soramika-render [--seed N] [--trace FILE] [-o FILE] [TEXT0 TEXT1 TEXT2 TEXT3 TEXT4]\n";

constexpr const char* kHelp =
    "Renders one warp picture, 640 x 400, into an uncompressed 24-bit BMP file,\n"
    "byte for byte as the desktop program saves it.\n"
    "\n"
    "  TEXT0..TEXT4   the value texts of the parameter rows, as typed in the table:\n"
    "                 f:線の太さ(min) i:線の太さ(rnd) f:隙間の太さ(min) i:隙間の太さ(rnd)\n"
    "                 f:ワープ速度 (default: 2 2 3 3 1.1); give all five or none;\n"
    "                 put -- before them when the first one begins with '-'\n"
    "  --seed N       seed the random numbers with N (0 .. 18446744073709551615)\n"
    "                 instead of the clock: the same seed gives the same file\n"
    "  --trace FILE   write the random values drawn, one line per wedge: \"m k n\"\n"
    "                 (not the picture's file)\n"
    "  -o FILE        the picture file (default: warp.bmp)\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "\n"
    "A save keeps what a name is: a link is followed, a device or FIFO is\n"
    "written to (-o /dev/stdout pipes the picture), a file keeps its owner,\n"
    "mode and links.\n"
    "\n"
    "Exit status: 0 written; 1 a value is no number or is refused, or a file\n"
    "cannot be written (the message goes to standard error and no file has\n"
    "changed); 2 bad usage.\n";

struct Options {
  std::optional<std::uint64_t> seed;
  std::optional<std::string> trace;
  std::string output = "warp.bmp";
  std::vector<std::string> texts;
  bool help = false;
  bool version = false;
};

std::optional<std::uint64_t> ParseSeed(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Returns the error to report, or an empty string.
std::string Parse(std::span<const std::string> args, Options& o) {
  bool positionalOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    if (positionalOnly || arg.size() < 2 || arg[0] != '-' || (arg[1] != '-' && arg != "-o")) {
      o.texts.push_back(arg);
    } else if (arg == "--") {
      positionalOnly = true;
    } else if (arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--seed") {
      if (!value(v)) return "--seed needs a number";
      o.seed = ParseSeed(v);
      if (!o.seed) return "--seed takes an unsigned 64-bit decimal number, not '" + v + "'";
    } else if (arg == "--trace") {
      if (!value(v)) return "--trace needs a file name";
      o.trace = v;
    } else if (arg == "-o") {
      if (!value(v)) return "-o needs a file name";
      o.output = v;
    } else {
      return "unknown option " + arg;
    }
  }
  if (!o.texts.empty() && o.texts.size() != 5)
    return "give all five value texts or none, not " + std::to_string(o.texts.size());
  return {};
}

// The drawing's default text as a number, written with the regional
// separator: its own texts are written with a "." and would be refused where
// the separator is a comma.
std::string RegionalDefault(std::string_view text) {
  long double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  char digits[64];
  std::string out(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  std::replace(out.begin(), out.end(), '.', DecimalSeparator());
  return out;
}

// The message with the system's reason where a file failed.
std::string Reported(const Exception& e) {
  const int reason = SaveFailureReason(e);
  if (reason == 0) return ShownMessage(e.Message());
  return e.Message() + " (" + std::strerror(reason) + ").";
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

int RunRender(std::span<const std::string> args, std::ostream& out, std::ostream& err,
              bool showProgress) {
  Options options;
  std::string problem = Parse(args, options);
  if (problem.empty() && options.trace && SameSaveTarget(*options.trace, options.output))
    problem = "--trace and -o name the same file";
  if (!problem.empty()) {
    err << "soramika-render: " << problem << '\n' << kUsage << "Try 'soramika-render --help'.\n";
    return 2;
  }
  if (options.help) {
    out << kUsage << '\n' << kHelp;
    return 0;
  }
  if (options.version) {
    out << "soramika-render " << SORAMIKA_VERSION << '\n';
    return 0;
  }

  Draw_Warp_Object warp(0);
  TStringGrid grid(2, 5);
  warp.SetupGrid(grid);
  for (std::size_t row = 0; row < WarpDefaults.size(); ++row)
    grid.SetCells(1, static_cast<int>(row),
                  options.texts.empty() ? RegionalDefault(WarpDefaults[row]) : options.texts[row]);

  TProgressBar bar;
  int shown = -1;
  if (showProgress) {
    bar.OnChange = [&] {
      const int span = bar.Max() - bar.Min();
      const int width = 40;
      const int filled = span > 0 ? (bar.Position() - bar.Min()) * width / span : 0;
      if (filled == shown) return;
      shown = filled;
      err << '\r' << '[' << std::string(filled, '#') << std::string(width - filled, ' ') << ']'
          << std::flush;
    };
  }
  warp.SetProgressBar(&bar);

  std::optional<TScopedSeedSource> fixedSeed;
  if (options.seed) fixedSeed.emplace([seed = *options.seed] { return seed; });

  try {
    // Every name is checked before anything is drawn or written; no file
    // changes until all of them are complete.
    TFileSave picture(options.output);
    std::optional<TFileSave> trace;
    std::optional<TracingEngine> engine;
    std::optional<TScopedRandomEngine> useEngine;
    if (options.trace) {
      trace.emplace(*options.trace);
      engine.emplace([&](std::string_view line) { trace->Write(Bytes(line)); });
      useEngine.emplace(*engine);
    }

    TImage image(WarpWidth, WarpHeight);
    warp.Draw(grid, image);
    if (shown >= 0) err << '\r' << std::string(42, ' ') << '\r' << std::flush;
    picture.Write(EncodeBmp(*image.Picture().Bitmap()));
    std::vector<TFileSave*> saves = {&picture};
    if (trace) saves.push_back(&*trace);
    CommitSaves(saves);
  } catch (const Exception& e) {
    if (shown >= 0) err << '\n';
    err << "soramika-render: " << Reported(e) << '\n';
    return 1;
  }
  return 0;
}
