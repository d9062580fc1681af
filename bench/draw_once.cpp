// One default warp Draw with the benchmark's seed, for counting its
// instructions with callgrind, collecting only inside
// Draw_Warp_Object::Draw(TStringGrid&, TImage&). The picture's bitmap is made
// beforehand, as for every Draw after the program's first.
#include "bench/WarpScene.h"

int main() {
  WarpScene scene(kDefaultTexts);
  scene.image.Canvas();
  scene.Draw();
  return scene.image.Picture().Bitmap() ? 0 : 1;
}
