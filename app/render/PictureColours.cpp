#include "app/render/PictureColours.h"

#include <array>
#include <cctype>
#include <map>

#include "platform/Exceptions.h"
#include "platform/PaletteIndex.h"
#include "platform/Text.h"

namespace {

struct TNamedColour {
  std::string_view name;
  TColor rgb;  // 0xRRGGBB, as written
};

constexpr std::array<TNamedColour, 24> kColourNames = {{
    {"black", 0x000000},  {"white", 0xFFFFFF},   {"red", 0xFF0000},     {"lime", 0x00FF00},
    {"green", 0x008000},  {"blue", 0x0000FF},    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},
    {"aqua", 0x00FFFF},   {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"orange", 0xFFA500},
    {"purple", 0x800080}, {"gray", 0x808080},    {"grey", 0x808080},    {"silver", 0xC0C0C0},
    {"maroon", 0x800000}, {"navy", 0x000080},    {"teal", 0x008080},    {"olive", 0x808000},
    {"pink", 0xFFC0CB},   {"gold", 0xFFD700},    {"brown", 0xA52A2A},   {"violet", 0xEE82EE},
}};

constexpr std::array<TPaletteTheme, 4> kThemes = {{
    {"warp", "#ff0000,#00ff00"},
    {"hyperspace", "#3070ff,#ffffff"},
    {"mono", "#ffffff,#ffffff"},
    {"fire", "#300000,#ff4000,#ff4000,#ffff90"},
}};

// 0xRRGGBB as the platform's 0x00BBGGRR.
constexpr TColor FromRgb(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::uint32_t Channel(TColor c, int shift) { return (c >> shift) & 0xFF; }

// Each channel of f(channel of a, channel of b).
template <typename F>
TColor EachChannel(TColor a, TColor b, F f) {
  TColor out = 0;
  for (const int shift : {0, 8, 16})
    out |= (f(Channel(a, shift), Channel(b, shift)) & 0xFF) << shift;
  return out;
}

}  // namespace

std::optional<TColor> ParseColour(std::string_view text) {
  if (text.size() == 7 && text[0] == '#') {
    std::uint32_t rgb = 0;
    for (const char c : text.substr(1)) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      rgb = rgb << 4 | static_cast<std::uint32_t>(
                           std::isdigit(static_cast<unsigned char>(c))
                               ? c - '0'
                               : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    return FromRgb(rgb);
  }
  for (const TNamedColour& named : kColourNames)
    if (SameName(text, named.name)) return FromRgb(named.rgb);
  return std::nullopt;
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
  for (const TPaletteTheme& theme : kThemes)
    if (SameName(text, theme.name)) text = theme.colours;
  if (text.find(',') == std::string_view::npos && !ParseColour(text)) {
    problem = "--palette takes " + PaletteThemeNames() + " or colours separated by ',', not '" +
              std::string(text) + "'";
    return std::nullopt;
  }
  std::vector<TColor> colours;
  for (std::size_t at = 0;;) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    const std::string_view item = text.substr(at, end - at);
    const std::optional<TColor> colour = ParseColour(item);
    if (!colour) {
      problem = "--palette: '" + std::string(item) +
                "' is no colour (#rrggbb or a name: " + ColourNames() + ")";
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
  if (count == size && size >= 1) return std::vector<TColor>(colours.begin(), colours.end());
  if (size < 2 || size % 2 != 0 || count < 2 || count % 2 != 0 || count > size ||
      (2 * size) % count != 0)
    return std::nullopt;
  std::vector<TColor> table;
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
  const std::uint32_t n = static_cast<std::uint32_t>(2 * size / count);  // each ramp's entries
  for (std::size_t r = 0; r < count; r += 2)
    for (std::uint32_t k = 0; k < n; ++k)
      table.push_back(
          EachChannel(colours[r], colours[r + 1], [&](std::uint32_t a, std::uint32_t b) {
            return (a * (n - 1 - k) + b * k + (n - 1) / 2) / (n - 1);
          }));
  return table;
}

std::string TableColourCounts(std::size_t size) {
  std::vector<std::size_t> counts;
  for (std::size_t count = 1; count <= size; ++count) {
    const std::vector<TColor> probe(count, 0);
    if (MakeColourTable(probe, size)) counts.push_back(count);
  }
  std::string out;
  for (std::size_t i = 0; i < counts.size(); ++i)
    out += (i == 0 ? "" : i + 1 == counts.size() ? " or " : ", ") + std::to_string(counts[i]);
  return out;
}

TPictureColours::TPictureColours(const TDrawingKind& kind)
    : pixels_(kind.Palette()), shown_(pixels_) {}

TPictureColours::TPictureColours(const TDrawingKind& kind,
                                 const std::optional<std::vector<TColor>>& table,
                                 std::optional<TColor> background, bool transparent)
    : TPictureColours(kind) {
  if (table) {
    if (table->size() + 1 != pixels_.size())
      throw Exception("The colour table has " + std::to_string(table->size()) +
                      " colours, the drawing's " + std::to_string(pixels_.size() - 1) + ".");
    std::copy(table->begin(), table->end(), shown_.begin() + 1);
  }
  if (background) shown_[0] = *background;
  if (transparent) {
    shown_[0] = clBlack;
    transparent_ = 0;
  }
  own_ = shown_ == pixels_ && !transparent_;
}

std::vector<TColor> TPictureColours::Shown(std::span<const TColor> typeColours) const {
  // A colour the type's palette holds twice is shown as its first entry.
  std::map<TColor, TColor> chosen;
  for (std::size_t i = 0; i < pixels_.size(); ++i) chosen.emplace(pixels_[i], shown_[i]);
  std::vector<TColor> out;
  for (const TColor c : typeColours) {
    const auto it = chosen.find(c);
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
  const TPaletteIndex index(own);
  std::vector<std::uint32_t> pixels;
  for (const TColor c : shown) pixels.push_back(TBitmap::ToPixel(c));
  std::vector<std::uint8_t> line(static_cast<std::size_t>(bitmap.Width()));
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint32_t* row = bitmap.ScanLine(y);
    index.IndexRow({row, line.size()}, line.data());
    if (backdrop == nullptr) {
      for (std::size_t x = 0; x < line.size(); ++x) row[x] = pixels[line[x]];
    } else {
      const std::uint32_t* photo = backdrop->ScanLine(y);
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
  if (backdrop.Width() != bitmap.Width() || backdrop.Height() != bitmap.Height())
    throw Exception("The photo has another size than the picture.");
  RecolourRows(bitmap, pixels_, shown_, &backdrop);
}

TColor TPictureColours::Shown(TColor typeColour) const {
  for (std::size_t i = 0; i < pixels_.size(); ++i)
    if (pixels_[i] == typeColour) return shown_[i];
  return typeColour;
}
