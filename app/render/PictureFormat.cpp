/*
 * Maps a picture format to and from text. One function reads it from its --format word and the
 * other from a file name's extension, both matched without regard to case through SameName; a name
 * with no known extension falls back to BMP.
 */
#include "app/render/PictureFormat.h"

#include "platform/Text.h"

namespace {

// Compares the last end.size() bytes of text with end, ignoring case. The size check keeps substr
// from starting before the text, so "png" alone does not match ".png".
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && SameName(text.substr(text.size() - end.size()), end);
}

}  // namespace

std::optional<TPictureFormat> ParsePictureFormat(std::string_view text) {
  if (SameName(text, "bmp")) return TPictureFormat::Bmp;
  if (SameName(text, "png")) return TPictureFormat::Png;
  if (SameName(text, "gif")) return TPictureFormat::Gif;
  if (SameName(text, "svg")) return TPictureFormat::Svg;
  if (SameName(text, "webp")) return TPictureFormat::Webp;
  return std::nullopt;
}

TPictureFormat PictureFormatOf(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".png")) return TPictureFormat::Png;
  if (EndsWithNoCase(fileName, ".gif")) return TPictureFormat::Gif;
  if (EndsWithNoCase(fileName, ".svg")) return TPictureFormat::Svg;
  if (EndsWithNoCase(fileName, ".webp")) return TPictureFormat::Webp;
  return TPictureFormat::Bmp;
}
