/*
 * Builds the renderer's help, version and usage-error texts from one option table. kOptions holds
 * each option's forms, value name, help paragraph with placeholders, examples and bounds, and
 * RenderOptionTable hands the same table to the parser. RenderHelp walks the table in order, fills
 * each paragraph's placeholders through Expanded (the drawing types' names, rows, loops and colour
 * counts, the palette themes, the colour forms, the bounds and the size limits) and lays it out
 * with AppendEntry, which wraps words by the terminal columns that Columns counts. WriteAnswer
 * sends a finished answer and turns a failed write into an exit status.
 */
#include "app/render/RenderUsage.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/render/PhotoReader.h"
#include "app/render/PictureColours.h"
#include "drawing/DrawingKinds.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace {

using enum TRenderOption;

// The entries' order is the order --help lists them in. An entry without .letter has only a long
// form, and one with an empty .value takes no value. The 20 must equal the number of entries: with
// fewer entries, the remaining elements are value-initialized and RenderHelp would list them as
// empty entries. {min} and {max} are filled only for entries that give .bounds.
constexpr std::array<TOptionEntry, 20> kOptions = {{
    {.id = Output,
     .name = "output",
     .letter = 'o',
     .value = "FILE",
     .needs = "a file name",
     .help = "the picture file (default: warp.bmp); its extension chooses the format: .png PNG, "
             ".gif GIF, .svg SVG, .webp WebP, anything else BMP; -o - writes the picture to "
             "standard output (BMP "
             "unless --format says otherwise), to a terminal only with -f, and keeps the "
             "progress bar off",
     .examples = "soramika-render -o warp.png\n"
                 "soramika-render -o warp.svg\n"
                 "soramika-render -o - --format png > today.png"},
    {.id = Force,
     .name = "force",
     .letter = 'f',
     .help = "write the picture to a terminal all the same (-o - on one, -o naming one)"},
    {.id = Format,
     .name = "format",
     .value = "F",
     .needs = "bmp, png, gif, svg or webp",
     .help = "bmp, png, gif, svg or webp, whatever the extension; an SVG holds the same polygons "
             "as paths in their painting order, each filled and outlined in its colour, on the "
             "picture's size as its view box; a WebP is lossless, a still picture or with "
             "--frames the GIF's loop in about half its bytes, at most {webp} pixels (16383 a "
             "side)",
     .examples = "soramika-render --format png -o picture.img\n"
                 "soramika-render --format svg -o - > warp.svg\n"
                 "soramika-render --seed 7 -o loop.webp --frames 32"},
    {.id = Type,
     .name = "type",
     .value = "NAME",
     .needs = "a name",
     .help = "the drawing type: {types} (default: the first)"},
    {.id = Size,
     .name = "size",
     .value = "WxH",
     .needs = "WIDTHxHEIGHT",
     .help = "the picture's width and height, WxH or WXH (default 640x400), each {min} to {max} "
             "and {pixels} pixels at most: the same picture for any size, its centre in the "
             "middle and every radius scaled by max(W/640, H/400), so the wedges reach every "
             "corner",
     .examples = "soramika-render --size 3840x2160 -o wallpaper.png",
     .bounds = kSideBounds},
    {.id = Centre,
     .name = "centre",
     .value = "X,Y",
     .needs = "X,Y",
     .help = "where the wedges radiate from (default: the middle, W/2,H/2 rounded down): each "
             "of X and Y in pixels from the top left, 0 to W-1 and 0 to H-1, or in percent of "
             "the side, 0% to 100% (100% the last pixel); every radius grows by how much farther "
             "the farthest corner lies than from the middle, so the wedges still reach it; a "
             "centre outside the picture is bad usage; --center is the same option",
     .examples = "soramika-render --centre 0,0 -o corner.png\n"
                 "soramika-render --center 25%,75% -o low-left.png",
     .alias = "center"},
    {.id = Seed,
     .name = "seed",
     .letter = 's',
     .value = "N",
     .needs = "a number",
     .help = "seed the random numbers with N ({min} to {max}) instead of the clock: the same "
             "seed gives the same file",
     .examples = "soramika-render --seed 42 -o warp.bmp",
     .bounds = kSeedBounds},
    {.id = Frames,
     .name = "frames",
     .value = "N",
     .needs = "a number",
     .help = "GIF or WebP only: the loop's frames, {min} to {max} (GIF's default: as many as "
             "loop seamlessly, {loops}; WebP's: 1, a still picture); frame k shows each colour "
             "of the type's table k steps further along it, as the warp's rings travel outward",
     .examples = "soramika-render -o loop.gif --frames 16\n"
                 "soramika-render -o loop.webp --frames 32",
     .bounds = kFramesBounds},
    {.id = Fps,
     .name = "fps",
     .value = "F",
     .needs = "a number",
     .help = "GIF or WebP only: frames a second, {min} to {max} (default 25); each frame shows "
             "for 100/F hundredths of a second, rounded",
     .examples = "soramika-render -o slow.gif --fps 10\n"
                 "soramika-render -o slow.webp --frames 32 --fps 10",
     .bounds = kFpsBounds},
    {.id = Count,
     .name = "count",
     .value = "N",
     .needs = "a number",
     .help = "write N pictures ({min} to {max}); -o holds one printf-style integer field (%d, "
             "%03d, ...) that counts from 0; with --seed S picture i is the picture of --seed "
             "S+i (modulo 2^64), without it every picture has a seed of its own",
     .examples = "soramika-render --count 10 --seed 100 -o warp-%03d.png",
     .bounds = kCountBounds},
    {.id = TimeLimit,
     .name = "time-limit",
     .value = "SECONDS",
     .needs = "a number of seconds",
     .help = "the most one picture may take by its estimate, made before anything is drawn, "
             "all its frames, its encoding, its write and the photo's decoding included: "
             "{min} to {max} seconds (default: twice the default command at the same size and "
             "format, the default values without a photo, a GIF's seamless loop or another "
             "format's still picture, and 2 at least); a command beyond it is refused with "
             "status 1; each picture of a batch counts by itself, and the drawing itself may "
             "take 2 s by its estimate, whatever is given",
     .examples = "soramika-render --size 640x400 --frames 1000 -o long.webp --time-limit 300",
     .bounds = kTimeLimitBounds},
    {.id = Palette,
     .name = "palette",
     .value = "P",
     .needs = "a palette",
     .help = "the colours of the type's colour table: a name ({themes}; default: the type's own "
             "colours), or colours ({colours}) separated by ','; two colours "
             "make two ramps of half the table, each from its darkest shade to the full colour as "
             "warp's red and green; 4, 8, ... colours are taken in pairs as the first and last "
             "shades of ramps of equal length; as many as the table holds are the table itself; "
             "other counts are refused. The counts each type takes: {tables}",
     .examples = "soramika-render --palette hyperspace -o blue.png\n"
                 "soramika-render --palette '#ff8000,gold' -o mine.gif\n"
                 "soramika-render --palette navy,cyan,cyan,white -o ice.png"},
    {.id = Background,
     .name = "background",
     .value = "COLOR",
     .needs = "a colour",
     .help = "the background's colour ({colours}; default: black), or transparent: "
             "fully transparent pixels in a PNG (a palette with a tRNS chunk), the "
             "transparent index of every GIF frame, or a WebP's alpha; a BMP or an SVG has "
             "none",
     .examples = "soramika-render --background white -o light.png\n"
                 "soramika-render --background transparent --palette fire -o overlay.png"},
    {.id = Over,
     .name = "over",
     .value = "IMAGE",
     .needs = "an image file",
     .help = "paint the rings over a photo, a PNG or a JPEG (at most {photoside} a side and "
             "{photopixels} pixels): the background shows the photo, its alpha laid over black; "
             "the picture takes the photo's size, or with --size the photo is scaled to cover "
             "it, its middle kept and the rest cut off; the file is true colour (PNG RGB, "
             "24-bit BMP, WebP, an SVG with the photo as an image under the paths); a GIF's "
             "256 colours cannot show a photo, and --background goes not with it: the photo is "
             "the background; a PNG whose rows would inflate to more than {pngratio} times its "
             "bytes (and 4 MiB) and a progressive JPEG of more than {jpegscans} scans are "
             "refused before they are decoded, and the decoding counts in --time-limit's bound",
     .examples = "soramika-render --over beach.jpg -o beach-warp.png\n"
                 "soramika-render --over beach.jpg --size 1920x1080 -o wall.webp"},
    {.id = From,
     .name = "from",
     .value = "FILE",
     .needs = "a picture file",
     .help = "draw again the picture of a PNG, GIF, WebP or SVG the renderer wrote: its file "
             "records the version, the drawing type, the value texts, the seed, the size, the "
             "centre, the palette, the background and a loop's frames and fps; the options given "
             "beside it take the place of the recorded ones (the value texts all five at once); "
             "the same options give the file byte for byte; a photo's name is not recorded, so "
             "a picture over a photo needs --over again; without -o nothing is drawn and the "
             "record is shown on standard output; a BMP records nothing and is refused, so is "
             "a file without a record or with a damaged one",
     .examples = "soramika-render --from warp.png -o again.png\n"
                 "soramika-render --from warp.png --size 3840x2160 -o wide.png\n"
                 "soramika-render --from loop.gif"},
    {.id = NoMetadata,
     .name = "no-metadata",
     .help = "write no record of the options into the file (PNG, GIF, WebP and SVG record them "
             "unless this is given; a BMP never does)",
     .examples = "soramika-render --seed 7 --no-metadata -o bare.png"},
    {.id = Verbose,
     .name = "verbose",
     .letter = 'v',
     .help = "name the seed of every picture written, on standard error; with --from, also "
             "every option its file records",
     .examples = "soramika-render --verbose -o warp.png"},
    {.id = Trace,
     .name = "trace",
     .value = "FILE",
     .needs = "a file name",
     .help = "write the random values drawn, one line per wedge: \"m k n\" (not the picture's "
             "file; one picture only); --trace - writes them to standard output",
     .examples = "soramika-render --seed 7 --trace warp.txt"},
    {.id = Help, .name = "help", .letter = 'h', .help = "show this help, whatever else is given"},
    {.id = Version,
     .name = "version",
     .letter = 'V',
     .help = "show the version, whatever else is given"},
}};

// Starts the help, every usage error (RenderUsageError) and RenderUsageLine's answer; all three
// rely on its closing newline.
constexpr std::string_view kUsage = "Usage: soramika-render [OPTION]... [-o FILE] [TEXT]...\n";

// Written as is after the usage line and a blank line. AppendEntry does not wrap it, so its line
// breaks are set by hand within kWidth.
constexpr std::string_view kIntro =
    "Renders pictures of its drawing types (the warp unless --type says\n"
    "otherwise), 640 x 400 unless --size says otherwise, without a display: a\n"
    "BMP byte for byte as the desktop program saves it, a PNG, a looping GIF\n"
    "(the warp's shades travel outward ring by ring), an SVG of the same\n"
    "polygons, or a WebP, still or looping.\n";

// Goes through Expanded without bounds, so only its {rows} is filled in.
constexpr std::string_view kTexts =
    "the value texts of the drawing type's parameter rows, as typed in the table: {rows}; "
    "give all or none, anywhere among the options; a text that begins with '-' is a value "
    "text when a digit, '.', ',' or the decimal separator follows, else put -- before the texts";

// One command line to a line. No trailing newline is needed, because AppendEntry splits on '\n'
// and ends each line itself.
constexpr std::string_view kTextsExamples =
    "soramika-render -o wide.png 4 2 1 3 1.05\n"
    "soramika-render -o back.png 2 2 3 3 -1.1";

// Appended as is after a blank line, at the very end of --help.
constexpr std::string_view kClosing =
    "A save keeps what a name is: a link is followed, /dev/stdout and the like\n"
    "are written through at their offset, a device or FIFO is written to, a\n"
    "file keeps its owner, mode, attributes and links. A picture and its trace\n"
    "are put in place only when both are complete; a batch puts each picture\n"
    "in place as soon as it is complete.\n"
    "\n"
    "Exit status: 0 written; 1 a value is no number or is refused, the photo of\n"
    "--over or the record of --from cannot be read or is refused, or a file\n"
    "cannot be written (the message goes to standard error; no file has\n"
    "changed, but for the pictures a batch wrote before, which it counts); 2 bad\n"
    "usage; 128+N stopped by signal N (SIGINT, SIGTERM, SIGHUP).\n";

// Where the explanations start, how wide the lines may be, and how far the
// examples are indented.
constexpr std::size_t kColumn = 22;
// A word that would take a line past 79 columns starts a new line; a single word longer than the
// room left still goes on a line of its own, beyond the width.
constexpr std::size_t kWidth = 79;
// Examples sit two columns deeper than the explanations and are never wrapped.
constexpr std::size_t kExampleColumn = kColumn + 2;

// The columns text takes on a terminal: the wide East Asian characters two,
// the others one.
std::size_t Columns(std::string_view text) {
  // Decodes UTF-8 by each lead byte. A continuation byte met as a lead (0x80 to 0xbf) is taken as
  // the start of a two-byte sequence.
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // For example, "é" is 0xc3 0xa9: length 2, code 0xc3 & 0x1f = 3, then (3 << 6) | 0x29 = 0xe9,
    // which counts one column.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // 0x7f >> length keeps the lead's payload bits: 5 bits for two bytes, 4 for three, 3 for four.
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    // Stops at the text's end, so a sequence cut short is decoded from the bytes that are there.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    // Hangul jamo, CJK through Yi, Hangul syllables, compatibility ideographs, fullwidth forms and
    // signs, and everything from plane 2 on take two columns; all else, combining marks included,
    // takes one. For example, U+6771 lies in 0x2e80 to 0xa4cf, so it counts 2.
    const bool wide = (code >= 0x1100 && code <= 0x115f) || (code >= 0x2e80 && code <= 0xa4cf) ||
                      (code >= 0xac00 && code <= 0xd7a3) || (code >= 0xf900 && code <= 0xfaff) ||
                      (code >= 0xff00 && code <= 0xff60) || (code >= 0xffe0 && code <= 0xffe6) ||
                      code >= 0x20000;
    columns += wide ? 2 : 1;
    // May step past the end on a cut-short sequence, which still ends the loop because i >= size.
    i += length;
  }
  return columns;
}

// Resumes the search after the inserted text, so text inside a replacement that matches what is
// never replaced again.
void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// What the drawing types say of themselves: their names; each one's rows
// "warp: LABEL ... (default: TEXT ...)"; each one's seamless loop.
std::string Types() {
  // Names joined by ", " in DrawingKinds' order, the order in which --type's default is "the
  // first".
  std::string out;
  for (const TDrawingKind* kind : DrawingKinds())
    out += (out.empty() ? "" : ", ") + std::string(kind->Name());
  return out;
}
std::string Rows() {
  std::string out;
  for (const TDrawingKind* kind : DrawingKinds()) {
    // Each type becomes "NAME: LABEL ... (default: TEXT ...)", and the types are joined by "; ".
    out += (out.empty() ? "" : "; ") + std::string(kind->Name()) + ":";
    for (const char* label : kind->Labels()) out += std::string(" ") + label;
    out += " (default:";
    for (const char* text : kind->Defaults()) out += std::string(" ") + text;
    out += ")";
  }
  return out;
}
std::string Tables() {
  std::string out;
  for (const TDrawingKind* kind : DrawingKinds())
    out += (out.empty() ? "" : "; ") + std::string(kind->Name()) + " " +
           TableColourCounts(kind->Palette().size() - 1);
  return out;
}
std::string Loops() {
  std::string out;
  for (const TDrawingKind* kind : DrawingKinds())
    out += (out.empty() ? "" : ", ") + std::to_string(kind->LoopFrames()) + " for " +
           std::string(kind->Name());
  return out;
}

// The paragraph with its bounds and the drawing types written in.
std::string Expanded(std::string_view help, const std::optional<TBounds>& bounds) {
  // Every call rebuilds all the drawing-type strings, even for a paragraph with no placeholders; a
  // placeholder that is absent costs only a search.
  std::string text(help);
  ReplaceAll(text, "{types}", Types());
  ReplaceAll(text, "{rows}", Rows());
  ReplaceAll(text, "{loops}", Loops());
  ReplaceAll(text, "{tables}", Tables());
  ReplaceAll(text, "{themes}", PaletteThemeNames());
  ReplaceAll(text, "{colours}", ColourForms());
  // Without bounds, {min} and {max} stay as written in the text.
  if (bounds) {
    ReplaceAll(text, "{min}", std::to_string(bounds->min));
    ReplaceAll(text, "{max}", std::to_string(bounds->max));
  }
  ReplaceAll(text, "{pixels}", std::to_string(kMaxPixels));
  ReplaceAll(text, "{webp}", std::to_string(kMaxWebpPixels));
  ReplaceAll(text, "{photoside}", std::to_string(kMaxPhotoSide));
  ReplaceAll(text, "{photopixels}", std::to_string(kMaxPhotoPixels));
  ReplaceAll(text, "{pngratio}", std::to_string(kMostPngRatio));
  ReplaceAll(text, "{jpegscans}", std::to_string(kMaxJpegScans));
  return text;
}

// One entry of the list: its forms, then the paragraph wrapped at word
// boundaries from kColumn on, then the examples.
void AppendEntry(std::string& out, const std::string& forms, const std::string& paragraph,
                 std::string_view examples) {
  // line.size() counts bytes, which equals columns only because the forms are ASCII.
  std::string line = forms;
  const auto pad = [&] {
    // Forms reaching column 22 take a line of their own, and the paragraph starts on the next. "
    // -o, --output=FILE" is 19 bytes and is padded to 22, while "      --time-limit=SECONDS" is 26
    // bytes and gets its own line.
    if (line.size() + 1 > kColumn) {
      out += line + '\n';
      line.clear();
    }
    // After a break the line is empty, so this gives 22 spaces.
    line.resize(kColumn, ' ');
  };
  pad();
  // While no word is on the line, the next word is placed whatever its width and without a leading
  // space; this stops an endless break loop on an overlong word.
  bool empty = true;  // of words, this line
  for (std::size_t at = 0; at < paragraph.size();) {
    // A quoted text stays on one line.
    std::size_t end = paragraph.find(' ', paragraph[at] == '"' ? paragraph.find('"', at + 1) : at);
    if (end == std::string::npos) end = paragraph.size();
    const std::string_view word = std::string_view(paragraph).substr(at, end - at);
    // "-o -" stays on one line.
    if (!empty && word != "-" && Columns(line) + 1 + Columns(word) > kWidth) {
      out += line + '\n';
      line.clear();
      pad();
      empty = true;
    }
    line += (empty ? "" : " ") + std::string(word);
    empty = false;
    // Skips the separating space. After the last word, at becomes size + 1, which ends the loop.
    at = end + 1;
  }
  // Always emits the last line, which is a line of padding alone if the paragraph is empty.
  out += line + '\n';
  // Each example goes on its own line at kExampleColumn, unwrapped; empty examples add nothing.
  for (std::size_t at = 0; at < examples.size();) {
    std::size_t end = examples.find('\n', at);
    if (end == std::string_view::npos) end = examples.size();
    out += std::string(kExampleColumn, ' ') + std::string(examples.substr(at, end - at)) + '\n';
    at = end + 1;
  }
}

}  // namespace

// A span over the static constexpr array, valid for the whole program.
std::span<const TOptionEntry> RenderOptionTable() { return kOptions; }

std::string RenderUsageLine() { return std::string(kUsage); }

// Layout: the usage line, a blank line, the intro, a blank line, the TEXT entry, one entry per
// option, a blank line, the closing text.
std::string RenderHelp() {
  std::string out = std::string(kUsage) + '\n' + std::string(kIntro) + '\n';
  AppendEntry(out, "  TEXT...", Expanded(kTexts, std::nullopt), kTextsExamples);
  for (const TOptionEntry& o : kOptions) {
    // A short form gives "  -o, ", exactly six columns; six spaces stand in for a missing one, so
    // every long form starts at column 6.
    std::string forms = o.letter ? std::string("  -") + o.letter + ", " : std::string(6, ' ');
    forms += o.Long();
    // Valued options show "=VALUE", for example "--size=WxH".
    if (!o.value.empty()) forms += "=" + std::string(o.value);
    AppendEntry(out, forms, Expanded(o.help, o.bounds), o.examples);
  }
  return out + '\n' + std::string(kClosing);
}

std::string RenderVersion() { return std::string("soramika-render ") + SORAMIKA_VERSION + '\n'; }

std::string RenderLine(std::string_view text) {
  return "soramika-render: " + PrintableText(text) + '\n';
}

std::string RenderUsageError(const std::string& problem) {
  // Three lines: "soramika-render: " with the problem, then the usage line, then the pointer to
  // --help.
  return RenderLine(problem) + std::string(kUsage) + "Try 'soramika-render --help'.\n";
}

int WriteAnswer(std::ostream& out, std::ostream& err, const std::string& answer) {
  // Cleared first, so an errno left over from an earlier call is not reported as this write's
  // reason.
  errno = 0;
  out << answer;
  out.flush();
  // The stream's state after the flush covers both the write and the flush.
  if (out) return 0;
  const int reason = errno;
  // A pipe whose reader has gone gets no message, only the status a death by SIGPIPE would give.
  if (reason == EPIPE) return kReaderLeftStatus;
  // The write error's message, with the system's reason in parentheses when errno names one.
  err << RenderLine(EWriteError().Message() +
                    (reason != 0 ? std::string(" (") + std::strerror(reason) + ")." : "."));
  return 1;
}
