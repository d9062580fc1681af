// The names a render writes to: the batch's numbered names and the format a
// name's extension picks.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/render/NamePattern.h"
#include "app/render/PictureFormat.h"

namespace {

// The name for number, or "refused" where the pattern is not accepted.
std::string NameOf(const std::string& pattern, std::uint64_t number) {
  std::string problem;
  const std::optional<TNamePattern> parsed = TNamePattern::Parse(pattern, problem);
  if (!parsed) return problem.empty() ? "refused, no reason given" : "refused";
  return parsed->Name(number);
}

}  // namespace

// Widths up to 64 are taken, 65 is not; '-' pads on the right and wins over
// '0', as printf does.
TEST(NamePattern, FieldWidthsAndFlagsPadAsPrintf) {
  const std::string spaces63(63, ' ');
  const std::string zeros63(63, '0');
  struct Case {
    std::string pattern;
    std::uint64_t number;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"w%5d.png", 7, "w    7.png"},
      {"w%-5d.png", 7, "w7    .png"},
      {"w%05d.png", 7, "w00007.png"},
      {"w%-05d.png", 7, "w7    .png"},
      {"w%0-5d.png", 7, "w7    .png"},
      {"w%-5u.png", 123456, "w123456.png"},
      {"w%64d.png", 7, "w" + spaces63 + "7.png"},
      {"w%064i.png", 7, "w" + zeros63 + "7.png"},
      {"w%-64u.png", 7, "w7" + spaces63 + ".png"},
      {"w%0064d.png", 7, "w" + zeros63 + "7.png"},  // leading zeros are the flag
      {"w%65d.png", 7, "refused"},
      {"w%-65d.png", 7, "refused"},
      {"w%100d.png", 7, "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(NameOf(c.pattern, c.number), c.name);
  }
}

// Only the end of the name counts, in any case; a name that is nothing but
// the extension still has it.
TEST(PictureFormat, TheExtensionAtTheEndPicksTheFormat) {
  const auto kind = [](TPictureFormat format) {
    switch (format) {
      case TPictureFormat::Png:
        return "PNG";
      case TPictureFormat::Gif:
        return "GIF";
      case TPictureFormat::Svg:
        return "SVG";
      case TPictureFormat::Webp:
        return "WebP";
      case TPictureFormat::Bmp:
        break;
    }
    return "BMP";
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {".png", "PNG"},      {"dir/.png", "PNG"},  {".gif", "GIF"},       {"dir/.GIF", "GIF"},
      {"x.PNG", "PNG"},     {"x.Gif", "GIF"},     {"x.png.bmp", "BMP"},  {"x.gif.bmp", "BMP"},
      {"dir.png/x", "BMP"}, {"dir.gif/x", "BMP"}, {"png", "BMP"},        {"xpng", "BMP"},
      {"x.png ", "BMP"},    {"", "BMP"},          {"x.svg", "SVG"},      {"dir/.SVG", "SVG"},
      {"x.svg.bmp", "BMP"}, {"dir.svg/x", "BMP"}, {"x.svgz", "BMP"},     {"x.webp", "WebP"},
      {"x.WebP", "WebP"},   {".webp", "WebP"},    {"x.webp.bmp", "BMP"}, {"xwebp", "BMP"},
      {"x.web", "BMP"},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(kind(PictureFormatOf(name)), format) << name;
}
