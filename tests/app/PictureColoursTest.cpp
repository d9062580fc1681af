// The colours a file shows: the colour texts, the tables --palette makes,
// and what the encoders are handed.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/render/PictureColours.h"
#include "drawing/DWarp.h"

namespace {

// 0xRRGGBB, as a colour is written, in the platform's 0x00BBGGRR.
constexpr TColor Rgb(std::uint32_t rgb) {
  // Swaps the red and blue bytes and leaves green in place; for example, 0xFF8000 becomes
  // 0x0080FF. Because it is constexpr, the case tables below can call it.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The colour at position i is 0x010203 times (i + 1), so position 0 is 0x010203 and position 1 is
// 0x020406. For counts up to 85 no channel carries into the next byte, so every colour is distinct
// and none is black. The tests use at most 66.
std::vector<TColor> Colours(std::size_t count) {
  std::vector<TColor> colours;
  for (std::size_t i = 0; i < count; ++i) colours.push_back(Rgb(0x010203 * (i + 1)));
  return colours;
}

}  // namespace

TEST(PictureColours, ColourTexts) {
  // Each text is paired with the colour ParseColour must give, or with nullopt where it is
  // refused. A three-digit hex doubles each digit, so #f80 gives FF8800. An rgb() channel above
  // 255, missing, extra, empty, signed, fractional or split by a space is refused. Spaces outside
  // rgb() are not trimmed, and a hex without its '#' is refused.
  const std::pair<const char*, std::optional<TColor>> cases[] = {
      {"#ff8000", Rgb(0xFF8000)},
      {"#FF8000", Rgb(0xFF8000)},
      {"#000000", Rgb(0x000000)},
      {"#ffffff", Rgb(0xFFFFFF)},
      {"#0a0B0c", Rgb(0x0A0B0C)},
      {"#f80", Rgb(0xFF8800)},
      {"#F8a", Rgb(0xFF88AA)},
      {"#000", Rgb(0x000000)},
      {"#fff", Rgb(0xFFFFFF)},
      {"#123", Rgb(0x112233)},
      {"navy", Rgb(0x000080)},
      {"Navy", Rgb(0x000080)},
      {"NAVY", Rgb(0x000080)},
      {"lime", Rgb(0x00FF00)},
      {"grey", Rgb(0x808080)},
      // The CSS values where another naming differs.
      {"gray", Rgb(0x808080)},
      {"green", Rgb(0x008000)},
      {"maroon", Rgb(0x800000)},
      {"purple", Rgb(0x800080)},
      {"RebeccaPurple", Rgb(0x663399)},
      {"aliceblue", Rgb(0xF0F8FF)},
      {"yellowgreen", Rgb(0x9ACD32)},
      {"lightgoldenrodyellow", Rgb(0xFAFAD2)},
      {"darkslategrey", Rgb(0x2F4F4F)},
      {"rgb(255,128,0)", Rgb(0xFF8000)},
      {"rgb( 255 , 128 ,0 )", Rgb(0xFF8000)},
      {"RGB(0,0,0)", Rgb(0x000000)},
      {"rgb(1,2,3)", Rgb(0x010203)},
      {"rgb(255,255,255)", Rgb(0xFFFFFF)},
      {"rgb(007,0,0)", Rgb(0x070000)},
      {"rgb(256,0,0)", std::nullopt},
      {"rgb(0,0,256)", std::nullopt},
      {"rgb(1000,0,0)", std::nullopt},
      {"rgb(1,2)", std::nullopt},
      {"rgb(1,2,3,4)", std::nullopt},
      {"rgb(1,,3)", std::nullopt},
      {"rgb(-1,0,0)", std::nullopt},
      {"rgb(1.5,0,0)", std::nullopt},
      {"rgb(1 2,0,0)", std::nullopt},
      {"rgb(1,2,3", std::nullopt},
      {"rgb 1,2,3)", std::nullopt},
      {"rgba(1,2,3)", std::nullopt},
      {"rgb()", std::nullopt},
      {"#ff", std::nullopt},
      {"#ff80", std::nullopt},
      {"#ff800", std::nullopt},
      {"#ff80000", std::nullopt},
      {"#gg0000", std::nullopt},
      {"#ggg", std::nullopt},
      {"ff8000", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
      {"navyblue", std::nullopt},
      {"nav", std::nullopt},
      {"transparent", std::nullopt},
      {" red", std::nullopt},
      {"0x00ff00", std::nullopt},
  };
  // The streamed text names the failing case, since every check shares one test.
  for (const auto& [text, colour] : cases) EXPECT_EQ(ParseColour(text), colour) << text;
}

// Every CSS name is known, and no two names that differ only in "gray" and
// "grey" differ in colour.
TEST(PictureColours, EveryCssName) {
  // The forms description must state the count of CSS names. The loop below then checks each name
  // on its own.
  const std::string forms = ColourForms();
  EXPECT_NE(forms.find("148 CSS names"), std::string::npos) << forms;
  for (const char* name : {"aliceblue",
                           "antiquewhite",
                           "aqua",
                           "aquamarine",
                           "azure",
                           "beige",
                           "bisque",
                           "black",
                           "blanchedalmond",
                           "blue",
                           "blueviolet",
                           "brown",
                           "burlywood",
                           "cadetblue",
                           "chartreuse",
                           "chocolate",
                           "coral",
                           "cornflowerblue",
                           "cornsilk",
                           "crimson",
                           "cyan",
                           "darkblue",
                           "darkcyan",
                           "darkgoldenrod",
                           "darkgray",
                           "darkgreen",
                           "darkgrey",
                           "darkkhaki",
                           "darkmagenta",
                           "darkolivegreen",
                           "darkorange",
                           "darkorchid",
                           "darkred",
                           "darksalmon",
                           "darkseagreen",
                           "darkslateblue",
                           "darkslategray",
                           "darkslategrey",
                           "darkturquoise",
                           "darkviolet",
                           "deeppink",
                           "deepskyblue",
                           "dimgray",
                           "dimgrey",
                           "dodgerblue",
                           "firebrick",
                           "floralwhite",
                           "forestgreen",
                           "fuchsia",
                           "gainsboro",
                           "ghostwhite",
                           "gold",
                           "goldenrod",
                           "gray",
                           "green",
                           "greenyellow",
                           "grey",
                           "honeydew",
                           "hotpink",
                           "indianred",
                           "indigo",
                           "ivory",
                           "khaki",
                           "lavender",
                           "lavenderblush",
                           "lawngreen",
                           "lemonchiffon",
                           "lightblue",
                           "lightcoral",
                           "lightcyan",
                           "lightgoldenrodyellow",
                           "lightgray",
                           "lightgreen",
                           "lightgrey",
                           "lightpink",
                           "lightsalmon",
                           "lightseagreen",
                           "lightskyblue",
                           "lightslategray",
                           "lightslategrey",
                           "lightsteelblue",
                           "lightyellow",
                           "lime",
                           "limegreen",
                           "linen",
                           "magenta",
                           "maroon",
                           "mediumaquamarine",
                           "mediumblue",
                           "mediumorchid",
                           "mediumpurple",
                           "mediumseagreen",
                           "mediumslateblue",
                           "mediumspringgreen",
                           "mediumturquoise",
                           "mediumvioletred",
                           "midnightblue",
                           "mintcream",
                           "mistyrose",
                           "moccasin",
                           "navajowhite",
                           "navy",
                           "oldlace",
                           "olive",
                           "olivedrab",
                           "orange",
                           "orangered",
                           "orchid",
                           "palegoldenrod",
                           "palegreen",
                           "paleturquoise",
                           "palevioletred",
                           "papayawhip",
                           "peachpuff",
                           "peru",
                           "pink",
                           "plum",
                           "powderblue",
                           "purple",
                           "rebeccapurple",
                           "red",
                           "rosybrown",
                           "royalblue",
                           "saddlebrown",
                           "salmon",
                           "sandybrown",
                           "seagreen",
                           "seashell",
                           "sienna",
                           "silver",
                           "skyblue",
                           "slateblue",
                           "slategray",
                           "slategrey",
                           "snow",
                           "springgreen",
                           "steelblue",
                           "tan",
                           "teal",
                           "thistle",
                           "tomato",
                           "turquoise",
                           "violet",
                           "wheat",
                           "white",
                           "whitesmoke",
                           "yellow",
                           "yellowgreen"}) {
    // Every name must parse, whether or not it has a gray or grey twin.
    EXPECT_TRUE(ParseColour(name)) << name;
    std::string other = name;
    // Replacing the character at at + 2, the 'a' of "gray", turns "darkslategray" into
    // "darkslategrey". Only the gray spelling is rewritten; the grey names are reached as the
    // twins of their gray partners.
    if (const std::size_t at = other.find("gray"); at != std::string::npos) {
      other[at + 2] = 'e';
      EXPECT_EQ(ParseColour(name), ParseColour(other)) << name;
    }
  }
}

// A list of colours is cut at the commas between colours, not inside
// rgb(r,g,b).
TEST(PictureColours, PaletteListsOfEveryForm) {
  std::string problem;
  // Mixes a three-digit hex, a name, an rgb() with spaces and commas inside it, and a mixed-case
  // name. The commas inside rgb(1, 2 ,3) must not split the list.
  const auto colours = ParsePaletteColours("#f80,white,rgb(1, 2 ,3),RebeccaPurple", problem);
  ASSERT_TRUE(colours) << problem;
  EXPECT_EQ(*colours,
            (std::vector<TColor>{Rgb(0xFF8800), Rgb(0xFFFFFF), Rgb(0x010203), Rgb(0x663399)}));
  // Each list has one bad or empty item, at the end or at the start.
  for (const char* refused : {"#f80,#ff", "red,rgb(256,0,0)", "red,rgb(1,2)", "red,", ",red"}) {
    // The message is cleared first, so a message left by an earlier case cannot satisfy the check
    // below.
    problem.clear();
    EXPECT_FALSE(ParsePaletteColours(refused, problem)) << refused;
    EXPECT_NE(problem.find("is no colour"), std::string::npos) << refused << ": " << problem;
  }
}

// Which counts make a table of 32: the last accepted and the first refused
// around each.
TEST(PictureColours, CountsThatMakeATable) {
  // The counts 0 to 66 pass every power of two up to 64 and the counts beside it. Only 2, 4, 8, 16
  // and 32 are accepted for a table of 32, so 1, 64 and every count in between are refused. Each
  // accepted table has exactly 32 entries.
  for (std::size_t count = 0; count <= 66; ++count) {
    const bool makes = count == 2 || count == 4 || count == 8 || count == 16 || count == 32;
    const auto table = MakeColourTable(Colours(count), 32);
    EXPECT_EQ(table.has_value(), makes) << count;
    if (table) {
      EXPECT_EQ(table->size(), 32u) << count;
    }
  }
  // The text names exactly the accepted counts, for use in a refusal message.
  EXPECT_EQ(TableColourCounts(32), "2, 4, 8, 16 or 32");

  // A table of one takes one colour, itself.
  EXPECT_EQ(MakeColourTable(Colours(1), 1), Colours(1));
  // Both no colour and two colours are refused for a table of one.
  for (const std::size_t count : {0u, 2u})
    EXPECT_FALSE(MakeColourTable(Colours(count), 1)) << count;
  EXPECT_EQ(TableColourCounts(1), "1");
}

// Two colours are ramps as the warp's own: red and lime are its table, each
// shade of another colour its channels times 16k / 255, rounded.
TEST(PictureColours, TwoColoursMakeTheWarpsRamps) {
  std::string problem;
  // The warp theme and red with lime must both give exactly the type's own WarpColors table.
  const auto warp = ParsePaletteColours("warp", problem);
  ASSERT_TRUE(warp) << problem;
  const auto redLime = ParsePaletteColours("red,lime", problem);
  ASSERT_TRUE(redLime) << problem;
  const std::vector<TColor> table(WarpColors.begin(), WarpColors.end());
  EXPECT_EQ(MakeColourTable(*warp, 32), table);
  EXPECT_EQ(MakeColourTable(*redLime, 32), table);

  // With two colours, indices 0 to 15 shade the first colour and 16 to 31 shade the second. The
  // last shade of each ramp is the colour itself: index 15 is 0x804021 and index 31 is white.
  // White's first shade is 0x101010.
  const auto made = MakeColourTable(std::vector{Rgb(0x804021), Rgb(0xFFFFFF)}, 32);
  ASSERT_TRUE(made);
  // 0x80 * 16 / 255 = 8.03, 0x40 * 16 / 255 = 4.02, 0x21 * 16 / 255 = 2.07;
  // shade 8: 64.25, 32.13, 16.56.
  EXPECT_EQ((*made)[0], Rgb(0x080402));
  EXPECT_EQ((*made)[7], Rgb(0x402011));
  EXPECT_EQ((*made)[14], Rgb(0x783C1F));
  EXPECT_EQ((*made)[15], Rgb(0x804021));
  EXPECT_EQ((*made)[16], Rgb(0x101010));
  EXPECT_EQ((*made)[31], Rgb(0xFFFFFF));
}

// More colours are the ramps' first and last shades, in pairs; 32 are the
// table itself.
TEST(PictureColours, MoreColoursAreTheRampsEnds) {
  // With four colours, each pair is a 16-shade ramp from its first colour to its second. From
  // black to F0F0F0, shade k is 240 k / 15 = 16 k, so index 1 is 0x10 and index 8 is 0x80.
  const auto four =
      MakeColourTable(std::vector{Rgb(0x000000), Rgb(0xF0F0F0), Rgb(0xFF0000), Rgb(0x0000FF)}, 32);
  ASSERT_TRUE(four);
  EXPECT_EQ((*four)[0], Rgb(0x000000));
  EXPECT_EQ((*four)[1], Rgb(0x101010));
  EXPECT_EQ((*four)[8], Rgb(0x808080));
  EXPECT_EQ((*four)[15], Rgb(0xF0F0F0));
  EXPECT_EQ((*four)[16], Rgb(0xFF0000));
  EXPECT_EQ((*four)[31], Rgb(0x0000FF));
  // Between the ends the shades are rounded to the nearest: 10 k / 15 from
  // 0 to 10 over 16 shades, 0.67 at k = 1, 1.33 at k = 2, 5.33 at k = 8.
  const auto rounded =
      MakeColourTable(std::vector{Rgb(0x000000), Rgb(0x0A0A0A), Rgb(0x0A0A0A), Rgb(0x000000)}, 32);
  ASSERT_TRUE(rounded);
  EXPECT_EQ((*rounded)[1], Rgb(0x010101));
  EXPECT_EQ((*rounded)[2], Rgb(0x010101));
  EXPECT_EQ((*rounded)[8], Rgb(0x050505));
  EXPECT_EQ((*rounded)[17], Rgb(0x090909));
  // Sixteen colours make 8 ramps of 4 entries each. Index 3 ends the first ramp on the second
  // colour, and index 4 starts the next ramp on the third colour.
  const auto sixteen = MakeColourTable(Colours(16), 32);
  ASSERT_TRUE(sixteen);
  EXPECT_EQ((*sixteen)[0], Colours(16)[0]);
  EXPECT_EQ((*sixteen)[3], Colours(16)[1]);
  EXPECT_EQ((*sixteen)[4], Colours(16)[2]);
  EXPECT_EQ((*sixteen)[31], Colours(16)[15]);
  // With 32 colours there is nothing to fill in, so the table is the colours in their given order.
  EXPECT_EQ(MakeColourTable(Colours(32), 32), Colours(32));
}

TEST(PictureColours, PaletteTexts) {
  // Theme names are matched in any case. A single colour such as "red" passes the parser, although
  // MakeColourTable refuses one colour for a table of 32.
  const std::pair<const char*, bool> cases[] = {
      {"warp", true},       {"hyperspace", true},    {"mono", true},      {"fire", true},
      {"red,lime", true},   {"#102030,navy", true},  {"Warp", true},      {"red", true},
      {"", false},          {"nocolour", false},     {"red,", false},     {",red", false},
      {"red,,lime", false}, {"red,nocolour", false}, {"red;lime", false},
  };
  for (const auto& [text, accepted] : cases) {
    std::string problem;
    EXPECT_EQ(ParsePaletteColours(text, problem).has_value(), accepted) << text << ": " << problem;
    // A problem is reported exactly when the text is refused, and never alongside an accepted
    // list.
    EXPECT_EQ(problem.empty(), accepted) << text;
  }
  // Every theme makes a table.
  for (const TPaletteTheme& theme : PaletteThemes()) {
    std::string problem;
    const auto colours = ParsePaletteColours(theme.name, problem);
    ASSERT_TRUE(colours) << theme.name;
    EXPECT_TRUE(MakeColourTable(*colours, 32)) << theme.name;
  }
}

// What the encoders are handed: the type's palette to index the pixels by,
// and the chosen colours by the same indices; a loop frame's palette turned
// into them colour by colour.
TEST(PictureColours, TheChosenColoursByTheTypesIndices) {
  const TDrawingKind& kind = WarpKind();
  // With no table, no background and no transparency, the colours are the type's own, and Shown is
  // the warp's palette at turn 0.
  const TPictureColours own(kind, std::nullopt, std::nullopt, false);
  EXPECT_TRUE(own.Own());
  EXPECT_EQ(std::vector<TColor>(own.Shown().begin(), own.Shown().end()), WarpPalette(0));
  // A chosen table equal to the warp's own, with a black background, still counts as own.
  EXPECT_TRUE(TPictureColours(kind, MakeColourTable(std::vector{Rgb(0xFF0000), Rgb(0x00FF00)}, 32),
                              Rgb(0x000000), false)
                  .Own());

  const std::vector<TColor> table = Colours(32);
  const TPictureColours chosen(kind, table, Rgb(0x123456), false);
  EXPECT_FALSE(chosen.Own());
  // The pixels stay indexed by the warp's palette. Only the shown colours change.
  EXPECT_EQ(std::vector<TColor>(chosen.Pixels().begin(), chosen.Pixels().end()), WarpPalette(0));
  // Shown has the background at index 0 and the 32 table entries at 1 to 32.
  ASSERT_EQ(chosen.Shown().size(), 33u);
  EXPECT_EQ(chosen.Shown()[0], Rgb(0x123456));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(chosen.Shown()[1 + i], table[i]) << i;
  // For turn k, shown entry i + 1 takes table[(i + k) % 32]; at k = 31 and i = 1 that is table[0].
  // The background at index 0 never turns.
  for (const int k : {0, 1, 31}) {
    const std::vector<TColor> frame = chosen.Shown(WarpPalette(k));
    EXPECT_EQ(frame[0], Rgb(0x123456)) << k;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(frame[1 + i], table[(i + k) % 32]) << k << " " << i;
  }
  EXPECT_EQ(chosen.Transparent(), std::nullopt);

  // Asking for transparency with nothing chosen makes the colours no longer own and names index 0,
  // the background, as transparent.
  const TPictureColours clear(kind, std::nullopt, std::nullopt, true);
  EXPECT_FALSE(clear.Own());
  EXPECT_EQ(clear.Transparent(), 0);
  // A table of 31 colours does not fit the type's 32 indices, so the constructor throws.
  EXPECT_THROW(TPictureColours(kind, Colours(31), std::nullopt, false), Exception);
}

// A BMP's pixels, each turned into the chosen colour of its index; a pixel
// outside the type's palette is refused.
TEST(PictureColours, RecolouringABitmap) {
  // The 3×2 bitmap is filled with i / 3 as the row and i % 3 as the column.
  const TPictureColours chosen(WarpKind(), Colours(32), Rgb(0xFFFFFF), false);
  TBitmap bitmap(3, 2);
  const TColor drawn[] = {clBlack,        WarpColors[0],  WarpColors[31],
                          WarpColors[15], WarpColors[16], clBlack};
  for (int i = 0; i < 6; ++i) bitmap.ScanLine(i / 3)[i % 3] = TBitmap::ToPixel(drawn[i]);
  // Black pixels take the background colour, white here, and WarpColors[j] takes Colours(32)[j].
  chosen.Recolour(bitmap);
  const TColor expected[] = {Rgb(0xFFFFFF),   Colours(32)[0],  Colours(32)[31],
                             Colours(32)[15], Colours(32)[16], Rgb(0xFFFFFF)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bitmap.Pixel(i % 3, i / 3), expected[i]) << i;
  // The test counts 0x010101 as outside the warp's palette, so Recolour throws on that one pixel.
  bitmap.ScanLine(1)[2] = TBitmap::ToPixel(0x010101);
  EXPECT_THROW(chosen.Recolour(bitmap), Exception);
}
