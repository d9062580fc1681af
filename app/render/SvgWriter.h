#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/ByteSink.h"
#include "platform/Canvas.h"
#include "platform/Types.h"

// "#rrggbb": the colour an element is written in.
std::string SvgColor(TColor color);

// A picture as SVG, written from what a canvas paints while it paints it:
// each filled box a rect, each polygon a path filled (alternate rule) and
// outlined one pixel wide, in painting order, with the picture's size as the
// view box. Elements go to the sink in chunks as they come; nothing of a
// painted shape is kept.
class TSvgWriter : public TCanvasRecorder {
 public:
  // What an element shows of a colour painted: the colour itself unless
  // given (the file's chosen colours).
  using TShownColour = std::function<TColor(TColor painted)>;
  // Writes the document's start.
  TSvgWriter(int width, int height, TByteSink sink, TShownColour shown = {});

  void FilledRect(const TRect& box, TColor brush) override;
  void PaintedPolygon(std::span<const TPoint> points, TColor brush, TColor pen) override;

  // Every box painted in colour (as painted, before the chosen colours)
  // shows the picture png (a PNG file of the picture's size) instead, at its
  // place: the photo under the paths. The PNG goes into the document once,
  // as an image in its definitions, at the first such box.
  void SetBackdrop(TColor colour, std::string png);

  // Writes element (the document's metadata) as it is; before any shape.
  void WriteMetadata(std::string_view element) { buffer_ += element; }

  // Writes the document's end and what is still buffered.
  void Finish();

 private:
  void OpenGroup();
  void CloseGroup();
  void Flush();
  void WriteBackdrop(const TRect& box);

  std::string Colour(TColor painted) const { return SvgColor(shown_ ? shown_(painted) : painted); }

  TByteSink sink_;
  TShownColour shown_;
  std::string buffer_;
  bool inGroup_ = false;
  int width_, height_;
  std::optional<TColor> backdropColour_;
  std::string backdropPng_;
  bool backdropWritten_ = false;
};

// The most bytes elements take: a rect, with the polygons' group closed
// before it and opened again after, and paths of points points in all whose
// coordinates each take at most digits characters (a sign included).
inline constexpr int kSvgRectBytes = 210;
long double SvgPathsBytes(long double paths, long double points, long double digits);
// The most bytes the photo takes beside its PNG file of pngBytes: the image
// in base64 with its element, and a use element for each box.
long double SvgBackdropBytes(long double pngBytes, long double boxes);
// The document's start and end with the group of the polygons' outline, at
// the most.
inline constexpr int kSvgFixedBytes = 300;
