#pragma once

#include <array>
#include <cstdint>

#include "drawing/DrawingKind.h"
#include "drawing/uDraw.h"
#include "platform/StringGrid.h"
#include "platform/Types.h"

// Focus lines: thin black wedges on white that come in from beyond the
// picture's edges toward the centre and stop short of it, each at its own
// place on a clear ellipse around the centre.
class Draw_Focus_Object : public Draw_Object {
 public:
  explicit Draw_Focus_Object(std::int32_t ATag);

  void SetupGrid(TStringGrid& Grid) override;
  void Draw(TStringGrid& Grid, TImage& Image) override;
};

// The parameter rows: labels and default texts of rows 0 to FocusRowCount - 1.
inline constexpr int FocusRowCount = 5;
inline constexpr std::array<const char*, FocusRowCount> FocusLabels = {
    "i:線の数", "f:線の太さ", "f:内側の大きさ", "f:内側のゆらぎ", "f:太さのゆらぎ"};
inline constexpr std::array<const char*, FocusRowCount> FocusDefaults = {"180", "4", "50", "40",
                                                                         "80"};

struct FocusParameters {
  std::int32_t lines = 180;  // lines round the centre
  double width = 4;          // a line's width where it crosses the edge, pixels at 640 x 400
  double inner = 50;         // the clear ellipse, percent of the picture's half width and height
  double innerJitter = 40;   // a line's inner end lies up to this percent farther out
  double widthJitter = 80;   // a line is up to this percent narrower
};

// The values of the rows, converted in row order; a text that is no number
// raises EConvertError. RefuseFocusParameters raises EParameterError for
// values the drawing cannot finish at width x height.
FocusParameters ReadFocusParameters(const TStringGrid& Grid);
void RefuseFocusParameters(const FocusParameters& p, int width, int height);

// The colours: entry 0 the white background, entry 1 the lines' black.
inline constexpr TColor kFocusBackground = 0xFFFFFF;
inline constexpr TColor kFocusLine = 0x000000;

// Focus lines as a drawing type ("focus").
const TDrawingKind& FocusKind();
