#pragma once

#include <optional>
#include <string_view>

enum class TPictureFormat { Bmp, Png, Gif, Webp };

// "bmp", "png", "gif" or "webp", as --format takes it.
std::optional<TPictureFormat> ParsePictureFormat(std::string_view text);

// By the name's extension, in any case: .png PNG, .gif GIF, .webp WebP, else
// BMP.
TPictureFormat PictureFormatOf(std::string_view fileName);
