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
// Each type has one, listed in DrawingKinds (its line there and its own two
// files, drawing/DName.h and .cpp, are all a new type needs).
//
// What its drawing object must do:
// - Draw sets the progress bar's range first and moves its position as the
//   work goes on, at least every few milliseconds: the renderer stops a
//   drawing (Ctrl+C, a batch's failure) only by raising from the bar's
//   SetPosition, so a drawing that never moves the bar cannot be stopped.
// - Draw reads and checks its values itself, raising EConvertError and
//   EParameterError as Estimate does, before the picture is touched: the
//   window program shows a drawing whose estimate failed all the same.
// - Draw paints only through the image's TCanvas (FillRect, Polygon), in the
//   colours of Palette(), so that every output (BMP, PNG, GIF, WebP, the
//   SVG's recorder) sees the same operations; its random values come from
//   Random after one Randomize, so that a seed gives its picture again; it
//   radiates from DrawingCentre() when a scope gives one, and it writes its
//   random values to the trace (TraceDrawing) when one listens.
//
// What its estimate feeds: the renderer's and the page's time bound
// (seconds), the bound of the raster's memory (spans), of the trace
// (traceBytes) and the SVG's size and time (polygons, points, boxes, reach).
class TDrawingKind {
 public:
  virtual ~TDrawingKind() = default;

  // The name the renderer's --type takes: lower-case ASCII.
  virtual std::string_view Name() const = 0;
  // A new drawing object of the type, constructed with ATag.
  virtual std::unique_ptr<Draw_Object> Create(std::int32_t ATag) const = 0;
  // Whether object is one of this type's.
  virtual bool Describes(const Draw_Object& object) const = 0;
  // Whether the window program offers it: the renderer and the page offer
  // every type.
  virtual bool InWindow() const { return false; }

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

  // Every colour of its pictures: each pixel is one of these, all distinct.
  // Entry 0 is the background; the others are its colour table, which
  // --palette replaces.
  virtual std::vector<TColor> Palette() const = 0;
  // A looping animation of a picture: frame k shows the picture's pixels,
  // indexed by Palette(), through the k-th palette. LoopFrames() frames loop
  // seamlessly. By default frame k shows each table entry i in the colour of
  // entry (i + k) mod the table's size, the background kept, and the table's
  // size is the loop's frames.
  virtual std::vector<std::vector<TColor>> LoopPalettes(int frames) const;
  virtual int LoopFrames() const;
};
