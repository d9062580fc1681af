/*
 * Writes the record of options a picture was drawn with into its file, and reads it back.
 * FormatRecord turns a TPictureRecord into key=value lines with percent-escaped values, and
 * ParseRecord checks such text back into one. PngWithRecord, WebpWithRecord and SvgRecordElement
 * embed the text in a tEXt chunk, an XMP chunk or a metadata element. RecordTextOf picks a reader
 * by the file's leading bytes: PngRecord, GifRecord, WebpRecord or SvgRecord. Each reader walks
 * the format's own structure rather than searching the bytes, so a record-like string elsewhere is
 * not taken.
 */
#include "app/render/PictureRecord.h"

#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>

#include "app/render/InputFile.h"
#include "app/render/PictureColours.h"
#include "app/render/RenderUsage.h"
#include "app/render/SvgWriter.h"
#include "platform/Exceptions.h"

namespace {

// Bytes a value keeps as they are: printable ASCII but for those that mean
// something in the places a record goes, and the escape itself.
bool Plain(unsigned char c) {
  // Space, control bytes, bytes from 0x7F up and the listed characters fail. Escaping space and
  // newline lets texts be joined by ' ' and lines split at '\n' without ambiguity.
  return c > 0x20 && c < 0x7F && c != '%' && c != '<' && c != '>' && c != '&' && c != '"' &&
         c != '\'';
}

// Each byte that is not Plain becomes '%' and two upper-case hex digits, e.g. a space (0x20)
// becomes %20 and byte 0xE9 becomes %E9. '%' itself becomes %25, so every escape reads back as one
// byte.
std::string Escaped(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (Plain(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Undoes Escaped. It rejects any raw byte Escaped would not have left as it is, and any '%' not
// followed by two hex digits. Lower-case digits pass too, as from_chars takes both cases.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '%') {
      if (!Plain(c)) return std::nullopt;
      out += text[i];
      continue;
    }
    unsigned value = 0;
    // Needs indices i+1 and i+2 inside text, so a trailing "%4" gives nothing.
    if (i + 2 >= text.size()) return std::nullopt;
    const auto [ptr, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    // from_chars may stop after one digit, as in "%4G"; requiring ptr at i+3 rejects that.
    if (ec != std::errc() || ptr != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    // Skips the two digits; the loop's ++i moves past them.
    i += 2;
  }
  return out;
}

// Parses all of text as a decimal T within [min, max]. Empty text, trailing bytes, overflow and
// out-of-range values give nothing, e.g. "7" gives 7 but "7x" gives nothing.
template <typename T>
std::optional<T> Number(std::string_view text, T min, T max) {
  T value{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < min ||
      value > max)
    return std::nullopt;
  return value;
}

// "A,B" as two numbers.
template <typename T>
bool Pair(std::string_view text, char separator, T max, T& a, T& b) {
  // Splits at the first separator only, so "1x2x3" fails because "2x3" is not a whole number. a
  // and b are left untouched on failure.
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  const auto first = Number<T>(text.substr(0, at), 0, max);
  const auto second = Number<T>(text.substr(at + 1), 0, max);
  if (!first || !second) return false;
  a = *first;
  b = *second;
  return true;
}

// photo takes precedence over transparent; ParseRecord reads back only these two words or a
// seven-character colour.
std::string ColourText(const TPictureRecord& r) {
  return r.photo ? "photo" : r.transparent ? "transparent" : SvgColor(r.background);
}

// Joins with ',' and no spaces, the separator ParseRecord splits the palette line at.
std::string PaletteText(const std::vector<TColor>& table) {
  std::string out;
  for (const TColor c : table) out += (out.empty() ? "" : ",") + SvgColor(c);
  return out;
}

// ---- the files ----

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// SvgRecord matches the start tag only byte for byte in this form, so any change to it here
// changes what can be read back.
constexpr std::string_view kSvgRecordStart =
    "<soramika:record xmlns:soramika=\"urn:x-soramika-render\">";
// Searched for in a WebP's XMP. The record text starts after the first '>' following it, so
// attributes there are skipped.
constexpr std::string_view kRecordElementStart = "<soramika:record";
constexpr std::string_view kRecordElementEnd = "</soramika:record>";
// The most a file read for its record may hold.
constexpr std::uint64_t kMostRecordFileBytes = std::uint64_t{1} << 30;

// Most significant byte first, PNG's order. Callers keep at+3 inside bytes.
std::uint32_t Big32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<unsigned char>(bytes[at + 3]);
}
// Least significant byte first, RIFF's order for WebP chunk sizes.
std::uint32_t Little32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<unsigned char>(bytes[at]);
}
// The char cast keeps each shift's low eight bits.
void PutBig32(std::string& out, std::uint32_t v) {
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>(v >> shift);
}

// zlib's CRC-32 started from 0. It covers a chunk's type and data, as PNG requires.
std::uint32_t Crc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A PNG's tEXt chunk of the record, whole: length, type, data, CRC.
std::string PngTextChunk(const std::string& record) {
  // The length field counts only the data, hence size - 4 for the type. The key, then NUL, is
  // tEXt's keyword and separator.
  const std::string body = "tEXt" + std::string(kRecordKey) + '\0' + record;
  std::string chunk;
  PutBig32(chunk, static_cast<std::uint32_t>(body.size() - 4));
  chunk += body;
  PutBig32(chunk, Crc(body));
  return chunk;
}

// The record of a PNG: its chunks up to the first IDAT.
std::optional<std::string> PngRecord(std::string_view bytes, std::string& problem) {
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC: 12 + length bytes.
  for (std::size_t at = kPngSignature.size(); at + 12 <= bytes.size();) {
    const std::uint32_t length = Big32(bytes, at);
    // Written as a subtraction so it cannot overflow as at + 12 + length could. A chunk claiming
    // more than remains ends the search.
    if (length > bytes.size() - at - 12) break;
    const std::string_view body = bytes.substr(at + 4, 4 + length);
    // Only chunks before the image data count, which is where PngWithRecord places the record.
    if (body.substr(0, 4) == "IDAT" || body.substr(0, 4) == "IEND") break;
    // The keyword must be the key exactly, followed by NUL, so a longer keyword starting with the
    // key is passed over.
    if (body.substr(0, 4) == "tEXt" &&
        body.substr(4, kRecordKey.size() + 1) == std::string(kRecordKey) + '\0') {
      // The CRC sits after the type and data, at at + 8 + length.
      if (Crc(body) != Big32(bytes, at + 8 + length)) {
        problem = "its record's chunk is damaged";
        return std::nullopt;
      }
      return std::string(body.substr(4 + kRecordKey.size() + 1));
    }
    at += 12 + length;
  }
  // No such chunk leaves problem empty, so the caller reports a missing record, not a damaged one.
  return std::nullopt;
}

// The record of a GIF: a comment extension before its first image that
// starts with the record's key.
std::optional<std::string> GifRecord(std::string_view bytes) {
  // 13 bytes are the 6-byte signature and the 7-byte logical screen descriptor, whose byte 10
  // holds packed fields.
  if (bytes.size() < 13) return std::nullopt;
  std::size_t at = 13;
  const auto packed = static_cast<unsigned char>(bytes[10]);
  // Flag 0x80 means a global colour table of 2^(N+1) three-byte entries follows; N = 7 gives 3 <<
  // 8 = 768 bytes.
  if (packed & 0x80) at += 3u << ((packed & 7) + 1);
  // 0x21 introduces an extension. An image descriptor or trailer ends the loop, so only extensions
  // before the first image are searched.
  while (at + 2 <= bytes.size() && bytes[at] == '\x21') {
    const bool comment = bytes[at + 1] == '\xFE';
    std::string text;
    at += 2;
    // Data comes in sub-blocks, each a size byte and that many bytes, until a zero size.
    // Extensions other than comments are walked this way just to skip them.
    while (at < bytes.size() && bytes[at] != 0) {
      const std::size_t size = static_cast<unsigned char>(bytes[at]);
      if (at + 1 + size > bytes.size()) return std::nullopt;
      text.append(bytes.substr(at + 1, size));
      at += 1 + size;
    }
    // Skips the zero terminator. Past the end, the loop's size check stops.
    ++at;
    // A starts-with test. The whole comment is returned, including its first line, key=version, as
    // ParseRecord requires.
    if (comment && text.rfind(std::string(kRecordKey) + "=", 0) == 0) return text;
  }
  return std::nullopt;
}

// The record of a WebP: its XMP chunk's record element.
std::optional<std::string> WebpRecord(std::string_view bytes) {
  // 12 skips "RIFF", the file size and "WEBP". Each chunk is a tag, a little-endian size and the
  // data.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = Little32(bytes, at + 4);
    if (size > bytes.size() - at - 8) break;
    if (bytes.substr(at, 4) == "XMP ") {
      const std::string_view xmp = bytes.substr(at + 8, size);
      // Only the first XMP chunk is searched; no record element in it gives nothing.
      const std::size_t start = xmp.find(kRecordElementStart);
      if (start == std::string_view::npos) return std::nullopt;
      const std::size_t from = xmp.find('>', start);
      const std::size_t end = xmp.find(kRecordElementEnd, start);
      // end < from rejects a closing tag that comes before the start tag's '>'.
      if (from == std::string_view::npos || end == std::string_view::npos || end < from)
        return std::nullopt;
      return std::string(xmp.substr(from + 1, end - from - 1));
    }
    // Chunk data is padded to an even length, so an odd size skips one more byte.
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// The end of the markup that starts at bytes[at] ('<'), past its last
// byte: a comment, a CDATA section, a processing instruction, a document
// type (with its internal subset) or a tag, whose quoted values may hold
// '>'. npos when it does not end.
std::size_t MarkupEnd(std::string_view bytes, std::size_t at) {
  // Searches from at+1 and returns the index just past the terminator, or npos.
  const auto past = [&](std::string_view end) {
    const std::size_t found = bytes.find(end, at + 1);
    return found == std::string_view::npos ? found : found + end.size();
  };
  const std::string_view rest = bytes.substr(at);
  // These kinds end at their fixed terminator whatever quotes they hold.
  if (rest.starts_with("<!--")) return past("-->");
  if (rest.starts_with("<![CDATA[")) return past("]]>");
  if (rest.starts_with("<?")) return past("?>");
  char quote = 0;
  int subset = 0;
  // Outside quotes, '[' and ']' nest only in "<!" declarations. For example, <!DOCTYPE svg
  // [<!ENTITY a "x">]> ends at its last '>', not at the entity's.
  for (std::size_t i = at + 1; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[' && rest.starts_with("<!")) {
      ++subset;
    } else if (c == ']' && subset > 0) {
      --subset;
    } else if (c == '>' && subset == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The record of an SVG: the text of the record element in a metadata
// element of the root svg element, as the renderer writes it; what a
// comment, a CDATA section or any other element holds is no record.
std::optional<std::string> SvgRecord(std::string_view bytes) {
  // The open elements' names, the root first.
  std::vector<std::string_view> open;
  // Each step jumps to the next '<', so character data between markup is never examined.
  for (std::size_t at = bytes.find('<'); at != std::string_view::npos;) {
    const std::size_t end = MarkupEnd(bytes, at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view markup = bytes.substr(at, end - at);
    at = bytes.find('<', end);
    // Comments, CDATA, processing instructions and declarations leave the stack untouched, so
    // nothing inside them counts.
    if (markup.starts_with("<!") || markup.starts_with("<?")) continue;
    if (markup.starts_with("</")) {
      // The end tag's name is not compared; it just closes the innermost open element.
      if (open.empty()) return std::nullopt;
      open.pop_back();
      // Once the root closes, anything later is ignored.
      if (open.empty()) return std::nullopt;  // the root's end
      continue;
    }
    // The name runs to the first whitespace, '/' or '>', e.g. "metadata" from "<metadata>", "g"
    // from "<g/>". min clamps npos.
    const std::string_view name =
        markup.substr(1, std::min(markup.find_first_of(" \t\r\n/>"), markup.size()) - 1);
    if (open.empty() && name != "svg") return std::nullopt;
    // open[0] is the root svg and open[1] a metadata child of it, so only a record directly in
    // such a metadata counts.
    if (open.size() == 2 && open[1] == "metadata" && markup == kSvgRecordStart) {
      // The text runs to the next '<', which must begin the closing tag. This works because
      // Escaped turns '<' into %3C.
      const std::size_t close = bytes.find('<', end);
      if (close == std::string_view::npos ||
          bytes.compare(close, kRecordElementEnd.size(), kRecordElementEnd) != 0)
        return std::nullopt;
      return std::string(bytes.substr(end, close - end));
    }
    // Self-closing elements open nothing.
    if (!markup.ends_with("/>")) open.push_back(name);
  }
  return std::nullopt;
}

// The bytes of name ("-": standard input), with the name messages give it.
std::pair<std::string, std::string> ReadWhole(const std::string& name) {
  // Reads at most kMostRecordFileBytes (1 GiB). A "too large" problem gets its own message; others
  // are reported under the shown name.
  TInputFile input = ReadInputFile(name, kMostRecordFileBytes);
  if (input.problem == "too large")
    throw Exception(input.shown + ": larger than a picture the renderer reads back.");
  if (!input.problem.empty()) throw Exception(input.shown + ": " + input.problem + ".");
  return {std::move(input.shown), std::move(input.bytes)};
}

}  // namespace

// An upper bound, kept in long double so large text sizes cannot overflow. With 256 colours and
// one 10-byte text: (1024 + 2048 + 31) * 256 / 255 ≈ 3115.2.
long double RecordBytesAtMost(const std::vector<std::string>& texts, std::size_t paletteSize) {
  // The keys, the version, the numbers and the wrapping take under 1 KiB;
  // a colour eight bytes; a text's byte at most three, escaped.
  long double bytes = 1024 + 8.0L * paletteSize;
  for (const std::string& text : texts) bytes += 3.0L * text.size() + 1;
  return bytes * 256 / 255;
}

std::string FormatRecord(const TPictureRecord& r) {
  // The key line comes first because ParseRecord requires it there and GifRecord finds the comment
  // by it. ParseRecord does not depend on the order of the other lines.
  std::string out = std::string(kRecordKey) + "=" + Escaped(r.version) + "\n";
  out += "type=" + Escaped(r.type) + "\n";
  out += "texts=";
  // Texts are joined by single spaces; Escaped turns any space inside a text into %20.
  for (std::size_t i = 0; i < r.texts.size(); ++i) out += (i ? " " : "") + Escaped(r.texts[i]);
  out += "\ndecimal=" + Escaped(r.decimal) + "\n";
  out += "seed=" + std::to_string(r.seed) + "\n";
  out += "size=" + std::to_string(r.width) + "x" + std::to_string(r.height) + "\n";
  // Optional lines are written only when set; ParseRecord leaves absent ones unset.
  if (r.centre)
    out += "centre=" + std::to_string(r.centre->X) + "," + std::to_string(r.centre->Y) + "\n";
  if (r.palette) out += "palette=" + PaletteText(*r.palette) + "\n";
  out += "background=" + ColourText(r) + "\n";
  if (r.frames) out += "frames=" + std::to_string(*r.frames) + "\n";
  if (r.fps) out += "fps=" + std::to_string(*r.fps) + "\n";
  return out;
}

std::optional<TPictureRecord> ParseRecord(std::string_view text, std::string& problem) {
  std::map<std::string, std::string, std::less<>> values;
  bool first = true;
  // Splits at '\n'. The trailing '\n' FormatRecord writes makes no extra line, but a blank line
  // inside has no '=' and fails.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t equals = line.find('=');
    const std::string key(line.substr(0, equals));
    // Each line needs '='. The first key must be the record key, and emplace fails on a repeated
    // key.
    if (equals == std::string_view::npos || (first && key != kRecordKey) ||
        !values.emplace(key, line.substr(equals + 1)).second) {
      // The line is escaped so control bytes in it show as %XX in the message.
      problem = "the line '" + Escaped(line) + "'";
      return std::nullopt;
    }
    first = false;
  }
  TPictureRecord r;
  const auto bad = [&](const std::string& key) {
    problem = "its " + key;
    return std::nullopt;
  };
  for (const char* key :
       {"soramika-render", "type", "texts", "decimal", "seed", "size", "background"})
    if (!values.count(key)) return bad(key);
  for (const auto& [key, value] : values)
    if (key != "soramika-render" && key != "type" && key != "texts" && key != "decimal" &&
        key != "seed" && key != "size" && key != "centre" && key != "palette" &&
        key != "background" && key != "frames" && key != "fps")
      return bad("'" + Escaped(key) + "'");
  // values[key] exists here by the checks above. Version, type and decimal must not be empty after
  // unescaping.
  const auto unescaped = [&](const char* key, std::string& to) {
    const auto value = Unescaped(values[key]);
    if (!value || value->empty()) return false;
    to = *value;
    return true;
  };
  if (!unescaped("soramika-render", r.version)) return bad("version");
  if (!unescaped("type", r.type)) return bad("type");
  if (!unescaped("decimal", r.decimal)) return bad("decimal");
  const std::string& texts = values["texts"];
  // "<=" makes an empty piece between or after spaces an empty text, e.g. "a b " gives "a", "b"
  // and "". Texts, unlike the other fields, may be empty.
  for (std::size_t at = 0; at <= texts.size();) {
    std::size_t end = texts.find(' ', at);
    if (end == std::string::npos) end = texts.size();
    const auto value = Unescaped(std::string_view(texts).substr(at, end - at));
    if (!value) return bad("texts");
    r.texts.push_back(*value);
    at = end + 1;
  }
  const auto seed = Number<std::uint64_t>(values["seed"], 0, kSeedBounds.max);
  if (!seed) return bad("seed");
  r.seed = *seed;
  std::uint64_t w = 0, h = 0;
  // Pair checks each side against kSideBounds.max; the minimum and the kMaxPixels product are
  // checked here.
  if (!Pair<std::uint64_t>(values["size"], 'x', kSideBounds.max, w, h) || w < kSideBounds.min ||
      h < kSideBounds.min || w * h > kMaxPixels)
    return bad("size");
  r.width = static_cast<int>(w);
  r.height = static_cast<int>(h);
  if (values.count("centre")) {
    std::uint64_t x = 0, y = 0;
    // The centre must lie in the picture: for 100x50, at most 99,49.
    if (!Pair<std::uint64_t>(values["centre"], ',', kSideBounds.max, x, y) ||
        x >= static_cast<std::uint64_t>(r.width) || y >= static_cast<std::uint64_t>(r.height))
      return bad("centre");
    r.centre = TPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  }
  if (values.count("palette")) {
    std::vector<TColor> table;
    const std::string& colours = values["palette"];
    // A trailing comma yields an empty part, which fails.
    for (std::size_t at = 0; at <= colours.size();) {
      std::size_t end = colours.find(',', at);
      if (end == std::string::npos) end = colours.size();
      const std::string_view colour = std::string_view(colours).substr(at, end - at);
      // Each part must be exactly seven characters and a colour ParseColour takes.
      const auto parsed = colour.size() == 7 ? ParseColour(colour) : std::nullopt;
      // Checked before pushing, so a 257th colour fails.
      if (!parsed || table.size() == 256) return bad("palette");
      table.push_back(*parsed);
      at = end + 1;
    }
    r.palette = table;
  }
  const std::string& background = values["background"];
  // Exactly the words photo or transparent; anything else must be a seven-character colour.
  r.photo = background == "photo";
  r.transparent = background == "transparent";
  if (!r.photo && !r.transparent) {
    const auto colour = background.size() == 7 ? ParseColour(background) : std::nullopt;
    if (!colour) return bad("background");
    r.background = *colour;
  }
  if (values.count("frames")) {
    // Frames and fps are optional but must lie within their bounds when present.
    r.frames = Number<int>(values["frames"], static_cast<int>(kFramesBounds.min),
                           static_cast<int>(kFramesBounds.max));
    if (!r.frames) return bad("frames");
  }
  if (values.count("fps")) {
    r.fps = Number<int>(values["fps"], static_cast<int>(kFpsBounds.min),
                        static_cast<int>(kFpsBounds.max));
    if (!r.fps) return bad("fps");
  }
  return r;
}

std::vector<std::string> ShownRecord(const TPictureRecord& r) {
  // Option-like lines for showing, with values unescaped. Absent centre and palette are shown as
  // their defaults, the middle and warp.
  std::vector<std::string> lines = {"version " + r.version, "--type " + r.type};
  std::string texts = "texts";
  for (const std::string& t : r.texts) texts += " " + t;
  lines.push_back(texts + " (decimal separator " + r.decimal + ")");
  lines.push_back("--seed " + std::to_string(r.seed));
  lines.push_back("--size " + std::to_string(r.width) + "x" + std::to_string(r.height));
  lines.push_back("--centre " +
                  (r.centre ? std::to_string(r.centre->X) + "," + std::to_string(r.centre->Y)
                            : std::string("the middle")));
  lines.push_back("--palette " + (r.palette ? PaletteText(*r.palette) : std::string("warp")));
  lines.push_back(r.photo ? std::string("--over a photo (its name is not recorded)")
                          : "--background " + ColourText(r));
  if (r.frames) lines.push_back("--frames " + std::to_string(*r.frames));
  if (r.fps) lines.push_back("--fps " + std::to_string(*r.fps));
  return lines;
}

// The record chunk goes after the 8-byte signature and the 25-byte IHDR chunk (4 length + 4 type +
// 13 data + 4 CRC). This relies on the encoder writing IHDR first, as PNG requires.
TByteSink PngWithRecord(const TByteSink& sink, const std::string& record) {
  // The signature and the header chunk go first, the record's chunk after.
  constexpr std::size_t kHeaderEnd = 8 + 25;
  // Shared pointers let the count persist across calls and copies of the returned callable.
  auto written = std::make_shared<std::size_t>(0);
  auto chunk = std::make_shared<std::string>(PngTextChunk(record));
  return [sink, written, chunk](std::span<const std::uint8_t> bytes) {
    // True for exactly one write: the one that reaches kHeaderEnd. That write is split around the
    // chunk; if it ends exactly there, the second part is empty.
    if (*written < kHeaderEnd && *written + bytes.size() >= kHeaderEnd) {
      const std::size_t head = kHeaderEnd - *written;
      sink(bytes.subspan(0, head));
      sink({reinterpret_cast<const std::uint8_t*>(chunk->data()), chunk->size()});
      *written += bytes.size();
      sink(bytes.subspan(head));
      return;
    }
    *written += bytes.size();
    sink(bytes);
  };
}

std::string WebpWithRecord(std::string_view webp, const std::string& record) {
  struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
  };
  const WebPData image{reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size()};
  // copy_data 0, so mux refers to webp's bytes; it is destroyed before this function returns.
  const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&image, 0));
  if (!mux) throw Exception("WebP: the record cannot be added.");
  const std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
      "xmlns:soramika=\"urn:x-soramika-render\"><soramika:record>" +
      record + "</soramika:record></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"r\"?>";
  const WebPData chunk{reinterpret_cast<const std::uint8_t*>(xmp.data()), xmp.size()};
  // copy_data 1 copies xmp into the mux.
  if (WebPMuxSetChunk(mux.get(), "XMP ", &chunk, 1) != WEBP_MUX_OK)
    throw Exception("WebP: the record cannot be added.");
  WebPData out;
  WebPDataInit(&out);
  const WebPMuxError error = WebPMuxAssemble(mux.get(), &out);
  // A memory error becomes bad_alloc. Other errors are thrown only after out is cleared.
  if (error == WEBP_MUX_MEMORY_ERROR) throw std::bad_alloc();
  std::string bytes(reinterpret_cast<const char*>(out.bytes), out.size);
  WebPDataClear(&out);
  if (error != WEBP_MUX_OK) throw Exception("WebP: the record cannot be added.");
  return bytes;
}

// SvgRecord accepts this only as a direct child of the root svg element, so it must be placed
// there.
std::string SvgRecordElement(const std::string& record) {
  return "<metadata>" + std::string(kSvgRecordStart) + record + std::string(kRecordElementEnd) +
         "</metadata>\n";
}

std::string ReadRecordText(const std::string& name) {
  const auto [shown, bytes] = ReadWhole(name);
  return RecordTextOf(shown, bytes);
}

std::string RecordTextOf(const std::string& name, const std::string& bytes) {
  const auto none = [&] {
    return Exception(name +
                     ": holds no record of the options that drew it (written with "
                     "--no-metadata, or by another program).");
  };
  std::optional<std::string> record;
  std::string problem;
  // The format is judged by leading bytes only. An SVG must begin with "<?xml" or "<svg", so a
  // leading BOM, space or comment is rejected.
  if (bytes.rfind(kPngSignature, 0) == 0) {
    record = PngRecord(bytes, problem);
    if (!problem.empty()) throw Exception(name + ": " + problem + ".");
  } else if (bytes.rfind("GIF87a", 0) == 0 || bytes.rfind("GIF89a", 0) == 0) {
    record = GifRecord(bytes);
  } else if (bytes.size() >= 12 && bytes.rfind("RIFF", 0) == 0 &&
             bytes.compare(8, 4, "WEBP") == 0) {
    record = WebpRecord(bytes);
  } else if (bytes.rfind("BM", 0) == 0) {
    // BMP is named on its own so the message can say why it cannot carry a record.
    throw Exception(name +
                    ": a BMP carries no record of its options; --from reads a PNG, GIF, "
                    "WebP or SVG the renderer wrote.");
  } else if (bytes.rfind("<?xml", 0) == 0 || bytes.rfind("<svg", 0) == 0) {
    record = SvgRecord(bytes);
  } else {
    throw Exception(name + ": not a PNG, GIF, WebP or SVG file.");
  }
  // Every format but PNG reports a missing and an unreadable record alike.
  if (!record) throw none();
  return *record;
}
