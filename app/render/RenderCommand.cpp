#include "app/render/RenderCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "app/render/BatchOrder.h"
#include "app/render/GifEncoder.h"
#include "app/render/InputFile.h"
#include "app/render/OutputBudget.h"
#include "app/render/PhotoReader.h"
#include "app/render/PictureRecord.h"
#include "app/render/PngEncoder.h"
#include "app/render/RenderOptions.h"
#include "app/render/RenderUsage.h"
#include "app/render/StopSignals.h"
#include "app/render/SvgWriter.h"
#include "app/render/WebpEncoder.h"
#include "drawing/DrawingCentre.h"
#include "drawing/DrawingKind.h"
#include "drawing/DrawingKinds.h"
#include "drawing/DrawingTrace.h"
#include "platform/BmpFile.h"
#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/FileWriter.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/Random.h"
#include "platform/StringGrid.h"
#include "platform/Text.h"
#include "platform/Threads.h"

namespace {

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

// A WebP coded by encode, whole, then handed to sink with the record in it
// (as it is without one); the empty pieces between a loop's frames go
// through at once, so that a stop is seen between them.
void WebpWithRecordTo(const TByteSink& sink, const std::string& record,
                      const std::function<void(const TByteSink&)>& encode) {
  if (record.empty()) return encode(sink);
  std::string webp;
  encode([&](std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) sink(bytes);
    webp.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  });
  const std::string file = WebpWithRecord(webp, record);
  constexpr std::size_t kPiece = 1 << 16;
  for (std::size_t at = 0; at < file.size(); at += kPiece)
    sink({reinterpret_cast<const std::uint8_t*>(file.data()) + at,
          std::min(kPiece, file.size() - at)});
}

// The drawn picture over the photo backdrop (of its size), in the chosen
// colours, as a true-colour file: the pixels are recoloured in place for a
// BMP or a PNG; a WebP's frames each take the photo where the background is.
void EncodeOver(TBitmap& bitmap, const RenderOptions& o, const TPictureColours& colours,
                const TBitmap& backdrop, const TByteSink& sink, const std::string& record) {
  switch (o.Format()) {
    case TPictureFormat::Bmp:
      colours.Recolour(bitmap, backdrop);
      EncodeBmp(bitmap, sink);
      return;
    case TPictureFormat::Png:
      colours.Recolour(bitmap, backdrop);
      EncodePngRgb(bitmap, record.empty() ? sink : PngWithRecord(sink, record));
      return;
    case TPictureFormat::Webp: {
      const int fps = o.fps.value_or(kDefaultFps);
      std::vector<std::vector<TColor>> frames = o.Kind().LoopPalettes(o.Frames());
      for (std::vector<TColor>& frame : frames) frame = colours.Shown(frame);
      WebpWithRecordTo(sink, record, [&](const TByteSink& to) {
        EncodeWebpOver(bitmap, colours.Pixels(), frames, 0, backdrop,
                       10 * ((200 + fps) / (2 * fps)), to);
      });
      return;
    }
    case TPictureFormat::Gif:
    case TPictureFormat::Svg:
      break;
  }
  throw Exception("this format is not drawn over a photo here");
}

// The drawn picture in the chosen format and colours, with the record of
// its options in it (none when empty), to sink, the PNG's blocks on up to
// threads threads. A BMP in other colours than the type's has its pixels
// recoloured in place first.
void Encode(TBitmap& bitmap, const RenderOptions& o, const TPictureColours& colours,
            const TByteSink& sink, int threads, const std::string& record) {
  switch (o.Format()) {
    case TPictureFormat::Bmp:
      if (!colours.Own()) colours.Recolour(bitmap);
      EncodeBmp(bitmap, sink);
      return;
    case TPictureFormat::Png:
      EncodePng(bitmap, colours.Pixels(), colours.Shown(), colours.Transparent(),
                record.empty() ? sink : PngWithRecord(sink, record), threads);
      return;
    case TPictureFormat::Gif: {
      const int fps = o.fps.value_or(kDefaultFps);
      std::vector<std::vector<TColor>> frames = o.Kind().LoopPalettes(o.Frames());
      for (std::vector<TColor>& frame : frames) frame = colours.Shown(frame);
      EncodeGifLoop(bitmap, colours.Pixels(), frames, (200 + fps) / (2 * fps),
                    colours.Transparent(), sink, record);
      return;
    }
    case TPictureFormat::Svg:
      throw Exception("an SVG is written while the picture is drawn");
    case TPictureFormat::Webp: {
      // The GIF's delay, in milliseconds.
      const int fps = o.fps.value_or(kDefaultFps);
      std::vector<std::vector<TColor>> frames = o.Kind().LoopPalettes(o.Frames());
      for (std::vector<TColor>& frame : frames) frame = colours.Shown(frame);
      WebpWithRecordTo(sink, record, [&](const TByteSink& to) {
        EncodeWebp(bitmap, colours.Pixels(), frames, 10 * ((200 + fps) / (2 * fps)), to,
                   colours.Transparent());
      });
      return;
    }
  }
}

// A recorder on a canvas while it lives.
class TScopedRecorder {
 public:
  TScopedRecorder(TCanvas& canvas, TCanvasRecorder& recorder) : canvas_(canvas) {
    canvas_.Recorder = &recorder;
  }
  ~TScopedRecorder() { canvas_.Recorder = nullptr; }
  TScopedRecorder(const TScopedRecorder&) = delete;
  TScopedRecorder& operator=(const TScopedRecorder&) = delete;

 private:
  TCanvas& canvas_;
};

// What a picture of a batch raises on its worker once the batch has
// dropped it.
struct TCancelled {};

// Raises EStopRequested once a stop signal has come, TCancelled once
// cancelled (if given) is true.
void CheckGoOn(const std::atomic<bool>* cancelled) {
  CheckStop();
  if (cancelled && cancelled->load()) throw TCancelled{};
}

// The progress bar on standard error while a picture is drawn, and the
// checks for a stop signal (and for a dropped picture), once a wedge.
class TProgressLine {
 public:
  TProgressLine(TProgressBar& bar, std::ostream& err, bool show,
                const std::atomic<bool>* cancelled = nullptr)
      : err_(err) {
    bar.OnChange = [this, &bar, show, cancelled] {
      CheckGoOn(cancelled);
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

// What one run, or one thread of a batch, draws with: the drawing, its
// table and its progress bar. cancelled: a worker's picture may be dropped.
struct TRenderer {
  TRenderer(const RenderOptions& options, std::ostream& err, bool showProgress,
            const std::atomic<bool>* cancelled = nullptr)
      : drawing(options.Kind().Create(0)),
        grid(2, static_cast<int>(options.Kind().Labels().size())),
        progress(bar, err, showProgress, cancelled),
        colours(options.Colours()),
        cancelled_(cancelled) {
    drawing->SetProgressBar(&bar);
    options.SetUpGrid(*drawing, grid);
  }

  // Draws the picture of seed into image and encodes it into save, a PNG's
  // blocks on up to threads threads.
  void Render(std::uint64_t seed, TImage& image, const RenderOptions& options, TFileSave& save,
              int threads) {
    const TScopedSeedSource source([seed] { return seed; });
    const std::string record = options.noMetadata || options.Format() == TPictureFormat::Bmp
                                   ? std::string()
                                   : FormatRecord(Record(seed, options));
    const TByteSink sink = [&](std::span<const std::uint8_t> bytes) {
      save.Write(bytes);
      CheckGoOn(cancelled_);
    };
    if (options.Format() == TPictureFormat::Svg) {
      // The elements go to the save as the drawing paints them.
      TSvgWriter svg(
          image.Width(), image.Height(), sink,
          colours.Own() ? TSvgWriter::TShownColour()
                        : [this](TColor painted) { return colours.Shown(painted); });
      if (!record.empty()) svg.WriteMetadata(SvgRecordElement(record));
      if (backdropPng) svg.SetBackdrop(colours.Pixels()[0], *backdropPng);
      {
        const TScopedRecorder recording(image.Canvas(), svg);
        drawing->Draw(grid, image);
      }
      progress.Clear();
      svg.Finish();
      return;
    }
    drawing->Draw(grid, image);
    progress.Clear();
    if (backdrop)
      EncodeOver(*image.Picture().Bitmap(), options, colours, *backdrop, sink, record);
    else
      Encode(*image.Picture().Bitmap(), options, colours, sink, threads, record);
  }

  // What the file of seed records of the options that draw it: each as it
  // was drawn, whatever spelling gave it.
  TPictureRecord Record(std::uint64_t seed, const RenderOptions& options) const {
    TPictureRecord r;
    r.version = SORAMIKA_VERSION;
    r.type = options.Kind().Name();
    const int rows = static_cast<int>(options.Kind().Labels().size());
    for (int row = 0; row < rows; ++row) r.texts.push_back(grid.Cells(1, row));
    r.decimal = DecimalSeparator();
    r.seed = seed;
    r.width = options.width;
    r.height = options.height;
    const TPoint middle{options.width / 2, options.height / 2};
    if (const std::optional<TPoint> at = options.Centre(); at && !(*at == middle)) r.centre = at;
    const std::span<const TColor> own = colours.Pixels(), shown = colours.Shown();
    if (!std::equal(own.begin() + 1, own.end(), shown.begin() + 1))
      r.palette.emplace(shown.begin() + 1, shown.end());
    r.background = shown[0];
    r.transparent = colours.Transparent().has_value();
    r.photo = options.over.has_value();
    if (options.Format() == TPictureFormat::Gif || options.Format() == TPictureFormat::Webp) {
      r.frames = options.Frames();
      r.fps = options.fps.value_or(kDefaultFps);
    }
    return r;
  }

  // --over: the photo, scaled to the picture, under every picture drawn; an
  // SVG takes it as a PNG file. A batch's threads share them, read only.
  void SetBackdrop(TBitmap photo, const RenderOptions& options) {
    if (photo.Width() != options.width || photo.Height() != options.height)
      photo = CoverPicture(photo, options.width, options.height);
    backdrop = std::make_shared<const TBitmap>(std::move(photo));
    if (options.Format() == TPictureFormat::Svg) {
      std::string png;
      EncodePngRgb(*backdrop, [&png](std::span<const std::uint8_t> bytes) {
        png.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      });
      backdropPng = std::make_shared<const std::string>(std::move(png));
    }
  }

  std::unique_ptr<Draw_Object> drawing;
  TStringGrid grid;
  TProgressBar bar;
  TProgressLine progress;
  TPictureColours colours;
  const std::atomic<bool>* cancelled_;
  std::shared_ptr<const TBitmap> backdrop;
  std::shared_ptr<const std::string> backdropPng;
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
    if (options.TraceToStandardOutput())
      trace.emplace(options.standardOutput, "-");
    else
      trace.emplace(*options.trace);
    tracing.emplace([&](std::string_view line) { trace->Write(Bytes(line)); });
  }
  TImage image(options.width, options.height);
  renderer.Render(seed, image, options, *picture, AvailableThreads());
  std::vector<TFileSave*> saves = {picture.get()};
  if (trace) saves.push_back(&*trace);
  CommitSaves(saves);
}

// A thread of a batch: its own drawing, table, silent progress bar and
// picture, and the centre its drawings radiate from (a scope of its thread).
struct TBatchWorker {
  TBatchWorker(const TRenderer& main, const RenderOptions& options, std::ostream& err,
               const std::atomic<bool>& cancelled)
      : renderer(options, err, false, &cancelled), image(options.width, options.height) {
    if (const std::optional<TPoint> at = options.Centre()) centre.emplace(*at);
    renderer.backdrop = main.backdrop;
    renderer.backdropPng = main.backdropPng;
  }
  TRenderer renderer;
  TImage image;
  std::optional<TScopedDrawingCentre> centre;
};

// A picture of a batch, written and on the disk, waiting for its turn.
struct TWrittenPicture : TMadePicture {
  std::unique_ptr<TFileSave> save;
};

// A batch: each picture is put in place as soon as it is complete and those
// before it are, so that the pictures in place are always the first ones;
// the folders' entries reach the disk once, at the end. written counts the
// pictures put in place. With one worker the pictures are drawn in turn on
// this thread, memory and open files as for one; with more, up to workers
// pictures are drawn and written at once, each on a thread of its own with
// its PNG's blocks on threadsEach threads, and put in place here in order.
void RenderBatch(TRenderer& renderer, const RenderOptions& options,
                 const std::vector<std::string>& names, const std::vector<std::uint64_t>& seeds,
                 std::size_t& written, std::ostream& err, int workers, int threadsEach) {
  std::set<std::string> folders;
  const auto syncFolders = [&] {
    for (const std::string& folder : folders) SyncFolder(folder);
  };
  const auto putInPlace = [&](TFileSave& save, std::size_t i) {
    TFileSave* const saves[] = {&save};
    CommitSaves(saves, false);
    if (save.Way() == TSaveWay::Replace) folders.insert(save.Folder());
    if (options.verbose) err << RenderLine(names[i] + ": --seed " + std::to_string(seeds[i]));
  };
  try {
    if (workers < 2) {
      TImage image(options.width, options.height);
      for (; written < names.size(); ++written) {
        CheckStop();
        TFileSave save(names[written]);
        renderer.Render(seeds[written], image, options, save, threadsEach);
        putInPlace(save, written);
      }
    } else {
      // The bar counts the pictures in place.
      renderer.bar.SetMin(0);
      renderer.bar.SetMax(static_cast<int>(names.size()));
      const TNewPictureMaker newMaker = [&](const std::atomic<bool>& cancelled) -> TPictureMaker {
        const auto worker = std::make_shared<TBatchWorker>(renderer, options, err, cancelled);
        return [worker, &options, &names, &seeds, threadsEach](std::size_t i) {
          auto made = std::make_unique<TWrittenPicture>();
          made->save = std::make_unique<TFileSave>(names[i]);
          worker->renderer.Render(seeds[i], worker->image, options, *made->save, threadsEach);
          made->save->Sync();
          return std::unique_ptr<TMadePicture>(std::move(made));
        };
      };
      const TPutPicture put = [&](std::size_t i, TMadePicture& made) {
        CheckStop();
        renderer.bar.SetPosition(static_cast<int>(i));
        putInPlace(*static_cast<TWrittenPicture&>(made).save, i);
      };
      const TMakeAgain makeAgain = [](const std::exception_ptr& failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const EStopRequested&) {
          return false;
        } catch (...) {
          return true;
        }
      };
      MakeInOrder(names.size(), workers, newMaker, put, makeAgain, written);
      renderer.progress.Clear();
    }
  } catch (...) {
    syncFolders();
    throw;
  }
  syncFolders();
}

// A picture is binary: a terminal would take its bytes as commands.
int RefuseTerminal(std::ostream& err) {
  err << RenderLine(
      "the picture is not written to a terminal; redirect standard output or give -f");
  return 2;
}

// The command line read into options and names; the status to exit with at
// once for a usage error, help, the version, or a picture for a terminal.
std::optional<int> ReadCommandLine(std::span<const std::string> args, std::ostream& out,
                                   std::ostream& err, RenderOptions& options,
                                   std::vector<std::string>& names) {
  if (const std::string problem = ParseRenderOptions(args, options, names); !problem.empty()) {
    err << RenderUsageError(problem);
    return 2;
  }
  if (options.help) return WriteAnswer(out, err, RenderHelp());
  if (options.version) return WriteAnswer(out, err, RenderVersion());
  if (options.ToStandardOutput() && !options.force && ::isatty(options.standardOutput) == 1)
    return RefuseTerminal(err);
  return std::nullopt;
}

// Whether name leads to a terminal: /dev/tty, /dev/pts/N, /dev/stdout or
// /proc/self/fd/1 on one. Only a character device is opened to ask, as the
// save would open it.
bool NamesTerminal(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = ::isatty(fd) == 1;
  ::close(fd);
  return terminal;
}

// -o naming a terminal is refused as "-o -" on one is, unless -f.
std::optional<int> CheckTerminalNames(const RenderOptions& options,
                                      const std::vector<std::string>& names, std::ostream& err) {
  if (options.force || options.ToStandardOutput()) return std::nullopt;
  for (const std::string& name : names)
    if (NamesTerminal(name)) return RefuseTerminal(err);
  return std::nullopt;
}

// Picture i's seed: --seed S + i, or the clock's.
std::vector<std::uint64_t> Seeds(const RenderOptions& options, std::size_t count) {
  std::vector<std::uint64_t> seeds;
  for (std::size_t i = 0; i < count; ++i)
    seeds.push_back(options.seed ? *options.seed + i : ClockSeed());
  return seeds;
}

// Time and space, before any file is opened or anything drawn: status 1 when
// they do not suffice.
std::optional<int> CheckBudget(const TRenderer& renderer, const RenderOptions& options,
                               std::span<const std::string> names, const TPhotoSize* photo,
                               std::ostream& err) {
  try {
    CheckOutputBudget(renderer.grid, options, names, photo);
    return std::nullopt;
  } catch (const Exception& e) {
    err << RenderLine(Reported(e));
    return 1;
  }
}

// The report of a failure: the picture of a batch it met, the message, and
// the pictures the batch wrote before.
int Failed(std::ostream& err, const RenderOptions& options, const std::vector<std::string>& names,
           std::size_t written, const std::string& message, int status) {
  const bool batch = options.count.has_value();
  err << RenderLine((batch && written < names.size() ? names[written] + ": " : "") + message);
  if (batch)
    err << RenderLine(
        std::to_string(written) + " of " + std::to_string(names.size()) + " pictures written" +
        (written > 0 ? " (" + names.front() + " .. " + names[written - 1] + "); they stay" : "") +
        ".");
  return status;
}

// Draws and writes every picture; returns the exit status.
int RenderAll(TRenderer& renderer, const RenderOptions& options,
              const std::vector<std::string>& names, std::ostream& err) {
  const std::vector<std::uint64_t> seeds = Seeds(options, names.size());
  const TStopSignals stop;
  std::size_t written = 0;
  std::string message;
  int status = 1;
  try {
    if (options.count) {
      const int threads = AvailableThreads();
      const int workers = std::min(BatchWorkers(renderer.grid, options, names, threads),
                                   static_cast<int>(names.size()));
      RenderBatch(renderer, options, names, seeds, written, err, workers,
                  std::max(1, threads / workers));
    } else {
      RenderOne(renderer, options, names.front(), seeds.front());
      if (options.verbose)
        err << RenderLine((options.ToStandardOutput() ? "standard output" : names[0]) +
                          ": --seed " + std::to_string(seeds[0]));
    }
    return 0;
  } catch (const EStopRequested& e) {
    message = e.Message() + ".";
    status = 128 + e.Signal();
  } catch (const Exception& e) {
    // The reader of a pipe left: nothing to report, as for any Unix tool.
    if (SaveFailureReason(e) == EPIPE) return kReaderLeftStatus;
    message = Reported(e);
  } catch (const std::bad_alloc&) {
    message = std::string("メモリが足りません (") + std::strerror(ENOMEM) + ").";
  }
  renderer.progress.Clear();
  return Failed(err, options, names, written, message, status);
}

// --from: the options its file records, each where the command line gives
// none. Returns the status to exit with at once: 1 for a file without a
// good record, 2 for options that then go not together, 0 without -o (the
// record shown on out).
std::optional<int> TakeRecord(RenderOptions& options, std::vector<std::string>& names,
                              std::ostream& out, std::ostream& err) {
  const std::string from = InputName(*options.from);
  TPictureRecord record;
  try {
    std::string problem;
    const std::optional<TPictureRecord> read = ParseRecord(ReadRecordText(*options.from), problem);
    if (!read) throw Exception(from + ": its record of the options is damaged (" + problem + ").");
    record = *read;
    // A record must name a type this program draws, with its texts.
    const TDrawingKind* kind = FindDrawingKind(record.type);
    if (!kind)
      throw Exception(from + ": its record of the options is damaged (its type '" + record.type +
                      "').");
    if (record.texts.size() != kind->Labels().size())
      throw Exception(from + ": its record of the options is damaged (its texts).");
  } catch (const Exception& e) {
    err << RenderLine(Reported(e));
    return 1;
  }
  if (!options.outputGiven || options.verbose) {
    std::ostream& shown = options.outputGiven ? err : out;
    for (const std::string& line : ShownRecord(record)) shown << RenderLine(from + ": " + line);
    if (!options.outputGiven) return WriteAnswer(out, err, "");
  }
  if (!options.type) options.type = record.type;
  if (options.texts.empty()) {
    // Read with this locale's separator.
    const std::string separator = DecimalSeparator();
    for (std::string text : record.texts) {
      for (std::size_t at = text.find(record.decimal); at != std::string::npos;
           at = text.find(record.decimal, at + separator.size()))
        text.replace(at, record.decimal.size(), separator);
      options.texts.push_back(text);
    }
  }
  if (!options.seed) options.seed = record.seed;
  if (!options.sized) {
    options.width = record.width;
    options.height = record.height;
    options.sized = true;
  }
  // The recorded centre keeps its place in proportion at another size.
  if (!options.centre && record.centre) {
    options.centre.emplace(TCentreCoordinate{static_cast<std::uint64_t>(record.centre->X),
                                             static_cast<std::uint64_t>(record.width)},
                           TCentreCoordinate{static_cast<std::uint64_t>(record.centre->Y),
                                             static_cast<std::uint64_t>(record.height)});
    options.centreText = std::to_string(record.centre->X) + "," + std::to_string(record.centre->Y);
  }
  if (!options.palette && record.palette) options.palette = record.palette;
  const bool loop =
      options.Format() == TPictureFormat::Gif || options.Format() == TPictureFormat::Webp;
  if (loop && !options.frames) options.frames = record.frames;
  if (loop && !options.fps) options.fps = record.fps;
  if (!options.background && !options.transparent && !options.over) {
    if (record.photo) {
      err << RenderUsageError(from +
                              " was drawn over a photo, whose name it does not record: "
                              "give --over IMAGE (or --background COLOR)");
      return 2;
    }
    if (record.transparent)
      options.transparent = true;
    else
      options.background = record.background;
  }
  if (const std::string problem = CheckRenderOptions(options, names); !problem.empty()) {
    err << RenderUsageError(problem);
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int RunRender(std::span<const std::string> args, std::ostream& out, std::ostream& err,
              bool showProgress, int pictureOutput) {
  // A script's numbers read the same on every machine: "." is a decimal
  // separator whatever the locale's own is.
  SetPointIsSeparatorToo(true);
  RenderOptions options;
  options.standardOutput = pictureOutput;
  std::vector<std::string> names;
  if (const std::optional<int> status = ReadCommandLine(args, out, err, options, names))
    return *status;
  if (options.from)
    if (const std::optional<int> status = TakeRecord(options, names, out, err)) return *status;
  if (const std::optional<int> status = CheckTerminalNames(options, names, err)) return *status;
  // --over: the photo's size, from its header, is the picture's unless
  // --size is given; its pixels are read once the budget allows them.
  std::optional<TPhotoFile> photo;
  TPhotoSize photoSize;
  if (options.over) {
    try {
      photo.emplace(*options.over);
      photoSize = photo->Size();
      if (!options.sized) {
        options.width = photoSize.width;
        options.height = photoSize.height;
      }
    } catch (const Exception& e) {
      err << RenderLine(Reported(e));
      return 1;
    }
    if (const std::string problem = CheckCentreInside(options); !problem.empty()) {
      err << RenderUsageError(problem);
      return 2;
    }
  }
  // The picture on standard output leaves the terminal to the progress bar
  // no more.
  TRenderer renderer(options, err, showProgress && !options.ToStandardOutput());
  // --centre: the estimates and the drawings radiate from it.
  std::optional<TScopedDrawingCentre> centre;
  if (const std::optional<TPoint> at = options.Centre()) centre.emplace(*at);
  if (const std::optional<int> status =
          CheckBudget(renderer, options, names, photo ? &photoSize : nullptr, err))
    return *status;
  if (photo) {
    try {
      renderer.SetBackdrop(photo->Pixels(), options);
    } catch (const Exception& e) {
      err << RenderLine(Reported(e));
      return 1;
    } catch (const std::bad_alloc&) {
      err << RenderLine(std::string("メモリが足りません (") + std::strerror(ENOMEM) + ").");
      return 1;
    }
    photo.reset();
  }
  return RenderAll(renderer, options, names, err);
}
