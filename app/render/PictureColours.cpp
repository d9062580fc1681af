/*
 * Turns colour text into platform colours, builds colour tables from a few colours, and maps a
 * drawing kind's palette to the colours a picture shows. ParseColour reads one colour as '#' hex,
 * rgb(...) or a CSS name. ParsePaletteColours splits a list or a theme into such colours, and
 * MakeColourTable spreads them into ramps of a requested size. TPictureColours keeps the type's
 * palette (pixels_) and the colours shown for it (shown_) as two index-aligned vectors, entry 0
 * being the background. Recolour and Shown read those two vectors to map pixels or single colours.
 */
#include "app/render/PictureColours.h"

#include <array>
#include <cctype>
#include <map>

#include "platform/Exceptions.h"
#include "platform/PaletteIndex.h"
#include "platform/Text.h"

namespace {

// rgb stays 0xRRGGBB as CSS writes it; FromRgb turns it into the platform's order only when a name
// matches.
struct TNamedColour {
  std::string_view name;
  TColor rgb;  // 0xRRGGBB, as written
};

// The CSS colour names, in order.
constexpr std::array<TNamedColour, 148> kColourNames = {{
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
}};

// A theme's colours are a list that ParsePaletteColours parses in place of its name, under the
// rules of a typed list: "fire" has four colours, two ramps for MakeColourTable, and "mono" names
// white twice, giving the two colours the two-colour case takes.
constexpr std::array<TPaletteTheme, 4> kThemes = {{
    {"warp", "#ff0000,#00ff00"},
    {"hyperspace", "#3070ff,#ffffff"},
    {"mono", "#ffffff,#ffffff"},
    {"fire", "#300000,#ff4000,#ff4000,#ffff90"},
}};

// 0xRRGGBB as the platform's 0x00BBGGRR.
constexpr TColor FromRgb(std::uint32_t rgb) {
  // Swaps the outer bytes and keeps green in the middle: 0x123456 becomes 0x563412.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// In the platform's 0x00BBGGRR, shift 0 gives red, 8 green and 16 blue.
std::uint32_t Channel(TColor c, int shift) { return (c >> shift) & 0xFF; }

// Each channel of f(channel of a, channel of b).
template <typename F>
TColor EachChannel(TColor a, TColor b, F f) {
  TColor out = 0;
  // Only three channels are made, so out's top byte stays 0 whatever a and b hold there; the &
  // 0xFF keeps a result above 255 from spilling into the next channel.
  for (const int shift : {0, 8, 16})
    out |= (f(Channel(a, shift), Channel(b, shift)) & 0xFF) << shift;
  return out;
}

// Where the colour from at ends in a list: at its ',' or the end; the
// commas of rgb(r,g,b) are the colour's own.
std::size_t ItemEnd(std::string_view text, std::size_t at) {
  // depth counts open parentheses, so "rgb(1,2,3),red" from 0 ends at 10; a ')' at depth 0 is
  // ignored rather than making depth negative.
  int depth = 0;
  for (; at < text.size(); ++at) {
    if (text[at] == '(') ++depth;
    if (text[at] == ')' && depth > 0) --depth;
    if (text[at] == ',' && depth == 0) break;
  }
  return at;
}

// A hexadecimal digit's value, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int lower = std::tolower(static_cast<unsigned char>(c));
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// The inside of "rgb(...)": three whole numbers 0 to 255 separated by ',',
// with spaces around each.
std::optional<TColor> ParseRgbFunction(std::string_view inside) {
  std::uint32_t rgb = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const std::size_t comma = inside.find(',');
    // The comma must be missing exactly at the third channel: "1,2" fails for lack of a third
    // number, "1,2,3,4" because the third still has a comma after it.
    if ((comma == std::string_view::npos) != (channel == 2)) return std::nullopt;
    std::string_view number = inside.substr(0, comma);
    inside = comma == std::string_view::npos ? std::string_view() : inside.substr(comma + 1);
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
    // At most three digits keeps value below 1000 before the 255 check; a space inside a number,
    // as in "1 2", fails the digit test.
    if (number.empty() || number.size() > 3) return std::nullopt;
    std::uint32_t value = 0;
    for (const char digit : number) {
      if (digit < '0' || digit > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    if (value > 255) return std::nullopt;
    // Channels come red first: "10, 20 ,30" builds 0x0A141E, which FromRgb turns into 0x1E140A.
    rgb = rgb << 8 | value;
  }
  return FromRgb(rgb);
}

}  // namespace

std::optional<TColor> ParseColour(std::string_view text) {
  // A leading '#' with any digit count but 3 or 6 fails here and never reaches the names. Example:
  // "#f80" gives digits 15, 8, 0, each times 0x11 and shifted by 8, so 0xFF8800.
  if (!text.empty() && text[0] == '#') {
    const std::string_view digits = text.substr(1);
    if (digits.size() != 3 && digits.size() != 6) return std::nullopt;
    std::uint32_t rgb = 0;
    for (const char c : digits) {
      const int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      // #rgb is #rrggbb with each digit twice.
      rgb = rgb << (digits.size() == 3 ? 8 : 4) |
            static_cast<std::uint32_t>(digits.size() == 3 ? digit * 0x11 : digit);
    }
    return FromRgb(rgb);
  }
  // size > 4 leaves room for "rgb(" and the closing ')'; the text passed on holds neither.
  if (text.size() > 4 && SameName(text.substr(0, 4), "rgb(") && text.back() == ')')
    return ParseRgbFunction(text.substr(4, text.size() - 5));
  // A linear search of all 148 names, each compared with SameName.
  for (const TNamedColour& named : kColourNames)
    if (SameName(text, named.name)) return FromRgb(named.rgb);
  return std::nullopt;
}

std::string ColourForms() {
  return "#rgb, #rrggbb, rgb(r,g,b) or one of the " + std::to_string(kColourNames.size()) +
         " CSS names";
}

std::string ColourNames() {
  std::string names;
  for (const TNamedColour& named : kColourNames)
    names += (names.empty() ? "" : ", ") + std::string(named.name);
  return names;
}

std::span<const TPaletteTheme> PaletteThemes() { return kThemes; }

std::string PaletteThemeNames() {
  std::string names;
  for (const TPaletteTheme& theme : kThemes)
    names += (names.empty() ? "" : ", ") + std::string(theme.name);
  return names;
}

std::optional<std::vector<TColor>> ParsePaletteColours(std::string_view text,
                                                       std::string& problem) {
  // A theme's name is replaced by its colour list, which is then parsed like any typed list.
  for (const TPaletteTheme& theme : kThemes)
    if (SameName(text, theme.name)) text = theme.colours;
  // A text with no comma that is no colour gets the message listing the themes as well; a list
  // with a bad item gets the message about that item below.
  if (text.find(',') == std::string_view::npos && !ParseColour(text)) {
    problem = "--palette takes " + PaletteThemeNames() + " or colours separated by ',', not '" +
              std::string(text) + "'";
    return std::nullopt;
  }
  std::vector<TColor> colours;
  for (std::size_t at = 0;;) {
    // Items are cut at top-level commas only and are not trimmed, so ParseColour gets each exactly
    // as written.
    const std::size_t end = ItemEnd(text, at);
    const std::string_view item = text.substr(at, end - at);
    const std::optional<TColor> colour = ParseColour(item);
    if (!colour) {
      problem = "--palette: '" + std::string(item) + "' is no colour (" + ColourForms() + ")";
      return std::nullopt;
    }
    colours.push_back(*colour);
    if (end == text.size()) break;
    at = end + 1;
  }
  return colours;
}

std::optional<std::vector<TColor>> MakeColourTable(std::span<const TColor> colours,
                                                   std::size_t size) {
  const std::size_t count = colours.size();
  // Exactly size colours are used as given, whatever their number.
  if (count == size && size >= 1) return std::vector<TColor>(colours.begin(), colours.end());
  // Otherwise count/2 ramps of 2*size/count entries must fill size exactly, so both must be even,
  // count at most size, and 2*size a multiple of count. Example: size 8 takes 2, 4 or 8 colours; 6
  // fails since 16 % 6 is 4.
  if (size < 2 || size % 2 != 0 || count < 2 || count % 2 != 0 || count > size ||
      (2 * size) % count != 0)
    return std::nullopt;
  std::vector<TColor> table;
  // With two colours each gets a ramp of its own, n = size/2 entries rising from black and ending
  // at the colour, not a ramp from one colour to the other. Example: size 8 gives n 4 and step 64,
  // and a channel of 255 becomes 64, 128, 192, 255.
  if (count == 2) {
    const std::uint32_t n = static_cast<std::uint32_t>(size / 2);
    const std::uint32_t step = 256 / n;
    for (const TColor full : colours) {
      for (std::uint32_t k = 1; k < n; ++k)
        table.push_back(EachChannel(
            full, 0, [&](std::uint32_t v, std::uint32_t) { return (v * step * k + 127) / 255; }));
      table.push_back(full);
    }
    return table;
  }
  // count is below size here, so n is above 2 and n - 1 is never zero in the division below.
  const std::uint32_t n = static_cast<std::uint32_t>(2 * size / count);  // each ramp's entries
  for (std::size_t r = 0; r < count; r += 2)
    for (std::uint32_t k = 0; k < n; ++k)
      table.push_back(
          EachChannel(colours[r], colours[r + 1], [&](std::uint32_t a, std::uint32_t b) {
            // Each channel is interpolated from colours[r] to colours[r + 1] and rounded to
            // nearest: with n 4, a channel from 0 to 255 gives 0, 85, 170, 255.
            return (a * (n - 1 - k) + b * k + (n - 1) / 2) / (n - 1);
          }));
  return table;
}

std::string TableColourCounts(std::size_t size) {
  std::vector<std::size_t> counts;
  // Only the count of colours matters to MakeColourTable's rules, so any colours serve as a probe.
  // Size 8 yields "2, 4 or 8", an odd size only itself; each accepted count builds a whole table,
  // so the work grows with the square of size.
  for (std::size_t count = 1; count <= size; ++count) {
    const std::vector<TColor> probe(count, 0);
    if (MakeColourTable(probe, size)) counts.push_back(count);
  }
  std::string out;
  for (std::size_t i = 0; i < counts.size(); ++i)
    out += (i == 0 ? "" : i + 1 == counts.size() ? " or " : ", ") + std::to_string(counts[i]);
  return out;
}

// shown_ starts as a copy of pixels_, index for index; every member below keeps the two the same
// length.
TPictureColours::TPictureColours(const TDrawingKind& kind)
    : pixels_(kind.Palette()), shown_(pixels_) {}

TPictureColours::TPictureColours(const TDrawingKind& kind,
                                 const std::optional<std::vector<TColor>>& table,
                                 std::optional<TColor> background, bool transparent)
    : TPictureColours(kind) {
  if (table) {
    // The table replaces every entry but 0, the background, so it needs one colour fewer than the
    // palette.
    if (table->size() + 1 != pixels_.size())
      throw Exception("The colour table has " + std::to_string(table->size()) +
                      " colours, the drawing's " + std::to_string(pixels_.size() - 1) + ".");
    std::copy(table->begin(), table->end(), shown_.begin() + 1);
  }
  // transparent is handled after background and so overrides it: entry 0 becomes black and
  // transparent_ is set to index 0.
  if (background) shown_[0] = *background;
  if (transparent) {
    shown_[0] = clBlack;
    transparent_ = 0;
  }
  // own_ holds only when no shown colour differs from the type's and transparent_ tests false.
  own_ = shown_ == pixels_ && !transparent_;
}

std::vector<TColor> TPictureColours::Shown(std::span<const TColor> typeColours) const {
  // A colour the type's palette holds twice is shown as its first entry.
  std::map<TColor, TColor> chosen;
  for (std::size_t i = 0; i < pixels_.size(); ++i) chosen.emplace(pixels_[i], shown_[i]);
  std::vector<TColor> out;
  for (const TColor c : typeColours) {
    const auto it = chosen.find(c);
    // Unlike Shown(TColor), which hands an unknown colour back, this throws.
    if (it == chosen.end()) throw Exception("A loop's palette has a colour outside the drawing's.");
    out.push_back(it->second);
  }
  return out;
}

namespace {

// Each pixel of bitmap, an index into own, in its shown colour; where
// backdrop is given, index 0 (the background) shows the backdrop's pixel.
void RecolourRows(TBitmap& bitmap, std::span<const TColor> own, std::span<const TColor> shown,
                  const TBitmap* backdrop) {
  // index turns each pixel of a row into its entry's position in own; line holds one byte per
  // pixel, and pixels is the shown colours in that same order.
  const TPaletteIndex index(own);
  std::vector<std::uint32_t> pixels;
  for (const TColor c : shown) pixels.push_back(TBitmap::ToPixel(c));
  std::vector<std::uint8_t> line(static_cast<std::size_t>(bitmap.Width()));
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint32_t* row = bitmap.ScanLine(y);
    // The row is first read into indices and only then overwritten in place, so no pixel is looked
    // up after it changed.
    index.IndexRow({row, line.size()}, line.data());
    if (backdrop == nullptr) {
      for (std::size_t x = 0; x < line.size(); ++x) row[x] = pixels[line[x]];
    } else {
      const std::uint32_t* photo = backdrop->ScanLine(y);
      // With a backdrop, index 0 takes the photo's pixel and shown_[0] goes unused.
      for (std::size_t x = 0; x < line.size(); ++x)
        row[x] = line[x] == 0 ? photo[x] : pixels[line[x]];
    }
  }
}

}  // namespace

void TPictureColours::Recolour(TBitmap& bitmap) const {
  RecolourRows(bitmap, pixels_, shown_, nullptr);
}

void TPictureColours::Recolour(TBitmap& bitmap, const TBitmap& backdrop) const {
  // RecolourRows reads the backdrop at the bitmap's own coordinates, so both must have the same
  // size.
  if (backdrop.Width() != bitmap.Width() || backdrop.Height() != bitmap.Height())
    throw Exception("The photo has another size than the picture.");
  RecolourRows(bitmap, pixels_, shown_, &backdrop);
}

TColor TPictureColours::Shown(TColor typeColour) const {
  // The first entry matching the colour wins, as in the map above; a colour outside the palette is
  // returned unchanged.
  for (std::size_t i = 0; i < pixels_.size(); ++i)
    if (pixels_[i] == typeColour) return shown_[i];
  return typeColour;
}
