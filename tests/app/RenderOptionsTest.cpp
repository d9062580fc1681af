#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/render/PictureColours.h"
#include "app/render/RenderOptions.h"
#include "app/render/RenderUsage.h"
#include "drawing/DrawingKinds.h"
#include "platform/Conversions.h"
#include "tests/support/TempFolder.h"

namespace {

struct ParseCase {
  std::vector<std::string> args;
  bool accepted;
  // What the accepted command line must have set; may be null.
  bool (*check)(const RenderOptions&) = nullptr;
};

// n colours for --palette, "#000001,#000002,...".
std::string Many(int n) {
  std::string colours;
  for (int i = 1; i <= n; ++i) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06x", i);
    colours += (i > 1 ? "," : "") + std::string(colour);
  }
  return colours;
}

// Texts that must be read as they are: the last of five value texts.
std::vector<std::string> Texts(std::string last) { return {"2", "2", "3", "3", std::move(last)}; }

// Each case's command line read alone: accepted or not, and what it gave.
void CheckParseCases(std::span<const ParseCase> cases) {
  for (const ParseCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    RenderOptions o;
    std::vector<std::string> names;
    const std::string problem = ParseRenderOptions(c.args, o, names);
    EXPECT_EQ(problem.empty(), c.accepted) << problem;
    if (c.accepted && c.check) {
      EXPECT_TRUE(c.check(o));
    }
  }
}

}  // namespace

// The bounds of every number option, the last value accepted and the first
// refused on either side, and the forms an option can be written in. Only
// the command line is read; nothing is drawn.
TEST(RenderOptions, BoundsAndForms) {
  using O = const RenderOptions&;
  const ParseCase cases[] = {
      {{"--frames", "1", "-o", "a.gif"}, true, [](O o) { return o.frames == 1; }},
      {{"--frames", "1000", "-o", "a.gif"}, true, [](O o) { return o.frames == 1000; }},
      {{"--frames", "0", "-o", "a.gif"}, false},
      {{"--frames", "1001", "-o", "a.gif"}, false},
      {{"--fps", "1", "-o", "a.gif"}, true, [](O o) { return o.fps == 1; }},
      {{"--fps", "50", "-o", "a.gif"}, true, [](O o) { return o.fps == 50; }},
      {{"--fps", "0", "-o", "a.gif"}, false},
      {{"--fps", "51", "-o", "a.gif"}, false},
      // --frames and --fps go with GIF or WebP; a WebP is a still unless --frames says.
      {{"--frames", "1000", "-o", "a.webp"}, true, [](O o) { return o.Frames() == 1000; }},
      {{"--fps", "50", "-o", "a.webp"}, true, [](O o) { return o.Frames() == 1; }},
      {{"-o", "a.webp"}, true, [](O o) { return o.Frames() == 1; }},
      {{"-o", "a.gif"}, true, [](O o) { return o.Frames() == 32; }},
      {{"--frames", "1001", "-o", "a.webp"}, false},
      {{"--fps", "51", "-o", "a.webp"}, false},
      {{"--frames", "2", "-o", "a.png"}, false},
      {{"--fps", "2", "-o", "a.webp.bmp"}, false},
      {{"--format", "webp", "-o", "-"},
       true,
       [](O o) { return o.Format() == TPictureFormat::Webp; }},
      {{"--format", "webp", "-o", "a.gif", "--frames", "2"},
       true,
       [](O o) { return o.Format() == TPictureFormat::Webp && o.Frames() == 2; }},
      {{"--format", "web"}, false},
      {{"--count", "1", "-o", "w%d.png"}, true, [](O o) { return o.count == 1; }},
      {{"--count", "10000", "-o", "w%d.png"}, true, [](O o) { return o.count == 10000; }},
      {{"--count", "0", "-o", "w%d.png"}, false},
      {{"--count", "10001", "-o", "w%d.png"}, false},
      {{"--size", "1x16384"}, true, [](O o) { return o.width == 1 && o.height == 16384; }},
      {{"--size", "16384x1"}, true, [](O o) { return o.width == 16384 && o.height == 1; }},
      // Exactly kMaxPixels.
      {{"--size", "16384x16384"}, true, [](O o) { return o.width == 16384 && o.height == 16384; }},
      {{"--size", "0x400"}, false},
      {{"--size", "640x0"}, false},
      {{"--size", "16385x400"}, false},
      {{"--size", "640x16385"}, false},
      // --centre: pixels inside the picture of --size, given before or after
      // it; percentages 0% to 100% with six decimals at most.
      {{"--centre", "0,0"},
       true,
       [](O o) {
         return o.Centre() == TPoint{0, 0};
       }},
      {{"--centre", "639,399"},
       true,
       [](O o) {
         return o.Centre() == TPoint{639, 399};
       }},
      {{"--centre", "640,0"}, false},
      {{"--centre", "0,400"}, false},
      {{"--centre", "640,400", "--size", "641x401"},
       true,
       [](O o) {
         return o.Centre() == TPoint{640, 400};
       }},
      {{"--size", "641x401", "--centre", "641,0"}, false},
      {{"--size", "16384x1", "--centre=16383,0"},
       true,
       [](O o) {
         return o.Centre() == TPoint{16383, 0};
       }},
      {{"--size", "16384x16384", "--centre", "16384,0"}, false},
      {{"--size", "641x401", "--centre", "50%,50%"},
       true,
       [](O o) {
         return o.Centre() == TPoint{320, 200};
       }},
      {{"--centre", "100%,100%"},
       true,
       [](O o) {
         return o.Centre() == TPoint{639, 399};
       }},
      {{"--centre", "0%,99.999999%"},
       true,
       [](O o) {
         return o.Centre() == TPoint{0, 399};
       }},
      {{"--centre", "100.000000%,0"},
       true,
       [](O o) {
         return o.Centre() == TPoint{639, 0};
       }},
      {{"--centre", "100.000001%,0"}, false},
      {{"--centre", "101%,0"}, false},
      {{"--centre", "50.0000001%,0"}, false},
      {{"--centre", "25%,10"},
       true,
       [](O o) {
         return o.Centre() == TPoint{160, 10};
       }},
      {{}, true, [](O o) { return !o.Centre(); }},
      // --center is the same option, whole or cut short as far as both agree.
      {{"--center", "25%,10"},
       true,
       [](O o) {
         return o.Centre() == TPoint{160, 10};
       }},
      {{"--center=639,399"},
       true,
       [](O o) {
         return o.Centre() == TPoint{639, 399};
       }},
      {{"--cent", "1,2"},
       true,
       [](O o) {
         return o.Centre() == TPoint{1, 2};
       }},
      {{"--center", "640,0"}, false},
      {{"--center"}, false},
      {{"--centers", "1,2"}, false},
      {{"--centre", "-1,0"}, false},
      {{"--centre", "0,-1"}, false},
      {{"--centre", "320"}, false},
      {{"--centre", "1,2,3"}, false},
      {{"--centre", "1.5,2"}, false},
      {{"--centre", "50.%,1"}, false},
      {{"--centre", ".5%,1"}, false},
      {{"--centre", "%,1"}, false},
      {{"--centre", "a,b"}, false},
      {{"--centre", ","}, false},
      {{"--centre"}, false},
      {{"--seed", "0"}, true, [](O o) { return o.seed == 0u; }},
      {{"--seed", "18446744073709551615"},
       true,
       [](O o) { return o.seed == 18446744073709551615u; }},
      {{"--seed", "18446744073709551616"}, false},
      {{"--seed", "-1"}, false},
      // --palette: 2 and 32 colours make a table, 1 and 33 none; 16 does, 17 not.
      {{"--palette", "red,lime"}, true, [](O o) { return o.palette->size() == 2; }},
      {{"--palette", "red"}, false},
      {{"--palette", Many(32)}, true, [](O o) { return o.palette->size() == 32; }},
      {{"--palette", Many(33)}, false},
      {{"--palette", Many(16)}, true, [](O o) { return o.palette->size() == 16; }},
      {{"--palette", Many(17)}, false},
      {{"--palette=fire"}, true, [](O o) { return o.palette->size() == 4; }},
      {{"--background", "#ffffff"}, true, [](O o) { return o.background == 0xFFFFFFu; }},
      {{"--background", "#fffffff"}, false},
      {{"--background=transparent", "-o", "a.png"}, true, [](O o) { return o.transparent; }},
      {{"--background=transparent", "-o", "a.bmp"}, false},
      // forms
      {{"--size=800x600"}, true, [](O o) { return o.width == 800 && o.height == 600; }},
      {{"--size", "800X600"}, true, [](O o) { return o.width == 800 && o.height == 600; }},
      {{"--seed=5"}, true, [](O o) { return o.seed == 5u; }},
      {{"-s5"}, true, [](O o) { return o.seed == 5u; }},
      {{"-s", "5"}, true, [](O o) { return o.seed == 5u; }},
      {{"-oa.png"}, true, [](O o) { return o.output == "a.png"; }},
      {{"--output=a.png"}, true, [](O o) { return o.output == "a.png"; }},
      {{"-vfo", "-"}, true, [](O o) { return o.verbose && o.force && o.output == "-"; }},
      {{"--trace=-", "-o", "a.bmp"}, true, [](O o) { return o.TraceToStandardOutput(); }},
      {{"--type", "spiral"}, false},
      {{}, true, [](O o) { return o.Kind().Name() == "warp"; }},
      {{"--type=warp"}, true, [](O o) { return o.Kind().Name() == "warp"; }},
      {{"--type", "warp", "2", "2", "3", "3"}, false},
      // -h and -V answer whatever else is given.
      {{"-h", "1", "2", "3"}, true, [](O o) { return o.help; }},
      {{"2", "--frames", "0", "-V"}, true, [](O o) { return o.version; }},
      {{"--colour", "--help"}, true, [](O o) { return o.help; }},
      {{"-o", "-h"}, true, [](O o) { return !o.help && o.output == "-h"; }},
      // Negative numbers are value texts, not options; texts go anywhere.
      {Texts("-1.1"), true, [](O o) { return o.texts == Texts("-1.1"); }},
      {Texts("-.5"), true, [](O o) { return o.texts == Texts("-.5"); }},
      {Texts("-,5"), true, [](O o) { return o.texts == Texts("-,5"); }},
      {{"2", "-o", "a.png", "2", "3", "3", "-1.1"},
       true,
       [](O o) { return o.output == "a.png" && o.texts == Texts("-1.1"); }},
      {{"-o", "-1.png"}, true, [](O o) { return o.output == "-1.png"; }},
      {{"--", "-x", "2", "3", "3", "--seed"},
       true,
       [](O o) { return !o.seed && o.texts[0] == "-x" && o.texts[4] == "--seed"; }},
      {{"-x", "2", "3", "3", "1.1"}, false},
      {{"--help=1"}, false},
      {{"--seed"}, false},
      {{"-s"}, false},
      {{"-o", "-", "--trace", "-"}, false},
      {{"-o", "/dev/stdout", "--trace", "-"}, false},
      {{"1", "2", "3", "4"}, false},
  };
  CheckParseCases(cases);
}

// Names are matched with one rule, as colours are: ASCII letters in either
// case, whatever else exactly; the names are the canonical ones then.
TEST(RenderOptions, NamesAreMatchedInEitherCase) {
  using O = const RenderOptions&;
  const ParseCase cases[] = {
      {{"--format", "PNG", "-o", "-"}, true, [](O o) { return o.Format() == TPictureFormat::Png; }},
      {{"--format", "Gif", "-o", "-"}, true, [](O o) { return o.Format() == TPictureFormat::Gif; }},
      {{"--format", "sVG", "-o", "-"}, true, [](O o) { return o.Format() == TPictureFormat::Svg; }},
      {{"--format", "WEBP", "-o", "-"},
       true,
       [](O o) { return o.Format() == TPictureFormat::Webp; }},
      {{"--format", "BMP", "-o", "a.png"},
       true,
       [](O o) { return o.Format() == TPictureFormat::Bmp; }},
      {{"-o", "A.WebP"}, true, [](O o) { return o.Format() == TPictureFormat::Webp; }},
      {{"--format", "png "}, false},
      {{"--format", "\xef\xbd\x90ng"}, false},  // a full-width letter
      {{"--type", "WARP"}, true, [](O o) { return o.Kind().Name() == "warp"; }},
      {{"--type", "wArP"}, true, [](O o) { return o.Kind().Name() == "warp"; }},
      {{"--type", "warp "}, false},
      {{"--type", "war"}, false},
      {{"--palette", "FIRE"}, true, [](O o) { return o.palette->size() == 4; }},
      {{"--palette", "RED,Lime"}, true, [](O o) { return o.palette->size() == 2; }},
      {{"--background", "White"}, true, [](O o) { return o.background == 0xFFFFFFu; }},
      {{"--background", "TRANSPARENT", "-o", "a.png"}, true, [](O o) { return o.transparent; }},
  };
  CheckParseCases(cases);
}

// Where the separator is another, a negative number written with it is a
// value text too ("٫" is two bytes, neither a digit), and so are those with
// a '.' or a ',', whichever the conversion then takes.
TEST(RenderOptions, NegativeNumbersAreValueTextsWithEverySeparator) {
  for (const std::string separator : {",", "٫"}) {
    SCOPED_TRACE("separator: " + separator);
    SetDecimalSeparator(separator);
    for (const std::string& last :
         {"-" + separator + "5", std::string("-.5"), std::string("-,5")}) {
      RenderOptions o;
      std::vector<std::string> names;
      EXPECT_EQ(ParseRenderOptions(Texts(last), o, names), "") << last;
      EXPECT_EQ(o.texts, Texts(last));
    }
    SetDecimalSeparator(".");
  }
}

namespace {

// The options a man page names, as "-x" and "--name", escaped or not.
std::set<std::string> OptionsNamed(const std::string& page) {
  // A hyphen inside a name may be escaped too: "\-\-no\-metadata".
  std::string text;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const bool inner = i > 0 && std::isalnum(static_cast<unsigned char>(page[i - 1])) &&
                       page.compare(i, 2, "\\-") == 0;
    if (!inner) text += page[i];
  }
  std::set<std::string> named;
  static const std::regex option(R"((^|[\s\[(|"']|\\f[BIRP])(\\?-)(\\?-)?([A-Za-z][A-Za-z0-9-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    const std::string word = (*it)[4];
    named.insert((*it)[3].matched ? "--" + word : "-" + word.substr(0, 1));
  }
  return named;
}

// The items of the man page's OPTIONS section: the tag line of each .TP, and
// the text up to the next.
std::map<std::string, std::string> OptionItems(const std::string& page) {
  const std::size_t begin = page.find("\n.SH OPTIONS\n");
  const std::size_t end = page.find("\n.SH ", begin + 1);
  const std::string section = page.substr(begin, end - begin);
  std::map<std::string, std::string> items;
  for (std::size_t at = section.find("\n.TP\n"); at != std::string::npos;) {
    const std::size_t tag = at + 5;
    const std::size_t body = section.find('\n', tag);
    const std::size_t next = section.find("\n.TP\n", body);
    items[section.substr(tag, body - tag)] = section.substr(body, next - body);
    at = next;
  }
  return items;
}

}  // namespace

// The man page and the table name the same options in the same forms, and
// give the same bounds.
TEST(RenderOptions, TheManPageAgreesWithTheTable) {
  const std::string page = TempFolder::Read(SORAMIKA_RENDER_MAN);
  ASSERT_FALSE(page.empty());
  const auto items = OptionItems(page);
  std::set<std::string> forms;
  for (const TOptionEntry& entry : RenderOptionTable()) {
    SCOPED_TRACE(entry.Long());
    std::set<std::string> own = {entry.Long()};
    if (entry.letter) own.insert(std::string("-") + entry.letter);
    if (!entry.alias.empty()) own.insert("--" + std::string(entry.alias));
    forms.insert(own.begin(), own.end());
    int found = 0;
    for (const auto& [tag, body] : items) {
      if (OptionsNamed(tag) != own) continue;
      ++found;
      if (entry.bounds) {
        EXPECT_NE(body.find(std::to_string(entry.bounds->min) + " to " +
                            std::to_string(entry.bounds->max)),
                  std::string::npos)
            << body;
      }
      if (entry.help.find("{pixels}") != std::string::npos) {
        EXPECT_NE(body.find(std::to_string(kMaxPixels)), std::string::npos) << body;
      }
    }
    EXPECT_EQ(found, 1) << "items whose tag names exactly its forms";
  }
  for (const std::string& named : OptionsNamed(page))
    EXPECT_TRUE(forms.count(named)) << "the man page names " << named;
}

namespace {

// text with every run of white space one space.
std::string OneLine(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!space || (!out.empty() && out.back() != ' ')) out += space ? ' ' : c;
  }
  return out;
}

}  // namespace

// --help and the man page describe every drawing type from its own tables:
// its rows and their defaults, the colour counts --palette takes for it and
// its loop's frames; the man page gives each type a section of its rows.
TEST(RenderOptions, TheHelpAndTheManPageDescribeEachType) {
  const std::string help = OneLine(RenderHelp());
  const std::string page = TempFolder::Read(SORAMIKA_RENDER_MAN);
  const auto items = OptionItems(page);
  const std::string typeItem = OneLine(items.at(".BR \\-\\-type \" \\fINAME\\fP\""));
  for (const TDrawingKind* kind : DrawingKinds()) {
    const std::string name(kind->Name());
    SCOPED_TRACE(name);
    std::string rows = name + ":", defaults = "(default:";
    for (const char* label : kind->Labels()) rows += std::string(" ") + label;
    for (const char* text : kind->Defaults()) defaults += std::string(" ") + text;
    EXPECT_NE(help.find(rows + " " + defaults + ")"), std::string::npos);
    const std::string counts = name + " " + TableColourCounts(kind->Palette().size() - 1);
    EXPECT_NE(help.find(counts), std::string::npos) << counts;
    EXPECT_NE(OneLine(page).find(counts), std::string::npos) << counts;
    EXPECT_NE(help.find(std::to_string(kind->LoopFrames()) + " for " + name), std::string::npos);
    EXPECT_NE(typeItem.find(".B " + name), std::string::npos) << typeItem;

    const std::size_t section = page.find("\n.SS " + name + "\n");
    ASSERT_NE(section, std::string::npos);
    const std::string text = page.substr(section, page.find("\n.S", section + 1) - section);
    std::size_t at = 0;
    for (std::size_t row = 0; row < kind->Labels().size(); ++row) {
      at = text.find(
          ".IR TEXT" + std::to_string(row) + " \" \\(em \" " + kind->Labels()[row] + "\n", at);
      ASSERT_NE(at, std::string::npos) << kind->Labels()[row];
      const std::string item = OneLine(text.substr(at, text.find("\n.TP\n", at) - at));
      EXPECT_NE(item.find(std::string("default ") + kind->Defaults()[row] + ")"), std::string::npos)
          << item;
    }
    std::size_t listed = 0;
    for (std::size_t i = text.find(".IR TEXT"); i != std::string::npos;
         i = text.find(".IR TEXT", i + 1))
      ++listed;
    EXPECT_EQ(listed, kind->Labels().size());
  }
}
