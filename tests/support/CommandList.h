#pragma once

#include <string>
#include <vector>

#include "platform/Canvas.h"

// A canvas command list: "W w h", "RECT color x0 y0 x1 y1",
// "POLY color n x0 y0 ... xn-1 yn-1", one command a line; "#" starts a comment line.
struct CanvasCommand {
  enum Kind { Rect, Poly } kind;
  TColor color;
  std::vector<TPoint> points;  // Rect: the two corners
};

struct CommandList {
  int width = 0;
  int height = 0;
  std::vector<CanvasCommand> commands;
};

CommandList ReadCommandList(const std::string& path);
// Brush and pen in the command's colour, as the fixtures were made.
void Replay(const CommandList& list, TCanvas& canvas);
