#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

// The renderer's options, in one table: the parser builds getopt_long's
// arguments from it, and --help and the messages are written from it.

// The smallest and the largest value a number option takes.
struct TBounds {
  std::uint64_t min, max;
};

// Each limit, named once.
inline constexpr TBounds kFramesBounds{1, 1000};
inline constexpr TBounds kFpsBounds{1, 50};
inline constexpr TBounds kCountBounds{1, 10000};
// --time-limit, in seconds: up to a day.
inline constexpr TBounds kTimeLimitBounds{1, 86400};
// Either side of --size.
inline constexpr TBounds kSideBounds{1, 16384};
// The most pixels of a picture. With the sides bounded as they are, no size
// within them has more.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
// --centre: a coordinate in pixels lies within the picture's side; one in
// percent is 0% to 100% of it, with at most this many decimals.
inline constexpr int kCentreDecimals = 6;

// The most pixels of a WebP: libwebp codes a whole frame of 32-bit pixels at
// a time, 23 to 29 bytes a pixel in all with the picture (a GIF takes 4.3),
// so at most about 490 MB at the bound.
inline constexpr std::uint64_t kMaxWebpPixels = std::uint64_t{1} << 24;
inline constexpr TBounds kSeedBounds{0, std::numeric_limits<std::uint64_t>::max()};

enum class TRenderOption {
  Output,
  Force,
  Format,
  Type,
  Size,
  Centre,
  Seed,
  Frames,
  Fps,
  Count,
  TimeLimit,
  Palette,
  Background,
  Over,
  From,
  NoMetadata,
  Verbose,
  Trace,
  Help,
  Version
};

struct TOptionEntry {
  TRenderOption id;
  std::string_view name;        // the long form, without "--"
  char letter = 0;              // the short form, or 0 for none
  std::string_view value = {};  // what its value is called; empty: it takes none
  std::string_view needs = {};  // what a missing value is said to be
  // One paragraph; {min}, {max}, {pixels}, {webp}, {photoside}, {photopixels},
  // {pngratio} and {jpegscans} stand for the bounds,
  // {types}, {rows} and {loops} for what the drawing types say of
  // themselves, {themes} and {colours} for the named palettes and colours.
  std::string_view help;
  std::string_view examples = {};  // command lines, one a line; may be empty
  std::optional<TBounds> bounds = {};
  std::string_view alias = {};  // another long form the parser takes, or empty

  // "--name", as messages name the option.
  std::string Long() const { return "--" + std::string(name); }
};

// The table, in the order --help shows it.
std::span<const TOptionEntry> RenderOptionTable();

// The usage line, ending in a newline.
std::string RenderUsageLine();
// What --help writes.
std::string RenderHelp();
// What --version writes.
std::string RenderVersion();
// A line of the renderer's own on a terminal: "soramika-render: " and the
// text, what it quotes from outside escaped (PrintableText), a newline.
std::string RenderLine(std::string_view text);
// The report of a usage error: the problem, the usage line and where help is.
std::string RenderUsageError(const std::string& problem);

// The status of a program whose reader of a pipe left: 128 + SIGPIPE, as
// the signal itself would end it.
inline constexpr int kReaderLeftStatus = 128 + 13;

// Writes the answer to --help or --version to out and flushes it; returns
// the exit status: 0, kReaderLeftStatus without a message when the pipe's
// reader left, or 1 with a message on err when out took it not.
int WriteAnswer(std::ostream& out, std::ostream& err, const std::string& answer);
