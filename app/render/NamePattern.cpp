/*
 * Parses a name with one printf-like integer field into prefix, flags, width and suffix, and
 * formats numbers into it. Parse takes the first '%' that is not part of "%%", reads the flags and
 * width, requires d, i or u, then unescapes the text on either side. Every failure gives the same
 * message.
 */
#include "app/render/NamePattern.h"

#include <cctype>

namespace {

// text with "%%" read as '%'; false at a lone '%'.
bool Unescape(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // A trailing '%', or '%' followed by anything but '%', fails. This also refuses a second
      // field in the suffix.
      if (i + 1 >= text.size() || text[i + 1] != '%') return false;
      ++i;
    }
    out += text[i];
  }
  return true;
}

}  // namespace

std::optional<TNamePattern> TNamePattern::Parse(std::string_view text, std::string& problem) {
  std::size_t field = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    field = i;
    break;
  }
  const std::string count =
      "-o for --count takes one integer field such as %03d, not '" + std::string(text) + "'";
  if (field == std::string_view::npos) {
    problem = count;
    return std::nullopt;
  }
  TNamePattern pattern;
  std::size_t i = field + 1;
  // Flags may repeat in any order, so "%-0-5d" sets both flags.
  for (; i < text.size() && (text[i] == '0' || text[i] == '-'); ++i)
    (text[i] == '0' ? pattern.zeros_ : pattern.left_) = true;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    pattern.width_ = pattern.width_ * 10 + (text[i] - '0');
    // Checking after each digit stops long digit strings before they can overflow: "%64d" is
    // accepted and "%65d" is refused.
    if (pattern.width_ > 64) {
      problem = count;
      return std::nullopt;
    }
  }
  // For example "a%%b%3d.png" gives prefix "a%b", width 3 and suffix ".png".
  if (i >= text.size() || (text[i] != 'd' && text[i] != 'i' && text[i] != 'u') ||
      !Unescape(text.substr(0, field), pattern.prefix_) ||
      !Unescape(text.substr(i + 1), pattern.suffix_)) {
    problem = count;
    return std::nullopt;
  }
  if (pattern.left_) pattern.zeros_ = false;  // as printf: '-' wins over '0'
  return pattern;
}

std::string TNamePattern::Name(std::uint64_t number) const {
  std::string digits = std::to_string(number);
  const std::size_t width = static_cast<std::size_t>(width_);
  // Digits longer than the width are kept whole. With zeros and width 3, 7 gives "007" and 1234
  // gives "1234"; with '-', 7 gives "7" followed by two spaces.
  if (digits.size() < width) {
    const std::string pad(width - digits.size(), zeros_ ? '0' : ' ');
    digits = left_ ? digits + pad : pad + digits;
  }
  return prefix_ + digits + suffix_;
}
