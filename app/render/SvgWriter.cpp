/*
 * Writes the picture as SVG text to a byte sink, collecting it in a buffer that is handed over in
 * chunks of about 64 KiB. The constructor writes the header with the size and view box. FilledRect
 * writes a rectangle, or the photo when the brush is the backdrop colour set by SetBackdrop.
 * PaintedPolygon writes paths inside one shared group that is opened when needed and closed by any
 * rectangle and by Finish. Finish must come last: it closes the group and the root element and
 * flushes what is left. SvgPathsBytes and SvgBackdropBytes estimate output sizes.
 */
#include "app/render/SvgWriter.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace {

// Bytes collected before they go to the sink.
constexpr std::size_t kChunk = 64 * 1024;

// 24 bytes hold any int64 with its sign (at most 20), so to_chars cannot fail here.
void AppendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The canvas's pixel (x, y) covers [x, x + 1) x [y, y + 1) of the view box, so
// the polygons, whose points name pixels, are shifted by half a pixel; their
// outline is the canvas's one-pixel pen, without spikes at sharp corners.
constexpr std::string_view kGroup =
    "<g transform=\"translate(.5 .5)\" fill-rule=\"evenodd\" stroke-linejoin=\"round\" "
    "fill=\"currentColor\" stroke=\"currentColor\">\n";

}  // namespace

// Reads red from the low byte, then green and blue, and ignores the top byte. For example,
// 0x00ff8000 gives "#0080ff".
std::string SvgColor(TColor color) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out = "#";
  for (const int shift : {0, 8, 16}) {
    const unsigned byte = (color >> shift) & 0xFF;
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// For example, 10 paths with 40 points of 3 digits give 10 × 47 + 40 × 8 = 790 bytes.
long double SvgPathsBytes(long double paths, long double points, long double digits) {
  // <path color="#rrggbb" stroke="#rrggbb" d="MLz"/> and a newline, the
  // stroke only for a pen of its own; "x y" and a separator a point.
  return paths * 47 + points * (2 * digits + 2);
}

long double SvgBackdropBytes(long double pngBytes, long double boxes) {
  // Base64 takes 4 characters for every 3 bytes, rounded up; 150 covers the defs element, and 120
  // covers each box that shows the photo. For example, 3000 PNG bytes give 4000 + 150 bytes plus
  // the boxes.
  return 4 * std::ceil(pngBytes / 3) + 150 + boxes * 120;
}

TSvgWriter::TSvgWriter(int width, int height, TByteSink sink, TShownColour shown)
    : sink_(std::move(sink)), shown_(std::move(shown)), width_(width), height_(height) {
  // kChunk + 512 leaves room for the element that crosses the flush threshold without
  // reallocating.
  buffer_.reserve(kChunk + 512);
  buffer_ +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
  buffer_ += " width=\"";
  AppendNumber(buffer_, width);
  buffer_ += "\" height=\"";
  AppendNumber(buffer_, height);
  buffer_ += "\" viewBox=\"0 0 ";
  AppendNumber(buffer_, width);
  buffer_ += ' ';
  AppendNumber(buffer_, height);
  buffer_ += "\" shape-rendering=\"crispEdges\">\n";
}

// Must come before the FilledRect that paints the backdrop; until then no brush matches the
// backdrop.
void TSvgWriter::SetBackdrop(TColor colour, std::string png) {
  backdropColour_ = colour;
  backdropPng_ = std::move(png);
}

void TSvgWriter::WriteBackdrop(const TRect& box) {
  // The photo is written once, into defs, at the first backdrop rectangle; later ones refer to it
  // by its id.
  if (!backdropWritten_) {
    buffer_ += "<defs><image id=\"photo\" width=\"";
    AppendNumber(buffer_, width_);
    buffer_ += "\" height=\"";
    AppendNumber(buffer_, height_);
    buffer_ += "\" href=\"data:image/png;base64,";
    // Flushed before the base64 so the element's opening goes first; after that, the buffer is
    // flushed every 64 KiB.
    Flush();
    // In pieces of 48 KiB, 64 KiB in base64.
    constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(backdropPng_.data());
    const std::size_t size = backdropPng_.size();
    // Each 3 bytes become 4 digits, and a missing last byte or two is shown as '='. For example, 5
    // bytes give 8 characters ending in one '='.
    for (std::size_t at = 0; at < size; at += 3) {
      const std::uint32_t n = std::uint32_t{bytes[at]} << 16 |
                              (at + 1 < size ? std::uint32_t{bytes[at + 1]} << 8 : 0) |
                              (at + 2 < size ? bytes[at + 2] : 0);
      buffer_ += kDigits[n >> 18 & 63];
      buffer_ += kDigits[n >> 12 & 63];
      buffer_ += at + 1 < size ? kDigits[n >> 6 & 63] : '=';
      buffer_ += at + 2 < size ? kDigits[n & 63] : '=';
      if (buffer_.size() >= kChunk) Flush();
    }
    buffer_ += "\"/></defs>\n";
    backdropWritten_ = true;
    // The PNG bytes are freed once written, since a later backdrop only refers to #photo.
    backdropPng_.clear();
    backdropPng_.shrink_to_fit();
  }
  // The whole picture gets a plain use; any other box gets a nested svg whose view box equals the
  // box, which clips the photo to it at the same place.
  if (box.Left == 0 && box.Top == 0 && box.Right == width_ && box.Bottom == height_) {
    buffer_ += "<use href=\"#photo\"/>\n";
    return;
  }
  // A part of it: the box's own view of the picture.
  const std::int64_t w = std::int64_t{box.Right} - box.Left, h = std::int64_t{box.Bottom} - box.Top;
  buffer_ += "<svg x=\"";
  AppendNumber(buffer_, box.Left);
  buffer_ += "\" y=\"";
  AppendNumber(buffer_, box.Top);
  buffer_ += "\" width=\"";
  AppendNumber(buffer_, w);
  buffer_ += "\" height=\"";
  AppendNumber(buffer_, h);
  buffer_ += "\" viewBox=\"";
  AppendNumber(buffer_, box.Left);
  buffer_ += ' ';
  AppendNumber(buffer_, box.Top);
  buffer_ += ' ';
  AppendNumber(buffer_, w);
  buffer_ += ' ';
  AppendNumber(buffer_, h);
  buffer_ += "\"><use href=\"#photo\"/></svg>\n";
}

void TSvgWriter::FilledRect(const TRect& box, TColor brush) {
  // A rectangle closes the open group, so painting order is kept; later paths open a new group.
  CloseGroup();
  if (backdropColour_ && brush == *backdropColour_) {
    WriteBackdrop(box);
    if (buffer_.size() >= kChunk) Flush();
    return;
  }
  buffer_ += "<rect";
  // x and y are left out when 0, the SVG default.
  if (box.Left != 0) {
    buffer_ += " x=\"";
    AppendNumber(buffer_, box.Left);
    buffer_ += '"';
  }
  if (box.Top != 0) {
    buffer_ += " y=\"";
    AppendNumber(buffer_, box.Top);
    buffer_ += '"';
  }
  buffer_ += " width=\"";
  AppendNumber(buffer_, std::int64_t{box.Right} - box.Left);
  buffer_ += "\" height=\"";
  AppendNumber(buffer_, std::int64_t{box.Bottom} - box.Top);
  buffer_ += "\" fill=\"" + Colour(brush) + "\"/>\n";
  if (buffer_.size() >= kChunk) Flush();
}

// The path's color sets currentColor, which the group uses for both fill and stroke; stroke is
// overridden only for a pen of its own. For example, (1,2), (3,4), (5,6) give "M1 2L3 4 5 6z".
void TSvgWriter::PaintedPolygon(std::span<const TPoint> points, TColor brush, TColor pen) {
  OpenGroup();
  buffer_ += "<path color=\"" + Colour(brush);
  if (pen != brush) buffer_ += "\" stroke=\"" + Colour(pen);
  buffer_ += "\" d=\"M";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 1) buffer_ += 'L';
    if (i > 1) buffer_ += ' ';
    AppendNumber(buffer_, points[i].X);
    buffer_ += ' ';
    AppendNumber(buffer_, points[i].Y);
  }
  buffer_ += "z\"/>\n";
  if (buffer_.size() >= kChunk) Flush();
}

// Must be the last call; anything written after it would follow </svg>.
void TSvgWriter::Finish() {
  CloseGroup();
  buffer_ += "</svg>\n";
  Flush();
}

void TSvgWriter::OpenGroup() {
  if (inGroup_) return;
  buffer_ += kGroup;
  inGroup_ = true;
}

void TSvgWriter::CloseGroup() {
  if (!inGroup_) return;
  buffer_ += "</g>\n";
  inGroup_ = false;
}

void TSvgWriter::Flush() {
  // An empty buffer sends nothing, so the sink never gets an empty chunk.
  if (buffer_.empty()) return;
  sink_({reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size()});
  buffer_.clear();
}
