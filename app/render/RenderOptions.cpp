#include "app/render/RenderOptions.h"

#include <charconv>
#include <map>
#include <string_view>

#include "app/render/NamePattern.h"
#include "drawing/DrawingKinds.h"
#include "platform/Conversions.h"
#include "platform/FileWriter.h"

namespace {

// The drawing's default text as a number, written with the regional
// separator (the whole of it: "٫" is two bytes): its own texts are written
// with a "." and would be refused where the separator is another.
std::string RegionalDefault(std::string_view text) {
  long double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  char digits[64];
  std::string out(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  if (const std::size_t point = out.find('.'); point != std::string::npos)
    out.replace(point, 1, DecimalSeparator());
  return out;
}

constexpr int kMaxFrames = 1000;
constexpr int kMaxFps = 50;
constexpr int kMaxCount = 10000;
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

std::optional<std::uint64_t> ParseSeed(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A whole number from 1 to max.
std::optional<int> ParseCount(const std::string& text, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < 1 || value > max)
    return std::nullopt;
  return value;
}

// "WxH" within the bounds.
bool ParseSize(const std::string& text, int& width, int& height) {
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), end, width);
  if (w.ec != std::errc() || w.ptr == end || *w.ptr != 'x') return false;
  const auto h = std::from_chars(w.ptr + 1, end, height);
  if (h.ec != std::errc() || h.ptr != end || w.ptr == text.data() || h.ptr == w.ptr + 1)
    return false;
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         std::int64_t{width} * height <= kMaxPixels;
}

// Returns the error to report, or an empty string.
std::string Parse(std::span<const std::string> args, RenderOptions& o) {
  bool positionalOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    const auto count = [&](std::optional<int>& into, int max) {
      std::string v;
      if (!value(v)) return arg + " needs a number";
      into = ParseCount(v, max);
      if (!into)
        return arg + " takes a whole number from 1 to " + std::to_string(max) + ", not '" + v + "'";
      return std::string();
    };
    std::string v, problem;
    if (positionalOnly || arg.size() < 2 || arg[0] != '-' || (arg[1] != '-' && arg != "-o")) {
      o.texts.push_back(arg);
    } else if (arg == "--") {
      positionalOnly = true;
    } else if (arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--seed") {
      if (!value(v)) return "--seed needs a number";
      o.seed = ParseSeed(v);
      if (!o.seed) return "--seed takes an unsigned 64-bit decimal number, not '" + v + "'";
    } else if (arg == "--type") {
      if (!value(v)) return "--type needs a drawing type's name";
      o.type = v;
    } else if (arg == "--trace") {
      if (!value(v)) return "--trace needs a file name";
      o.trace = v;
    } else if (arg == "-o") {
      if (!value(v)) return "-o needs a file name";
      o.output = v;
    } else if (arg == "--format") {
      if (!value(v)) return "--format needs bmp, png or gif";
      o.format = ParsePictureFormat(v);
      if (!o.format) return "--format takes bmp, png or gif, not '" + v + "'";
    } else if (arg == "--frames") {
      if (!(problem = count(o.frames, kMaxFrames)).empty()) return problem;
    } else if (arg == "--fps") {
      if (!(problem = count(o.fps, kMaxFps)).empty()) return problem;
    } else if (arg == "--size") {
      if (!value(v)) return "--size needs WIDTHxHEIGHT";
      if (!ParseSize(v, o.width, o.height))
        return "--size takes WIDTHxHEIGHT, each 1 to 16384 and 268435456 pixels at most, not '" +
               v + "'";
    } else if (arg == "--count") {
      if (!(problem = count(o.count, kMaxCount)).empty()) return problem;
    } else {
      return "unknown option " + arg;
    }
  }
  return {};
}

// The names of the drawing types, as --type takes them: "a, b".
std::string KindNames() {
  std::string names;
  for (const TDrawingKind* kind : DrawingKinds())
    names += (names.empty() ? "" : ", ") + std::string(kind->Name());
  return names;
}

// Two outputs that reach one file or descriptor would write over each other:
// the trace and the picture, or two pictures of a batch. Names that lead
// nowhere yet are told apart when they are opened.
std::string CheckDistinct(const RenderOptions& o, const std::vector<std::string>& names) {
  const auto identity = [&](const std::string& name) {
    return o.ToStandardOutput() ? DescriptorIdentity(o.standardOutput) : SaveTargetIdentity(name);
  };
  if (o.trace) {
    const auto trace = SaveTargetIdentity(*o.trace);
    if (trace && trace == identity(names.front())) return "--trace and -o name the same file";
  }
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < names.size() && names.size() > 1; ++i) {
    const auto id = identity(names[i]);
    if (!id) continue;
    const auto [at, added] = seen.emplace(*id, i);
    if (!added)
      return "-o names one file for two pictures: '" + names[at->second] + "' and '" + names[i] +
             "'";
  }
  return {};
}

// What the options ask for beyond each one alone; returns the error to
// report, or an empty string.
std::string CheckCombination(const RenderOptions& o, std::vector<std::string>& names) {
  if (o.type && !FindDrawingKind(*o.type))
    return "--type takes " + KindNames() + ", not '" + *o.type + "'";
  const std::size_t rows = o.Kind().Labels().size();
  if (!o.texts.empty() && o.texts.size() != rows)
    return "give all " + std::to_string(rows) + " value texts or none, not " +
           std::to_string(o.texts.size());
  if ((o.frames || o.fps) && o.Format() != TPictureFormat::Gif)
    return "--frames and --fps go with GIF output";
  if (o.count) {
    if (o.trace) return "--trace goes with one picture, not --count";
    std::string problem;
    const auto pattern = TNamePattern::Parse(o.output, problem);
    if (!pattern) return problem;
    for (int i = 0; i < *o.count; ++i) names.push_back(pattern->Name(static_cast<unsigned>(i)));
  } else {
    names.push_back(o.output);
  }
  return CheckDistinct(o, names);
}

}  // namespace

TPictureFormat RenderOptions::Format() const {
  if (format) return *format;
  return ToStandardOutput() ? TPictureFormat::Bmp : PictureFormatOf(output);
}

std::string ParseRenderOptions(std::span<const std::string> args, RenderOptions& o,
                               std::vector<std::string>& names) {
  std::string problem = Parse(args, o);
  if (problem.empty() && !o.help && !o.version) problem = CheckCombination(o, names);
  return problem;
}

const TDrawingKind& RenderOptions::Kind() const {
  const TDrawingKind* kind = type ? FindDrawingKind(*type) : DrawingKinds().front();
  if (!kind) throw Exception("no drawing type '" + *type + "'");
  return *kind;
}

void RenderOptions::SetUpGrid(Draw_Object& drawing, TStringGrid& grid) const {
  drawing.SetupGrid(grid);
  const std::span<const char* const> defaults = Kind().Defaults();
  for (std::size_t row = 0; row < defaults.size(); ++row)
    grid.SetCells(1, static_cast<int>(row),
                  texts.empty() ? RegionalDefault(defaults[row]) : texts[row]);
}

int RenderOptions::Frames() const { return frames.value_or(Kind().LoopFrames()); }
