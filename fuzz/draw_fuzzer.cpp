// The whole draw path: five arbitrary cell texts through the grid into
// Draw_Warp_Object::Draw. Every input ends with a picture, or with a
// conversion error or a refused value and the picture untouched, and an
// accepted drawing paints no more polygons than the work estimate allows.
//
// Input: the first byte picks the decimal separator (bit 0: "," else "."),
// the rest is split at '\n' into the texts of rows 0 to 4; rows without a
// text keep their default.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/DWarp.h"
#include "drawing/WarpLimits.h"
#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/Random.h"
#include "platform/StringGrid.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "draw fuzzer: %s\n", what.c_str());
  std::abort();
}

bool IsConversionMessage(const std::string& message, const std::vector<std::string>& texts) {
  for (std::size_t row = 0; row < texts.size(); ++row) {
    const char* kind =
        row == 1 || row == 3 ? "' は整数ではありません" : "' は浮動小数点数ではありません";
    if (message == "'" + texts[row] + kind) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  SetDecimalSeparator((data[0] & 1) ? "," : ".");
  std::vector<std::string> texts(WarpDefaults.begin(), WarpDefaults.end());
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t start = 0;
  for (std::size_t row = 0; row < texts.size() && start <= rest.size(); ++row) {
    const std::size_t end = std::min(rest.find('\n', start), rest.size());
    texts[row] = rest.substr(start, end - start);
    start = end + 1;
  }

  TScopedSeedSource seed([] { return std::uint64_t{7}; });
  Draw_Warp_Object warp(0);
  TStringGrid grid(2, 5);
  warp.SetupGrid(grid);
  for (std::size_t row = 0; row < texts.size(); ++row)
    grid.SetCells(1, static_cast<int>(row), texts[row]);
  TProgressBar bar;
  int highest = 0;
  bar.OnChange = [&] { highest = std::max(highest, bar.Position()); };
  warp.SetProgressBar(&bar);
  TImage image(WarpWidth, WarpHeight);
  long double paints = 0;
  image.OnChange = [&] { ++paints; };

  try {
    warp.Draw(grid, image);
  } catch (const EConvertError& e) {
    if (!IsConversionMessage(e.Message(), texts)) Fail("unexpected message " + e.Message());
    if (!image.Picture().Empty()) Fail("a conversion error touched the picture");
    if (bar.Min() != 0 || bar.Max() != 628) Fail("progress range not set before the error");
    return 0;
  } catch (const EParameterError& e) {
    if (e.Message().empty()) Fail("a refusal without a message");
    if (!image.Picture().Empty()) Fail("a refused value touched the picture");
    return 0;
  }

  if (image.Picture().Empty()) Fail("no picture after a drawing");
  if (highest > 628) Fail("progress above 628");
  const WarpWork work = EstimateWarpWork(ReadWarpParameters(grid));
  if (work.polygons > kMaxWarpPolygons) Fail("accepted beyond the polygon bound");
  // The new bitmap and the black background, then one change per polygon.
  if (paints > work.polygons + 2)
    Fail("painted " + std::to_string(static_cast<double>(paints)) + " times, estimated " +
         std::to_string(static_cast<double>(work.polygons)) + " polygons");
  return 0;
}
