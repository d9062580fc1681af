#include "app/render/PictureFormat.h"

#include <cctype>

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != end[i]) return false;
  return true;
}

}  // namespace

std::optional<TPictureFormat> ParsePictureFormat(std::string_view text) {
  if (text == "bmp") return TPictureFormat::Bmp;
  if (text == "png") return TPictureFormat::Png;
  if (text == "gif") return TPictureFormat::Gif;
  if (text == "svg") return TPictureFormat::Svg;
  if (text == "webp") return TPictureFormat::Webp;
  return std::nullopt;
}

TPictureFormat PictureFormatOf(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".png")) return TPictureFormat::Png;
  if (EndsWithNoCase(fileName, ".gif")) return TPictureFormat::Gif;
  if (EndsWithNoCase(fileName, ".svg")) return TPictureFormat::Svg;
  if (EndsWithNoCase(fileName, ".webp")) return TPictureFormat::Webp;
  return TPictureFormat::Bmp;
}
