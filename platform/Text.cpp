/*
 * Escapes bytes for display. PrintableText copies each valid multi-byte UTF-8 sequence whole, as
 * measured by Utf8Length, and passes printable ASCII through; it escapes everything else byte by
 * byte. SameName compares strings with an ASCII-only case fold.
 */
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at text[at] of two or more bytes,
// or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t point = 0;
  // Lead bytes C0, C1 and F5 to FF are refused here, since they only begin overlong or
  // out-of-range forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = point << 6 | (byte(i) & 0x3Fu);
  }
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // kLeast is indexed by length and rejects overlong forms; for example, E0 80 80 decodes to 0,
  // which is below 0x800.
  if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  // The C1 controls.
  if (point >= 0x80 && point <= 0x9F) return 0;
  return length;
}

void AppendHex(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  // This is only a lower bound, since escapes lengthen the output.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      if (const std::size_t length = Utf8Length(text, at)) {
        out += text.substr(at, length);
        at += length;
      } else {
        // Only the lead byte is escaped here, and the bytes after it get their own turns, so C2 85
        // becomes \xc2\x85.
        AppendHex(out, c);
        ++at;
      }
      continue;
    }
    ++at;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          AppendHex(out, c);
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

bool SameName(std::string_view given, std::string_view name) {
  if (given.size() != name.size()) return false;
  const auto lower = [](char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  };
  for (std::size_t i = 0; i < given.size(); ++i)
    if (lower(given[i]) != lower(name[i])) return false;
  return true;
}
