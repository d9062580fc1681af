#pragma once

#include <optional>
#include <string_view>

enum class TPictureFormat { Bmp, Png, Gif, Svg };

// "bmp", "png", "gif" or "svg", as --format takes it.
std::optional<TPictureFormat> ParsePictureFormat(std::string_view text);

// By the name's extension, in any case: .png PNG, .gif GIF, .svg SVG, else
// BMP.
TPictureFormat PictureFormatOf(std::string_view fileName);
