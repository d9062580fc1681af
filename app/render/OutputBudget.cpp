#include "app/render/OutputBudget.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/render/PhotoReader.h"
#include "app/render/PictureRecord.h"
#include "app/render/RenderOptions.h"
#include "app/render/RenderUsage.h"
#include "app/render/SvgWriter.h"
#include "app/render/WebpEncoder.h"
#include "platform/FileWriter.h"

namespace {

// Seconds and bytes per unit, Release build, on the shared 2-core machine at
// a load average of 5 to 7 (bench/encode_cost at 16384 x 16384: the defaults,
// 2.7 M colour runs, and thin spokes at speed 167, 101 M; docs/speed.md): a
// pixel turned into its palette index; zlib's deflate at its default level
// over unfiltered palette rows and giflib's LZW, each by the pixel and by the
// colour run; each further GIF frame copying the compressed bytes; a BMP's
// byte made; and a byte of the file written and synced.
constexpr long double kIndexSecondsPerPixel = 8e-9L;
constexpr long double kBmpSecondsPerByte = 6e-9L;
constexpr long double kPngSecondsPerPixel = 20e-9L;
constexpr long double kPngSecondsPerRun = 110e-9L;
constexpr long double kPngBytesPerPixel = 0.016L;
constexpr long double kPngBytesPerRun = 0.65L;
constexpr long double kGifSecondsPerPixel = 12e-9L;
constexpr long double kGifSecondsPerRun = 110e-9L;
constexpr long double kGifBytesPerPixel = 0.018L;
constexpr long double kGifBytesPerRun = 1.0L;
constexpr long double kGifSecondsPerCopiedByte = 1.5e-9L;
constexpr long double kWriteSecondsPerByte = 20e-9L;
// A BMP's pixel indexed and written back in its chosen colour: 2.8 ns
// measured at 16384 x 16384 (load average 8 to 10), counted twice.
constexpr long double kRecolourSecondsPerPixel = 6e-9L;

// Over a photo (--over): a JPEG's or PNG's pixel read and scaled to the
// picture, and a true-colour pixel coded: zlib over filtered RGB rows, and
// libwebp's lossless coder over a photo, each frame.
constexpr long double kPhotoSecondsPerPixel = 40e-9L;
constexpr long double kPngRgbSecondsPerPixel = 150e-9L;
constexpr long double kWebpPhotoSecondsPerPixel = 600e-9L;
// The photo read before the pictures (once for a batch): libpng inflating
// and unfiltering its rows, by the stored byte, and its pixels made 8-bit
// RGBA and stored; libjpeg-turbo's decoder by the file's byte and the
// pixel, a progressive JPEG's coefficients gathered and each scan's pass
// over them; the photo's pixels averaged into the picture's when it is
// scaled. Measured on 4096 x 4096 photos at a load average of 23 on 8
// processors, which they bound (docs/speed.md).
constexpr long double kPngSecondsPerStoredByte = 45e-9L;
constexpr long double kPngRgbaSecondsPerPixel = 50e-9L;
constexpr long double kJpegSecondsPerFileByte = 10e-9L;
constexpr long double kJpegSecondsPerPixel = 40e-9L;
constexpr long double kProgressiveJpegSecondsPerPixel = 110e-9L;
constexpr long double kJpegScanSecondsPerPixel = 2e-9L;
constexpr long double kCoverSecondsPerPhotoPixel = 5e-9L;

// An SVG element recorded and formatted, by the element and by its byte.
constexpr long double kSvgSecondsPerElement = 40e-9L;
constexpr long double kSvgSecondsPerByte = 4e-9L;

// libwebp's lossless coder at the renderer's effort, each frame: a start, by
// the pixel and by the colour run as Runs bounds them (bench/webp_cost at
// 640 x 400, 1920 x 1200 and 4096 x 4096, and thin spokes at speed 167 at
// 1280 x 800, whose runs cost the most), the pixel and the run dearer by the
// cube root of the frame's 32-bit pixels against 4 MiB, as its hash chains
// leave the caches (docs/speed.md: loops and thin spokes at 640 x 400,
// 1920 x 1080, 3840 x 2160 and 4096 x 4096, timed on a quiet machine).
constexpr long double kWebpSecondsPerFrame = 0.011L;
constexpr long double kWebpSecondsPerPixel = 53e-9L;
constexpr long double kWebpSecondsPerRun = 63e-9L;
constexpr long double kWebpCachedBytes = 4 << 20;
constexpr long double kWebpBytesPerPixel = 0.002L;
constexpr long double kWebpBytesPerRun = 0.25L;
// The file's headers (RIFF, VP8X, ANIM) and each frame's (ANMF, VP8L).
constexpr long double kWebpFixedBytes = 12 + 18 + 14;
constexpr long double kWebpFrameBytes = 24 + 8 + 16;

// Memory beside a picture's pixels (4 bytes each): the program's own and
// each encoder's, by the pixel (the GIF's rows and codes, libwebp's frame of
// 32-bit pixels and its coder; docs/speed.md) and as a whole (the PNG's
// blocks, the save's buffer).
constexpr long double kFixedMemory = 4 << 20;
constexpr long double kGifMemoryPerPixel = 0.05L;
constexpr long double kWebpMemoryPerPixel = 26;
// What a thread of its own adds to the address space: its stack and the
// heap's arena for it.
constexpr long double kThreadAddressSpace = 72 << 20;
// Descriptors one picture holds while it is made: its folder and its file,
// and one to spare.
constexpr long double kDescriptorsPerPicture = 3;
// Descriptors left to the rest of the program.
constexpr long double kSpareDescriptors = 8;

// The fixed parts of the files: PNG's signature, header, palette chunk's
// frame and end; GIF's screen, loop extension and trailer, and each frame's
// control extension, image descriptor and code size; a GIF's colour table
// holds a power of two entries, at least 2.
constexpr long double kPngFixedBytes = 8 + 25 + 12 + 12;
constexpr long double kGifFixedBytes = 13 + 19 + 1;
constexpr long double kGifFrameBytes = 8 + 10 + 1 + 1;
long double GifTableEntries(int paletteSize) {
  int entries = 2;
  while (entries < paletteSize) entries *= 2;
  return entries;
}

// Colour runs along the rows: a row starts one, and each run a polygon fills
// on a row adds at most two, itself and the rest of the run it cuts.
long double Runs(const TDrawingWork& work, long double width, long double height) {
  return std::min(width * height, height + 2 * work.spans);
}

TSpaceCalls g_space;

// One file the command writes, and its estimated bytes.
struct Output {
  const std::string* name;
  long double bytes;
};

// The bytes an output may still take where it goes, and the file system's
// device; nothing for a device, FIFO or socket, or a name whose folder cannot
// be looked at (its save reports what is wrong).
bool FreeSpace(const std::string& name, long double& free, dev_t& device) {
  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;
  const std::filesystem::path folder = std::filesystem::path(name).parent_path();
  const char* where = exists ? name.c_str() : folder.empty() ? "." : folder.c_str();
  if (!exists && ::stat(where, &st) != 0) return false;
  struct statvfs vfs {};
  if ((g_space.statvfs ? g_space.statvfs(where, &vfs) : ::statvfs(where, &vfs)) != 0) return false;
  const uid_t user = g_space.geteuid ? g_space.geteuid() : ::geteuid();
  const auto blocks = user == 0 ? vfs.f_bfree : vfs.f_bavail;
  free = static_cast<long double>(blocks) * static_cast<long double>(vfs.f_frsize);
  device = st.st_dev;
  return true;
}

// The frames of the format's default picture: a GIF's seamless loop, a
// WebP's and the others' still picture.
int DefaultFrames(const TDrawingKind& kind, TPictureFormat format) {
  return format == TPictureFormat::Gif ? kind.LoopFrames() : 1;
}

// The refusal of a command whose frames or photo take it beyond bound.
std::string TooSlowCommand(long double seconds, long double bound, bool frames, bool photo) {
  // Whole from 100 on, else to three significant digits.
  const auto text = [](long double value) {
    if (value >= 100) return std::to_string(std::llround(value));
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.3Lg", value);
    return std::string(digits);
  };
  std::string fewer;
  if (frames) fewer += "fewer --frames, ";
  if (photo) fewer += "a smaller photo, ";
  return "this picture would take about " + text(seconds) + " s by its estimate, beyond the " +
         text(bound) + " s it may take: give " + fewer +
         "a smaller --size or a larger --time-limit";
}

}  // namespace

OutputCost EstimateOutputCost(const TDrawingWork& work, TPictureFormat format, int width,
                              int height, int frames, int paletteSize, bool recoloured,
                              bool transparent, bool overPhoto) {
  OutputCost cost;
  cost.drawSeconds = work.seconds;
  const long double w = width, h = height, pixels = w * h;
  switch (format) {
    case TPictureFormat::Bmp:
      cost.bytes = 54 + std::ceil(3 * w / 4) * 4 * h;
      cost.encodeSeconds = cost.bytes * kBmpSecondsPerByte;
      // Each pixel indexed and written back in its chosen colour.
      if (recoloured) cost.encodeSeconds += pixels * kRecolourSecondsPerPixel;
      break;
    case TPictureFormat::Png: {
      const long double runs = Runs(work, w, h);
      // At worst deflate stores the rows (a filter byte each) in blocks of
      // at most 64 KiB; libpng cuts the stream into chunks of 8 KiB.
      const long double stored = (pixels + h) * (1 + 5.0L / 16384) + 6;
      const long double data =
          std::min(stored, kPngBytesPerPixel * pixels + kPngBytesPerRun * runs);
      cost.bytes = kPngFixedBytes + 3 * paletteSize + data * (1 + 12.0L / 8192) + 12;
      // tRNS: its frame and an alpha for each entry up to the transparent one.
      if (transparent) cost.bytes += 12 + paletteSize;
      cost.encodeSeconds =
          pixels * (kIndexSecondsPerPixel + kPngSecondsPerPixel) + runs * kPngSecondsPerRun;
      break;
    }
    case TPictureFormat::Gif: {
      const long double runs = Runs(work, w, h);
      // At worst LZW sends a code of 12 bits for each pixel, and a clear
      // code whenever its table of 4096 fills; sub-blocks of 255 bytes.
      const long double codes = pixels * (1 + 1.0L / 4000) + 2;
      const long double worst = std::ceil(codes * 12 / 8);
      const long double data = std::min(worst, kGifBytesPerPixel * pixels + kGifBytesPerRun * runs);
      const long double frame =
          kGifFrameBytes + 3 * GifTableEntries(paletteSize) + data * 256 / 255 + 1;
      const long double count = std::max(frames, 1);
      cost.bytes = kGifFixedBytes + count * frame;
      cost.encodeSeconds = pixels * (kIndexSecondsPerPixel + kGifSecondsPerPixel) +
                           runs * kGifSecondsPerRun +
                           (count - 1) * frame * kGifSecondsPerCopiedByte;
      break;
    }
    case TPictureFormat::Svg: {
      // Written while it is drawn: an element for each box and polygon, each
      // coordinate at most as long as the reach, with its sign.
      const long double digits = std::floor(std::log10(std::max(work.reach, 1.0L))) + 2;
      cost.bytes = kSvgFixedBytes + work.boxes * kSvgRectBytes +
                   SvgPathsBytes(work.polygons, work.points, digits);
      cost.encodeSeconds =
          (work.boxes + work.polygons) * kSvgSecondsPerElement + cost.bytes * kSvgSecondsPerByte;
      break;
    }
    case TPictureFormat::Webp: {
      const long double runs = Runs(work, w, h);
      const long double count = std::max(frames, 1);
      // At worst two bytes a pixel: each of at most 256 colours a code of up
      // to 15 bits, which LZ77's copies only shorten.
      const long double frame =
          std::min(2 * pixels, kWebpBytesPerPixel * pixels + kWebpBytesPerRun * runs);
      cost.bytes = kWebpFixedBytes + count * (kWebpFrameBytes + frame);
      const long double dearer = std::max(1.0L, std::cbrt(4 * pixels / kWebpCachedBytes));
      cost.encodeSeconds = pixels * kIndexSecondsPerPixel +
                           count * (kWebpSecondsPerFrame + dearer * (pixels * kWebpSecondsPerPixel +
                                                                     runs * kWebpSecondsPerRun));
      break;
    }
  }
  if (overPhoto) {
    // A photo's rows at worst: stored by deflate as for the palette's rows
    // above, three bytes a pixel; a WebP's four a pixel, every frame.
    const long double rows = 3 * pixels + h;
    const long double rgbPng =
        kPngFixedBytes + (rows + 5 * std::ceil(rows / 16384 + 1) + 6) * (1 + 12.0L / 8192) + 12;
    const long double count = std::max(frames, 1);
    cost.encodeSeconds += pixels * (kPhotoSecondsPerPixel + kRecolourSecondsPerPixel);
    switch (format) {
      case TPictureFormat::Bmp:
        break;
      case TPictureFormat::Png:
        cost.bytes = rgbPng;
        cost.encodeSeconds += pixels * kPngRgbSecondsPerPixel;
        break;
      case TPictureFormat::Svg:
        cost.bytes += SvgBackdropBytes(rgbPng, work.boxes);
        cost.encodeSeconds += pixels * kPngRgbSecondsPerPixel;
        break;
      case TPictureFormat::Webp:
        // Four bytes a pixel and the coded frame's own header and codes.
        cost.bytes = kWebpFixedBytes + count * (kWebpFrameBytes + 64 + 4 * pixels);
        cost.encodeSeconds += count * pixels * kWebpPhotoSecondsPerPixel;
        break;
      case TPictureFormat::Gif:
        break;
    }
  }
  cost.encodeSeconds += cost.bytes * kWriteSecondsPerByte;
  cost.memory = kFixedMemory + 4 * pixels;
  if (format == TPictureFormat::Gif) cost.memory += kGifMemoryPerPixel * pixels;
  if (format == TPictureFormat::Webp) cost.memory += kWebpMemoryPerPixel * pixels;
  return cost;
}

long double MaxOutputSeconds(const TDrawingKind& kind, TPictureFormat format, int width,
                             int height) {
  const OutputCost defaults =
      EstimateOutputCost(kind.DefaultWork(width, height), format, width, height,
                         DefaultFrames(kind, format), static_cast<int>(kind.Palette().size()));
  return std::max(kMaxDrawingSeconds, 2 * defaults.Seconds());
}

long double PhotoReadSeconds(const TPhotoSize& photo, int width, int height) {
  const long double pixels = static_cast<long double>(photo.width) * photo.height;
  long double decode = 0;
  if (photo.scans == 0)
    decode = photo.storedBytes * kPngSecondsPerStoredByte + pixels * kPngRgbaSecondsPerPixel;
  else if (photo.scans == 1)
    decode = photo.fileBytes * kJpegSecondsPerFileByte + pixels * kJpegSecondsPerPixel;
  else
    decode = photo.fileBytes * kJpegSecondsPerFileByte +
             pixels * (kProgressiveJpegSecondsPerPixel + photo.scans * kJpegScanSecondsPerPixel);
  const bool scaled = photo.width != width || photo.height != height;
  return decode + (scaled ? pixels * kCoverSecondsPerPhotoPixel : 0);
}

OutputCost EstimatePictureCost(const TStringGrid& grid, const TDrawingWork& work,
                               const RenderOptions& options) {
  const TDrawingKind& kind = options.Kind();
  const TPictureFormat format = options.Format();
  const int frames =
      format == TPictureFormat::Gif || format == TPictureFormat::Webp ? options.Frames() : 1;
  const TPictureColours colours = options.Colours();
  OutputCost cost = EstimateOutputCost(work, format, options.width, options.height, frames,
                                       static_cast<int>(kind.Palette().size()), !colours.Own(),
                                       colours.Transparent().has_value(), options.over.has_value());
  // The record of the options (none in a BMP).
  if (format != TPictureFormat::Bmp && !options.noMetadata) {
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < kind.Labels().size(); ++row)
      texts.push_back(grid.Cells(1, static_cast<int>(row)));
    cost.bytes += RecordBytesAtMost(texts, kind.Palette().size());
  }
  return cost;
}

void CheckOutputBudget(const TStringGrid& grid, const RenderOptions& options,
                       std::span<const std::string> names, const TPhotoSize* photo) {
  const TDrawingKind& kind = options.Kind();
  const TDrawingWork work = kind.Estimate(grid, options.width, options.height);
  const TPictureFormat format = options.Format();
  const int frames =
      format == TPictureFormat::Gif || format == TPictureFormat::Webp ? options.Frames() : 1;
  if (format == TPictureFormat::Webp &&
      (std::max(options.width, options.height) > kWebpMaxSide ||
       static_cast<std::uint64_t>(options.width) * static_cast<std::uint64_t>(options.height) >
           kMaxWebpPixels))
    throw Exception("a WebP picture has at most " + std::to_string(kMaxWebpPixels) +
                    " pixels and " + std::to_string(kWebpMaxSide) + " a side, not " +
                    std::to_string(options.width) + "x" + std::to_string(options.height));
  const bool over = options.over.has_value();
  if (over &&
      static_cast<std::uint64_t>(options.width) * static_cast<std::uint64_t>(options.height) >
          kMaxPhotoPixels)
    throw Exception("a picture over a photo has at most " + std::to_string(kMaxPhotoPixels) +
                    " pixels, not " + std::to_string(options.width) + "x" +
                    std::to_string(options.height));
  const OutputCost cost = EstimatePictureCost(grid, work, options);
  const long double bound = options.timeLimit
                                ? static_cast<long double>(*options.timeLimit)
                                : MaxOutputSeconds(kind, format, options.width, options.height);
  const long double seconds =
      cost.Seconds() + (photo ? PhotoReadSeconds(*photo, options.width, options.height) : 0);
  if (!(seconds <= bound)) {
    // The values' own picture, at the format's default frames and without
    // the photo, is beyond it: they are what to change.
    const OutputCost own =
        EstimateOutputCost(work, format, options.width, options.height, DefaultFrames(kind, format),
                           static_cast<int>(kind.Palette().size()), !options.Colours().Own());
    if (!options.timeLimit && !(own.Seconds() <= bound))
      throw EParameterError(kind.TooSlowMessage());
    throw EParameterError(TooSlowCommand(seconds, bound, frames > 1, photo != nullptr));
  }

  // The pictures go to standard output unless there are several of them,
  // as the renderer decides.
  std::vector<Output> outputs;
  if (!(options.ToStandardOutput() && !options.count))
    for (const std::string& name : names) outputs.push_back({&name, cost.bytes});
  if (options.trace && !options.TraceToStandardOutput())
    outputs.push_back({&*options.trace, work.traceBytes});
  std::vector<std::pair<dev_t, long double>> taken;  // by file system
  for (const Output& output : outputs) {
    long double free = 0;
    dev_t device{};
    if (!FreeSpace(*output.name, free, device)) continue;
    auto it = std::find_if(taken.begin(), taken.end(),
                           [device](const auto& t) { return t.first == device; });
    if (it == taken.end()) it = taken.insert(taken.end(), {device, 0.0L});
    // A batch holds no more pictures at once than the free space takes
    // (PicturesAtOnce), so each must fit by itself; one that meets a full
    // disk is made once more alone, and stops the batch there if it fails
    // again.
    it->second = (options.count ? 0 : it->second) + output.bytes;
    if (it->second > free) throw ESaveCreateError(*output.name, ENOSPC);
  }
}

namespace {

constexpr long double kUnbounded = std::numeric_limits<long double>::infinity();

// A field of /proc/meminfo in bytes, or unbounded.
long double MemInfo(const std::string& field) {
  std::ifstream file("/proc/meminfo");
  std::string name;
  long double kib = 0;
  std::string unit;
  while (file >> name >> kib >> unit)
    if (name == field + ":") return kib * 1024;
  return kUnbounded;
}

// What the soft limit of resource leaves beyond used, or unbounded.
long double Headroom(int resource, long double used) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnbounded;
  return std::max(0.0L, static_cast<long double>(limit.rlim_cur) - used);
}

// The process's address space now, in bytes.
long double AddressSpace() {
  std::ifstream file("/proc/self/statm");
  long double pages = 0;
  return file >> pages ? pages * static_cast<long double>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The descriptors open now.
long double OpenDescriptors() {
  std::error_code error;
  long double open = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++open;
  return error ? 3 : open;
}

}  // namespace

TBatchRoom MeasureBatchRoom(std::span<const std::string> names) {
  TBatchRoom room;
  room.memory = MemInfo("MemAvailable");
  room.addressSpace = Headroom(RLIMIT_AS, AddressSpace());
  room.descriptors = Headroom(RLIMIT_NOFILE, OpenDescriptors());
  room.disk = kUnbounded;
  long double free = 0;
  dev_t device{};
  if (!names.empty() && FreeSpace(names.front(), free, device)) room.disk = free;
  return room;
}

int PicturesAtOnce(int threads, const OutputCost& cost, const TBatchRoom& room) {
  long double most = std::max(threads, 1);
  most = std::min(most, room.memory / 2 / cost.memory);
  most = std::min(most, room.addressSpace / (cost.memory + kThreadAddressSpace));
  most = std::min(most, (room.descriptors - kSpareDescriptors) / kDescriptorsPerPicture);
  if (cost.bytes > 0) most = std::min(most, room.disk / cost.bytes);
  return most >= 2 ? static_cast<int>(std::floor(most)) : 1;
}

int BatchWorkers(const TStringGrid& grid, const RenderOptions& options,
                 std::span<const std::string> names, int threads) {
  const TDrawingWork work = options.Kind().Estimate(grid, options.width, options.height);
  return PicturesAtOnce(threads, EstimatePictureCost(grid, work, options), MeasureBatchRoom(names));
}

TScopedSpaceCalls::TScopedSpaceCalls(TSpaceCalls calls) : previous_(std::move(g_space)) {
  g_space = std::move(calls);
}
TScopedSpaceCalls::~TScopedSpaceCalls() { g_space = std::move(previous_); }
