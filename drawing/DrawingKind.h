#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/uDraw.h"
#include "platform/Exceptions.h"
#include "platform/StringGrid.h"
#include "platform/Types.h"

// The picture the window shows, and the renderer's unless told otherwise.
inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 400;

// Values of a drawing's parameters outside what it can finish: refused
// before the picture is touched, with a message naming the row and the range.
class EParameterError : public Exception {
 public:
  using Exception::Exception;
};

// The longest a drawing may take, in seconds by its estimate: values beyond
// it are refused before the picture is touched.
inline constexpr long double kMaxDrawingSeconds = 2.0L;

// What one drawing will cost, estimated before it is drawn.
struct TDrawingWork {
  long double seconds = 0;  // the drawing's time, Release build (see each type)
  // Runs of pixels the drawing fills along the rows, counted with repeats:
  // each adds at most two colour runs to its row.
  long double spans = 0;
  long double traceBytes = 0;  // the most its trace can hold
  // What it paints, as a vector picture records it: its polygons and their
  // points, its filled boxes, and the largest |coordinate| a point can have.
  long double polygons = 0, points = 0, boxes = 0, reach = 0;
};

// A drawing type as the programs know it, beside its drawing object (name,
// rows, picture): what a program asks of it before and around a drawing.
// Each type has one, listed in DrawingKinds.
class TDrawingKind {
 public:
  virtual ~TDrawingKind() = default;

  // The name the renderer's --type takes: lower-case ASCII.
  virtual std::string_view Name() const = 0;
  // A new drawing object of the type, constructed with ATag.
  virtual std::unique_ptr<Draw_Object> Create(std::int32_t ATag) const = 0;
  // Whether object is one of this type's.
  virtual bool Describes(const Draw_Object& object) const = 0;

  // The labels and default texts its SetupGrid writes into rows 0, 1, ... of
  // columns 0 and 1.
  virtual std::span<const char* const> Labels() const = 0;
  virtual std::span<const char* const> Defaults() const = 0;

  // The work of drawing the values in grid's rows at width x height: raises
  // EConvertError for a text that is no number and EParameterError for values
  // the drawing refuses, the bound of kMaxDrawingSeconds among them. Cheap:
  // some microseconds.
  virtual TDrawingWork Estimate(const TStringGrid& grid, int width, int height) const = 0;
  // The same for the default values.
  virtual TDrawingWork DefaultWork(int width, int height) const = 0;
  // The refusal of values whose work is beyond a bound; it says what to
  // change.
  virtual std::string TooSlowMessage() const = 0;

  // Every colour of its pictures: each pixel is one of these.
  virtual std::vector<TColor> Palette() const = 0;
  // A looping animation of a picture: frame k shows the picture's pixels,
  // indexed by Palette(), through the k-th palette. LoopFrames() frames loop
  // seamlessly.
  virtual std::vector<std::vector<TColor>> LoopPalettes(int frames) const = 0;
  virtual int LoopFrames() const = 0;
};
