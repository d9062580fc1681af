#include "app/render/RenderCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "app/render/GifEncoder.h"
#include "app/render/OutputBudget.h"
#include "app/render/PngEncoder.h"
#include "app/render/RenderOptions.h"
#include "app/render/StopSignals.h"
#include "drawing/DrawingKind.h"
#include "drawing/DrawingTrace.h"
#include "platform/BmpFile.h"
#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/FileWriter.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/Random.h"
#include "platform/StringGrid.h"

namespace {

constexpr const char* kUsage =
    "Usage: soramika-render [OPTION]... [-o FILE] [TEXT0 TEXT1 TEXT2 TEXT3 TEXT4]\n";

constexpr const char* kHelp =
    "Renders warp pictures, 640 x 400 unless --size says otherwise, without a\n"
    "display: a BMP byte for byte as the desktop program saves it, a PNG, or a\n"
    "looping GIF whose shades travel outward ring by ring.\n"
    "\n"
    "  TEXT0..TEXT4   the value texts of the parameter rows, as typed in the table:\n"
    "                 f:線の太さ(min) i:線の太さ(rnd) f:隙間の太さ(min) i:隙間の太さ(rnd)\n"
    "                 f:ワープ速度 (default: 2 2 3 3 1.1); give all five or none;\n"
    "                 put -- before them when the first one begins with '-'\n"
    "                   soramika-render -o wide.png 4 2 1 3 1.05\n"
    "  -o FILE        the picture file (default: warp.bmp); its extension chooses\n"
    "                 the format: .png PNG, .gif GIF, anything else BMP; - writes\n"
    "                 the picture to standard output (BMP unless --format says\n"
    "                 otherwise) and keeps the progress bar off\n"
    "                   soramika-render -o warp.png\n"
    "                   soramika-render -o - --format png > today.png\n"
    "  --format F     bmp, png or gif, whatever the extension\n"
    "                   soramika-render --format png -o picture.img\n"
    "  --size WxH     the picture's width and height (default 640x400), each up to\n"
    "                 16384 and 268435456 pixels at most: the same picture for any\n"
    "                 size, its centre in the middle and every radius scaled by\n"
    "                 max(W/640, H/400), so the wedges reach every corner\n"
    "                   soramika-render --size 3840x2160 -o wallpaper.png\n"
    "  --seed N       seed the random numbers with N (0 .. 18446744073709551615)\n"
    "                 instead of the clock: the same seed gives the same file\n"
    "                   soramika-render --seed 42 -o warp.bmp\n"
    "  --frames N     GIF only: the loop's frames, 1 to 1000 (default 32); frame k\n"
    "                 shows every ring's colour k steps further along the colour\n"
    "                 table, so 32 frames loop seamlessly\n"
    "                   soramika-render -o loop.gif --frames 16\n"
    "  --fps F        GIF only: frames a second, 1 to 50 (default 25); each frame\n"
    "                 shows for 100/F hundredths of a second, rounded\n"
    "                   soramika-render -o slow.gif --fps 10\n"
    "  --count N      write N pictures (1 to 10000); -o holds one printf-style\n"
    "                 integer field (%d, %03d, ...) that counts from 0; with\n"
    "                 --seed S picture i is the picture of --seed S+i (modulo\n"
    "                 2^64), without it every picture has a seed of its own\n"
    "                   soramika-render --count 10 --seed 100 -o warp-%03d.png\n"
    "  --verbose      name the seed of every picture written, on standard error\n"
    "                   soramika-render --verbose -o warp.png\n"
    "  --trace FILE   write the random values drawn, one line per wedge: \"m k n\"\n"
    "                 (not the picture's file; one picture only)\n"
    "                   soramika-render --seed 7 --trace warp.txt\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "\n"
    "A save keeps what a name is: a link is followed, /dev/stdout and the like\n"
    "are written through at their offset, a device or FIFO is written to, a\n"
    "file keeps its owner, mode, attributes and links. A picture and its trace\n"
    "are put in place only when both are complete; a batch puts each picture\n"
    "in place as soon as it is complete.\n"
    "\n"
    "Exit status: 0 written; 1 a value is no number or is refused, or a file\n"
    "cannot be written (the message goes to standard error; no file has\n"
    "changed, but for the pictures a batch wrote before, which it counts); 2 bad\n"
    "usage; 128+N stopped by signal N (SIGINT, SIGTERM, SIGHUP).\n";

// The message with the system's reason where a file failed.
std::string Reported(const Exception& e) {
  const int reason = SaveFailureReason(e);
  if (reason == 0) return ShownMessage(e.Message());
  return e.Message() + " (" + std::strerror(reason) + ").";
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A loop's frames a second unless --fps says otherwise.
constexpr int kDefaultFps = 25;

// The drawn picture in the chosen format, to sink.
void Encode(const TBitmap& bitmap, const RenderOptions& o, const TByteSink& sink) {
  switch (o.Format()) {
    case TPictureFormat::Bmp:
      EncodeBmp(bitmap, sink);
      return;
    case TPictureFormat::Png:
      EncodePng(bitmap, o.Kind().Palette(), sink);
      return;
    case TPictureFormat::Gif: {
      const int fps = o.fps.value_or(kDefaultFps);
      EncodeGifLoop(bitmap, o.Kind().LoopPalettes(o.Frames()), (200 + fps) / (2 * fps), sink);
      return;
    }
  }
}

// The progress bar on standard error while a picture is drawn, and the
// checks for a stop signal, once a wedge.
class TProgressLine {
 public:
  TProgressLine(TProgressBar& bar, std::ostream& err, bool show) : err_(err) {
    bar.OnChange = [this, &bar, show] {
      CheckStop();
      if (!show) return;
      const int span = bar.Max() - bar.Min();
      const int filled = span > 0 ? (bar.Position() - bar.Min()) * kWidth / span : 0;
      if (filled == shown_) return;
      shown_ = filled;
      err_ << '\r' << '[' << std::string(filled, '#') << std::string(kWidth - filled, ' ') << ']'
           << std::flush;
    };
  }
  // Takes the bar off the terminal's line.
  void Clear() {
    if (shown_ >= 0) err_ << '\r' << std::string(kWidth + 2, ' ') << '\r' << std::flush;
    shown_ = -1;
  }

 private:
  static constexpr int kWidth = 40;
  std::ostream& err_;
  int shown_ = -1;
};

// What one run draws with: the drawing, its table and its progress bar.
struct TRenderer {
  TRenderer(const RenderOptions& options, std::ostream& err, bool showProgress)
      : drawing(options.Kind().Create(0)),
        grid(2, static_cast<int>(options.Kind().Labels().size())),
        progress(bar, err, showProgress) {
    drawing->SetProgressBar(&bar);
    options.SetUpGrid(*drawing, grid);
  }

  // Draws the picture of seed into image and encodes it into save.
  void Render(std::uint64_t seed, TImage& image, const RenderOptions& options, TFileSave& save) {
    const TScopedSeedSource source([seed] { return seed; });
    drawing->Draw(grid, image);
    progress.Clear();
    Encode(*image.Picture().Bitmap(), options, [&](std::span<const std::uint8_t> bytes) {
      save.Write(bytes);
      CheckStop();
    });
  }

  std::unique_ptr<Draw_Object> drawing;
  TStringGrid grid;
  TProgressBar bar;
  TProgressLine progress;
};

// Where the picture goes: a name, or standard output for "-".
std::unique_ptr<TFileSave> OpenPicture(const std::string& name, const RenderOptions& options) {
  if (options.ToStandardOutput()) return std::make_unique<TFileSave>(options.standardOutput, "-");
  return std::make_unique<TFileSave>(name);
}

// One picture, and its trace: all files are complete before the first is
// put in place.
void RenderOne(TRenderer& renderer, const RenderOptions& options, const std::string& name,
               std::uint64_t seed) {
  const std::unique_ptr<TFileSave> picture = OpenPicture(name, options);
  std::optional<TFileSave> trace;
  std::optional<TScopedDrawingTrace> tracing;
  if (options.trace) {
    trace.emplace(*options.trace);
    tracing.emplace([&](std::string_view line) { trace->Write(Bytes(line)); });
  }
  TImage image(options.width, options.height);
  renderer.Render(seed, image, options, *picture);
  std::vector<TFileSave*> saves = {picture.get()};
  if (trace) saves.push_back(&*trace);
  CommitSaves(saves);
}

// A batch: each picture is put in place as soon as it is complete, so that
// memory and open files stay as for one; the folders' entries reach the
// disk once, at the end. written counts the pictures put in place.
void RenderBatch(TRenderer& renderer, const RenderOptions& options,
                 const std::vector<std::string>& names, const std::vector<std::uint64_t>& seeds,
                 std::size_t& written, std::ostream& err) {
  std::set<std::string> folders;
  const auto syncFolders = [&] {
    for (const std::string& folder : folders) SyncFolder(folder);
  };
  TImage image(options.width, options.height);
  try {
    for (; written < names.size(); ++written) {
      CheckStop();
      TFileSave save(names[written]);
      renderer.Render(seeds[written], image, options, save);
      TFileSave* const saves[] = {&save};
      CommitSaves(saves, false);
      if (save.Way() == TSaveWay::Replace) folders.insert(save.Folder());
      if (options.verbose)
        err << "soramika-render: " << names[written] << ": --seed " << seeds[written] << '\n';
    }
  } catch (...) {
    syncFolders();
    throw;
  }
  syncFolders();
}

}  // namespace

int RunRender(std::span<const std::string> args, std::ostream& out, std::ostream& err,
              bool showProgress, int pictureOutput) {
  RenderOptions options;
  options.standardOutput = pictureOutput;
  std::vector<std::string> names;
  const std::string problem = ParseRenderOptions(args, options, names);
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

  // The picture on standard output leaves the terminal to the progress bar
  // no more.
  TRenderer renderer(options, err, showProgress && !options.ToStandardOutput());
  std::vector<std::uint64_t> seeds;
  for (std::size_t i = 0; i < names.size(); ++i)
    seeds.push_back(options.seed ? *options.seed + i : ClockSeed());

  // Time and space, before any file is opened or anything drawn.
  try {
    CheckOutputBudget(renderer.grid, options, names);
  } catch (const Exception& e) {
    err << "soramika-render: " << Reported(e) << '\n';
    return 1;
  }

  const TStopSignals stop;
  std::size_t written = 0;
  const auto failed = [&](const std::string& message, int status) {
    renderer.progress.Clear();
    const bool batch = options.count.has_value();
    err << "soramika-render: " << (batch && written < names.size() ? names[written] + ": " : "")
        << message << '\n';
    if (batch)
      err << "soramika-render: " << written << " of " << names.size() << " pictures written"
          << (written > 0 ? " (" + names.front() + " .. " + names[written - 1] + "); they stay"
                          : "")
          << ".\n";
    return status;
  };
  try {
    if (options.count) {
      RenderBatch(renderer, options, names, seeds, written, err);
    } else {
      RenderOne(renderer, options, names.front(), seeds.front());
      written = 1;
      if (options.verbose)
        err << "soramika-render: " << (options.ToStandardOutput() ? "standard output" : names[0])
            << ": --seed " << seeds[0] << '\n';
    }
  } catch (const EStopRequested& e) {
    return failed(e.Message() + ".", 128 + e.Signal());
  } catch (const Exception& e) {
    return failed(Reported(e), 1);
  } catch (const std::bad_alloc&) {
    return failed(std::string("メモリが足りません (") + std::strerror(ENOMEM) + ").", 1);
  }
  return 0;
}
