#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/DrawingKind.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"

// The colours a picture's file shows (--palette, --background). The drawing
// draws in its type's palette, whose entry 0 is the background and whose
// other entries are its colour table; the file shows each pixel by its index
// there, in the chosen colour of the same index.

// A colour as "#rgb" or "#rrggbb" (either case), "rgb(r,g,b)" (each 0 to
// 255, spaces around each allowed) or one of the CSS colour names (any
// case); nothing for any other text.
std::optional<TColor> ParseColour(std::string_view text);

// The forms ParseColour takes, as messages name them.
std::string ColourForms();
// The colour names ParseColour takes, "aliceblue, antiquewhite, ...".
std::string ColourNames();

// The named palettes --palette takes, each a list of colours as one's own
// would be written; the first, "warp", is the type's own table.
struct TPaletteTheme {
  std::string_view name;
  std::string_view colours;
};
std::span<const TPaletteTheme> PaletteThemes();
// Their names, "warp, hyperspace, ...".
std::string PaletteThemeNames();

// --palette's value: a theme's name or colours separated by ',' (or one
// colour, for a table of one). Returns
// the colours, or nothing with the problem to report.
std::optional<std::vector<TColor>> ParsePaletteColours(std::string_view text, std::string& problem);

// A colour table of size entries made of colours: two colours make two
// ramps of size / 2, each from its darkest shade to the full colour as the
// warp's table is (step k of n: k * 256 / n of each channel, the last the
// colour); 4, 8, 16, ... colours, up to size, are taken in pairs as the
// first and last entries of as many ramps of equal length, the entries
// between evenly spaced; size colours (one, for a table of one) are the
// table itself. Nothing for a count that makes no such table.
std::optional<std::vector<TColor>> MakeColourTable(std::span<const TColor> colours,
                                                   std::size_t size);

// The counts of colours that make a table of size entries: "2, 4, 8, 16 or 32",
// "1".
std::string TableColourCounts(std::size_t size);

// What a file shows of a picture of one drawing type.
class TPictureColours {
 public:
  // The type's own colours: every file as the type's palette says.
  explicit TPictureColours(const TDrawingKind& kind);
  // table (of the type's table's size) in place of the type's table, if
  // given; background in place of its background, if given; transparent:
  // the background's index is to be shown transparent (its colour black).
  TPictureColours(const TDrawingKind& kind, const std::optional<std::vector<TColor>>& table,
                  std::optional<TColor> background, bool transparent);

  // Whether the file shows the type's own colours, opaque.
  bool Own() const { return own_; }
  // The type's palette: what the pixels are indexed by.
  std::span<const TColor> Pixels() const { return pixels_; }
  // The colours the file shows, by the same indices.
  std::span<const TColor> Shown() const { return shown_; }
  // The index shown transparent, if any.
  std::optional<int> Transparent() const { return transparent_; }
  // A colour of the type's palette in its chosen colour; any other as it is.
  TColor Shown(TColor typeColour) const;
  // A palette of the type's colours (a loop frame's) in the chosen ones.
  std::vector<TColor> Shown(std::span<const TColor> typeColours) const;
  // Every pixel of bitmap in its chosen colour. Raises Exception for a
  // pixel outside the type's palette.
  void Recolour(TBitmap& bitmap) const;
  // The same, but every pixel of the background (the type's entry 0) takes
  // backdrop's pixel at its place instead: the picture over a photo, of the
  // bitmap's size.
  void Recolour(TBitmap& bitmap, const TBitmap& backdrop) const;

 private:
  std::vector<TColor> pixels_, shown_;
  std::optional<int> transparent_;
  bool own_ = true;
};
