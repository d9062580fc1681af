#pragma once

#include <ostream>
#include <span>
#include <string>

// soramika-render [--seed N] [--trace FILE] [-o FILE] [TEXT0 .. TEXT4]
// Renders one warp picture into a BMP file without a display.
// Returns the exit status: 0 done, 1 a value or file refused, 2 bad usage.
int RunRender(std::span<const std::string> args, std::ostream& out, std::ostream& err,
              bool showProgress);
