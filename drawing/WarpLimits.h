#pragma once

#include <cstdint>
#include <string>

#include "drawing/DrawingKind.h"
#include "drawing/WarpGeometry.h"
#include "drawing/WarpParameters.h"
#include "platform/Extended.h"
#include "platform/StringGrid.h"

// An upper bound of the work one drawing does, over every random value and
// wedge angle the values allow.
struct WarpWork {
  long double wedges = 0;
  long double ringsPerWedge = 0;
  long double polygons = 0;
  long double rows = 0;       // picture rows the polygons span, counted with repeats
  long double spans = 0;      // the rows again, twice for a bow-tie's two runs on a row
  long double pixels = 0;     // pixels painted, counted with repeats
  long double penPixels = 0;  // outline pixels the pen steps through, inside the picture
  long double maxRadius = 0;  // largest |r| of any ring
  long double cost = 0;       // seconds: the counts above at their measured weights
};

// For a picture of pictureWidth x pictureHeight, the window's 640 x 400
// unless given; radii scale with the size (WarpFrame::ForSize).
WarpWork EstimateWarpWork(const WarpParameters& p, int pictureWidth = WarpWidth,
                          int pictureHeight = WarpHeight);
// The same for the wedges radiating as frame puts them: its centre, anywhere
// in the picture, and its radii (WarpFrame::ForCentre).
WarpWork EstimateWarpWork(const WarpParameters& p, int pictureWidth, int pictureHeight,
                          const WarpFrame& frame);

// EstimateWarpWork(p).cost: the drawing time in seconds the work stands for on
// a 2-core x86-64 machine of 2026, in the Release build (drawings measured on
// a busy machine took a third to three quarters of it). Cheap: about a
// tenth of a millisecond at most.
long double EstimateWarpSeconds(const WarpParameters& p, int pictureWidth = WarpWidth,
                                int pictureHeight = WarpHeight);

// The bounds a drawing may reach: the polygons alone, and the whole cost in
// seconds, leaving a margin of more than two to five seconds.
inline constexpr long double kMaxWarpPolygons = 40e6L;
inline constexpr long double kMaxWarpCost = kMaxDrawingSeconds;
// The widest minimum width or gap, 1e300 rounded to extended as the values
// are.
inline constexpr ExtendedBits kMaxWarpWidthBits = {0x43E3, 0xBF21E44003ACDD2D};
inline constexpr Extended kMaxWarpWidth = ExtendedConstant(1e300L, kMaxWarpWidthBits);

// The refusal of values whose work is beyond the bound: it asks for wider
// steps or a larger speed.
std::string WarpTooSlowMessage();

// Raises EParameterError for minimum widths summing to 0 or less, negative
// random ranges, a speed from -1 to 1, widths or speeds so large that angles
// or points leave their range, and work beyond the bounds above. Returns the
// work it checked (EstimateWarpWork).
WarpWork CheckWarpParameters(const WarpParameters& p, int pictureWidth = WarpWidth,
                             int pictureHeight = WarpHeight);
WarpWork CheckWarpParameters(const WarpParameters& p, int pictureWidth, int pictureHeight,
                             const WarpFrame& frame);
