#include "app/render/SvgWriter.h"

#include <charconv>
#include <utility>

namespace {

// Bytes collected before they go to the sink.
constexpr std::size_t kChunk = 64 * 1024;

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

long double SvgPathsBytes(long double paths, long double points, long double digits) {
  // <path color="#rrggbb" stroke="#rrggbb" d="MLz"/> and a newline, the
  // stroke only for a pen of its own; "x y" and a separator a point.
  return paths * 47 + points * (2 * digits + 2);
}

TSvgWriter::TSvgWriter(int width, int height, TByteSink sink, TShownColour shown)
    : sink_(std::move(sink)), shown_(std::move(shown)) {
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

void TSvgWriter::FilledRect(const TRect& box, TColor brush) {
  CloseGroup();
  buffer_ += "<rect";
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
  if (buffer_.empty()) return;
  sink_({reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size()});
  buffer_.clear();
}
