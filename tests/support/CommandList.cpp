/*
 * Parses a text command list and replays it onto a canvas. ReadCommandList reads line by line: it
 * skips blank and "#" lines, a "W" line sets the size, and each RECT or POLY line becomes a
 * command with its colour and points. Replay then paints the commands in order.
 */
#include "tests/support/CommandList.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

CommandList ReadCommandList(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  CommandList list;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string op;
    if (!(words >> op) || op[0] == '#') continue;  // blank or comment
    if (op == "W") {
      words >> list.width >> list.height;
      continue;
    }
    CanvasCommand c{op == "RECT" ? CanvasCommand::Rect : CanvasCommand::Poly, 0, {}};
    if (op != "RECT" && op != "POLY") throw std::runtime_error("bad command " + op);
    // A RECT always carries two points, its corners; a POLY line gives its own count before its
    // points.
    std::size_t n = 2;
    words >> c.color;
    if (c.kind == CanvasCommand::Poly) words >> n;
    c.points.resize(n);
    for (auto& p : c.points) words >> p.X >> p.Y;
    // A missing or unparsable field fails the stream, so a short line such as "RECT 5 0 0 10"
    // throws.
    if (!words) throw std::runtime_error("bad line: " + line);
    list.commands.push_back(std::move(c));
  }
  return list;
}

void Replay(const CommandList& list, TCanvas& canvas) {
  for (const auto& c : list.commands) {
    canvas.Brush.Color = c.color;
    canvas.Pen.Color = c.color;
    if (c.kind == CanvasCommand::Rect)
      canvas.FillRect({c.points[0].X, c.points[0].Y, c.points[1].X, c.points[1].Y});
    else
      canvas.Polygon(c.points);
  }
}
