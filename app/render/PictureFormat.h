#pragma once

#include <optional>
#include <string_view>

enum class TPictureFormat { Bmp, Png, Gif, Svg, Webp };

// "bmp", "png", "gif", "svg" or "webp", as --format takes it, in any case
// (SameName).
std::optional<TPictureFormat> ParsePictureFormat(std::string_view text);

// By the name's extension, in any case: .png PNG, .gif GIF, .svg SVG, .webp WebP, else
// BMP.
TPictureFormat PictureFormatOf(std::string_view fileName);
