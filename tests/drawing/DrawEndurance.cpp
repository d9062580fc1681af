// Draws the default warp picture many times in a row on one image and
// reports the peak and current resident size after every tenth of the
// drawings. Fails when the peak grew by more than the allowance between the
// first tenth and the end.
//
// draw_endurance [DRAWS [ALLOWANCE_KB]]   (defaults 1000 and 1024)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "drawing/DWarp.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/StringGrid.h"

namespace {

// A field of /proc/self/status in KiB: VmHWM is the peak resident size,
// VmRSS the current one.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const long draws = argc > 1 ? std::atol(argv[1]) : 1000;
  const long allowanceKb = argc > 2 ? std::atol(argv[2]) : 1024;
  const long early = draws / 10;
  if (early < 1) {
    std::fprintf(stderr, "usage: draw_endurance [DRAWS >= 10 [ALLOWANCE_KB]]\n");
    return 2;
  }

  Draw_Warp_Object warp(0);
  TStringGrid grid(2, 5);
  warp.SetupGrid(grid);
  TProgressBar bar;
  warp.SetProgressBar(&bar);
  TImage image(WarpWidth, WarpHeight);

  long peakEarly = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 1; i <= draws; ++i) {
    warp.Draw(grid, image);
    if (i % early == 0)
      std::printf("after %5ld draws: peak RSS %ld KiB, current RSS %ld KiB\n", i, StatusKb("VmHWM"),
                  StatusKb("VmRSS"));
    if (i == early) peakEarly = StatusKb("VmHWM");
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  const long peakLate = StatusKb("VmHWM");
  std::printf("%ld draws, %.2f ms each\n", draws, elapsed.count() / draws);
  if (peakLate - peakEarly > allowanceKb) {
    std::printf("peak RSS grew by %ld KiB, more than %ld KiB\n", peakLate - peakEarly, allowanceKb);
    return 1;
  }
  return 0;
}
