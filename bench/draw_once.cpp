// One default warp Draw with the benchmark's seed, for counting its
// instructions with callgrind, collecting only inside
// Draw_Warp_Object::Draw(TStringGrid&, TImage&). The picture's bitmap is made
// beforehand, as for every Draw after the program's first.
//
//   draw_once [WIDTH HEIGHT]    (default 640 400)
#include <cstdlib>

#include "bench/WarpScene.h"
#include "platform/Random.h"

int main(int argc, char** argv) {
  WarpScene scene(kDefaultTexts);
  if (argc == 3) {
    TImage image(std::atoi(argv[1]), std::atoi(argv[2]));
    image.Canvas();
    const TScopedSeedSource seed([] { return kBenchSeed; });
    scene.warp.Draw(scene.grid, image);
    return image.Picture().Bitmap() ? 0 : 1;
  }
  scene.image.Canvas();
  scene.Draw();
  return scene.image.Picture().Bitmap() ? 0 : 1;
}
