#include "app/render/RenderOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <string_view>

#include "app/render/NamePattern.h"
#include "drawing/DrawingKinds.h"
#include "platform/Conversions.h"
#include "platform/FileWriter.h"
#include "platform/Text.h"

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

// A number within bounds, in decimal digits only.
std::optional<std::uint64_t> ParseNumber(std::string_view text, TBounds bounds) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < bounds.min || value > bounds.max)
    return std::nullopt;
  return value;
}

// "WxH" (or "WXH") within the bounds.
bool ParseSize(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  const auto w = ParseNumber(text.substr(0, x), kSideBounds);
  const auto h = ParseNumber(text.substr(x + 1), kSideBounds);
  if (!w || !h || *w * *h > kMaxPixels) return false;
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

// One coordinate of --centre: pixels below the largest side, or a
// percentage, 0% to 100% with up to kCentreDecimals decimals.
std::optional<TCentreCoordinate> ParseCoordinate(std::string_view text) {
  if (text.empty() || text.back() != '%') {
    const auto pixels = ParseNumber(text, {0, kSideBounds.max - 1});
    if (!pixels) return std::nullopt;
    return TCentreCoordinate{*pixels, 0};
  }
  text.remove_suffix(1);
  const std::size_t point = text.find('.');
  const auto whole = ParseNumber(text.substr(0, point), {0, 100});
  if (!whole) return std::nullopt;
  TCentreCoordinate c{*whole, 100};
  if (point != std::string_view::npos) {
    const std::string_view decimals = text.substr(point + 1);
    if (decimals.empty() || decimals.size() > kCentreDecimals) return std::nullopt;
    for (const char digit : decimals) {
      if (digit < '0' || digit > '9') return std::nullopt;
      c.number = c.number * 10 + static_cast<std::uint64_t>(digit - '0');
      c.per *= 10;
    }
  }
  if (c.number > c.per) return std::nullopt;
  return c;
}

// "X,Y", each coordinate as ParseCoordinate reads it.
bool ParseCentre(std::string_view text, RenderOptions& o) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  const auto x = ParseCoordinate(text.substr(0, comma));
  const auto y = ParseCoordinate(text.substr(comma + 1));
  if (!x || !y) return false;
  o.centre.emplace(*x, *y);
  return true;
}

// A value text that getopt would take for a cluster of short options: a
// negative number, "-1.1", "-.5", or one with the regional separator.
bool IsNegativeNumber(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  const char next = arg[1];
  const std::string separator = DecimalSeparator();
  return (next >= '0' && next <= '9') || next == '.' || next == ',' ||
         (!separator.empty() && arg.compare(1, separator.size(), separator) == 0);
}

// The arguments as getopt_long reads them. The negative numbers are handed
// to it as empty texts, which it takes for value texts or an option's value,
// never for options; Original gives back what was typed.
class TArgv {
 public:
  explicit TArgv(std::span<const std::string> args) : args_(args) {
    shown_.emplace_back("soramika-render");
    for (const std::string& arg : args) shown_.push_back(IsNegativeNumber(arg) ? "" : arg);
    for (std::string& arg : shown_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(shown_.size()); }
  char** Argv() { return argv_.data(); }
  // The argument, or the part of one, that text points into.
  std::string Original(const char* text) const {
    for (std::size_t i = 1; i < shown_.size(); ++i) {
      const char* begin = shown_[i].data();
      if (std::greater_equal<const char*>()(text, begin) &&
          std::less_equal<const char*>()(text, begin + shown_[i].size()))
        return args_[i - 1].substr(static_cast<std::size_t>(text - begin));
    }
    return text;
  }

 private:
  std::span<const std::string> args_;
  std::vector<std::string> shown_;
  std::vector<char*> argv_;
};

// getopt_long's code for an option without a short form.
constexpr int kLongOnly = 256;

int CodeOf(const TOptionEntry& entry, std::size_t index) {
  return entry.letter ? entry.letter : kLongOnly + static_cast<int>(index);
}

const TOptionEntry* EntryOf(int code) {
  const auto table = RenderOptionTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (CodeOf(table[i], i) == code) return &table[i];
  return nullptr;
}

// The problem with one option's value, or an empty string.
std::string Take(const TOptionEntry& entry, const std::string& v, RenderOptions& o) {
  const auto number = [&]() -> std::optional<int> {
    const auto value = ParseNumber(v, *entry.bounds);
    if (value) return static_cast<int>(*value);
    return std::nullopt;
  };
  const auto notNumber = [&] {
    return entry.Long() + " takes a whole number from " + std::to_string(entry.bounds->min) +
           " to " + std::to_string(entry.bounds->max) + ", not '" + v + "'";
  };
  switch (entry.id) {
    case TRenderOption::Output:
      o.output = v;
      o.outputGiven = true;
      break;
    case TRenderOption::Force:
      o.force = true;
      break;
    case TRenderOption::Format:
      o.format = ParsePictureFormat(v);
      if (!o.format) return "--format takes bmp, png, gif, svg or webp, not '" + v + "'";
      break;
    case TRenderOption::Type:
      o.type = v;
      break;
    case TRenderOption::Size:
      if (!ParseSize(v, o.width, o.height))
        return "--size takes WIDTHxHEIGHT, each " + std::to_string(kSideBounds.min) + " to " +
               std::to_string(kSideBounds.max) + " and " + std::to_string(kMaxPixels) +
               " pixels at most, not '" + v + "'";
      o.sized = true;
      break;
    case TRenderOption::Centre:
      if (!ParseCentre(v, o))
        return "--centre takes X,Y, each in pixels or in percent of the side (50%,50%), not '" + v +
               "'";
      o.centreText = v;
      break;
    case TRenderOption::Seed:
      o.seed = ParseNumber(v, kSeedBounds);
      if (!o.seed) return "--seed takes an unsigned 64-bit decimal number, not '" + v + "'";
      break;
    case TRenderOption::Frames:
      if (!(o.frames = number())) return notNumber();
      break;
    case TRenderOption::Fps:
      if (!(o.fps = number())) return notNumber();
      break;
    case TRenderOption::Count:
      if (!(o.count = number())) return notNumber();
      break;
    case TRenderOption::TimeLimit:
      if (!(o.timeLimit = number())) return notNumber();
      break;
    case TRenderOption::Palette: {
      std::string problem;
      o.palette = ParsePaletteColours(v, problem);
      if (!o.palette) return problem;
      break;
    }
    case TRenderOption::Background:
      o.transparent = SameName(v, "transparent");
      o.background = o.transparent ? std::nullopt : ParseColour(v);
      if (!o.transparent && !o.background)
        return "--background takes transparent or a colour (" + ColourForms() + "), not '" + v +
               "'";
      break;
    case TRenderOption::Over:
      if (v.empty()) return "--over needs an image file";
      o.over = v;
      break;
    case TRenderOption::From:
      if (v.empty()) return "--from needs a picture file";
      o.from = v;
      break;
    case TRenderOption::NoMetadata:
      o.noMetadata = true;
      break;
    case TRenderOption::Verbose:
      o.verbose = true;
      break;
    case TRenderOption::Trace:
      o.trace = v;
      break;
    case TRenderOption::Help:
      o.help = true;
      break;
    case TRenderOption::Version:
      o.version = true;
      break;
  }
  return {};
}

// The long option an unknown or ambiguous argument names: "--fr" of
// "--fr=3".
std::string LongName(const std::string& arg) { return arg.substr(0, arg.find('=')); }

// The problem with a long option getopt_long does not know: none begins so,
// or several do.
std::string UnknownLong(const std::string& name) {
  std::string matches;
  int count = 0;
  for (const TOptionEntry& entry : RenderOptionTable())
    if (entry.Long().rfind(name, 0) == 0) {
      matches += (count++ ? ", " : "") + entry.Long();
    }
  if (count > 1) return "ambiguous option " + name + " (" + matches + ")";
  return "unknown option " + name;
}

// Returns the first error to report, or an empty string. -h and -V are
// looked for to the end: they answer whatever else is given.
std::string Parse(std::span<const std::string> args, RenderOptions& o) {
  const auto table = RenderOptionTable();
  std::vector<option> longOptions;
  // Value texts come back in order as code 1; a missing value as ':'.
  std::string shortOptions = "-:";
  for (std::size_t i = 0; i < table.size(); ++i) {
    const bool value = !table[i].value.empty();
    longOptions.push_back({table[i].name.data(), value ? required_argument : no_argument, nullptr,
                           CodeOf(table[i], i)});
    if (table[i].letter) shortOptions += std::string(1, table[i].letter) + (value ? ":" : "");
    if (!table[i].alias.empty())
      longOptions.push_back({table[i].alias.data(), value ? required_argument : no_argument,
                             nullptr, CodeOf(table[i], i)});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  TArgv argv(args);
  std::string problem;
  const auto report = [&](std::string what) {
    if (problem.empty()) problem = std::move(what);
  };
  optind = 0;  // a fresh scan
  opterr = 0;
  for (int code; (code = getopt_long(argv.Count(), argv.Argv(), shortOptions.c_str(),
                                     longOptions.data(), nullptr)) != -1;) {
    const std::string arg = argv.Original(argv.Argv()[optind - 1]);
    if (code == 1) {
      o.texts.push_back(argv.Original(optarg));
    } else if (code == ':') {
      // Only the last argument can lack its value: it names the option.
      if (const TOptionEntry* entry = EntryOf(optopt))
        report((arg.rfind("--", 0) == 0 ? entry->Long() : std::string("-") + entry->letter) +
               " needs " + std::string(entry->needs));
    } else if (code == '?') {
      if (const TOptionEntry* entry = optopt ? EntryOf(optopt) : nullptr)
        report(entry->Long() + " takes no value");
      else if (optopt)
        report("unknown option -" + std::string(1, static_cast<char>(optopt)));
      else
        report(UnknownLong(LongName(arg)));
    } else if (const TOptionEntry* entry = EntryOf(code)) {
      report(Take(*entry, optarg ? argv.Original(optarg) : std::string(), o));
    }
  }
  for (int i = optind; i < argv.Count(); ++i) o.texts.push_back(argv.Original(argv.Argv()[i]));
  if (o.help || o.version) return {};
  if (!problem.empty()) return problem;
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
    const auto trace = o.TraceToStandardOutput() ? DescriptorIdentity(o.standardOutput)
                                                 : SaveTargetIdentity(*o.trace);
    if ((o.TraceToStandardOutput() && o.ToStandardOutput()) ||
        (trace && trace == identity(names.front())))
      return "--trace and -o name the same file";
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
  if (!o.over || o.sized)
    if (std::string problem = CheckCentreInside(o); !problem.empty()) return problem;
  if ((o.frames || o.fps) && o.Format() != TPictureFormat::Gif &&
      o.Format() != TPictureFormat::Webp)
    return "--frames and --fps go with GIF or WebP output";
  if (o.palette) {
    const std::size_t size = o.Kind().Palette().size() - 1;
    if (!MakeColourTable(*o.palette, size))
      return "--palette takes " + TableColourCounts(size) + " colours, not " +
             std::to_string(o.palette->size());
  }
  if (o.transparent && (o.Format() == TPictureFormat::Bmp || o.Format() == TPictureFormat::Svg))
    return "--background transparent goes with PNG, GIF or WebP output";
  if (o.over && o.Format() == TPictureFormat::Gif)
    return "--over goes with PNG, BMP, WebP or SVG output: a GIF's 256 colours cannot show a "
           "photo";
  if (o.over && (o.background || o.transparent))
    return "--over and --background both choose what the background shows: give one";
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

std::string CheckCentreInside(const RenderOptions& o) {
  // A percentage always lies inside; pixels from the side on do not.
  const auto outside = [](const TCentreCoordinate& c, int side) {
    return c.per == 0 && c.number >= static_cast<std::uint64_t>(side);
  };
  if (o.centre && (outside(o.centre->first, o.width) || outside(o.centre->second, o.height)))
    return "--centre lies outside the " + std::to_string(o.width) + "x" + std::to_string(o.height) +
           " picture: X is 0 to " + std::to_string(o.width - 1) + ", Y 0 to " +
           std::to_string(o.height - 1) + ", not '" + o.centreText + "'";
  return {};
}

std::string CheckRenderOptions(const RenderOptions& o, std::vector<std::string>& names) {
  names.clear();
  return CheckCombination(o, names);
}

TPictureFormat RenderOptions::Format() const {
  if (format) return *format;
  return ToStandardOutput() ? TPictureFormat::Bmp : PictureFormatOf(output);
}

std::string ParseRenderOptions(std::span<const std::string> args, RenderOptions& o,
                               std::vector<std::string>& names) {
  std::string problem = Parse(args, o);
  if (problem.empty() && !o.help && !o.version && o.over == "-" && o.from == "-")
    problem = "--over - and --from - cannot both read standard input: give one a file";
  if (problem.empty() && !o.help && !o.version && !o.from) problem = CheckCombination(o, names);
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

TPictureColours RenderOptions::Colours() const {
  const std::size_t size = Kind().Palette().size() - 1;
  return TPictureColours(Kind(), palette ? MakeColourTable(*palette, size) : std::nullopt,
                         background, transparent);
}

std::int32_t TCentreCoordinate::On(std::int32_t side) const {
  if (per == 0) return static_cast<std::int32_t>(number);
  const auto at = static_cast<std::int64_t>(number * static_cast<std::uint64_t>(side) / per);
  return static_cast<std::int32_t>(std::min<std::int64_t>(at, side - 1));
}

std::optional<TPoint> RenderOptions::Centre() const {
  if (!centre) return std::nullopt;
  return TPoint{centre->first.On(width), centre->second.On(height)};
}

int RenderOptions::Frames() const {
  return frames.value_or(Format() == TPictureFormat::Webp ? 1 : Kind().LoopFrames());
}
