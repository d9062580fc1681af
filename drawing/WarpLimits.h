#pragma once

#include <cstdint>
#include <string>

#include "platform/Exceptions.h"
#include "platform/StringGrid.h"

// Values of the warp parameters outside what the drawing can finish: refused
// before the picture is touched, with a message naming the row and the range.
class EParameterError : public Exception {
 public:
  using Exception::Exception;
};

struct WarpParameters {
  long double a = 2;     // minimum wedge width, in angle units
  std::int32_t b = 2;    // range of the random extra wedge width
  long double c = 3;     // minimum gap width
  std::int32_t d = 3;    // range of the random extra gap width
  long double s = 1.1L;  // warp speed
};

// The values of rows 0 to 4 of the table, converted in row order; a text that
// is no number raises EConvertError.
WarpParameters ReadWarpParameters(const TStringGrid& Grid);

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
WarpWork EstimateWarpWork(const WarpParameters& p, int pictureWidth = 640, int pictureHeight = 400);

// EstimateWarpWork(p).cost: the drawing time in seconds the work stands for on
// a 2-core x86-64 machine of 2026, in the Release build (drawings measured on
// a busy machine took a third to three quarters of it). Cheap: about a
// tenth of a millisecond at most.
long double EstimateWarpSeconds(const WarpParameters& p, int pictureWidth = 640,
                                int pictureHeight = 400);

// The bounds a drawing may reach: the polygons alone, and the whole cost in
// seconds, leaving a margin of more than two to five seconds.
inline constexpr long double kMaxWarpPolygons = 40e6L;
inline constexpr long double kMaxWarpCost = 2.0L;
inline constexpr long double kMaxWarpWidth = 1e300L;

// The refusal of values whose work is beyond the bound: it asks for wider
// steps or a larger speed.
std::string WarpTooSlowMessage();

// Raises EParameterError for minimum widths summing to 0 or less, negative
// random ranges, a speed from -1 to 1, widths or speeds so large that angles
// or points leave their range, and work beyond the bounds above.
void CheckWarpParameters(const WarpParameters& p, int pictureWidth = 640, int pictureHeight = 400);
