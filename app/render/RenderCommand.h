#pragma once

#include <ostream>
#include <span>
#include <string>

// soramika-render [OPTION]... [-o FILE] [TEXT0 .. TEXT4] (see --help):
// renders warp pictures without a display. Help and version go to out, the
// messages and the progress bar to err, a picture for "-o -" to the
// descriptor pictureOutput. Returns the exit status: 0 done, 1 a value or
// file refused, 2 bad usage, 128 + N stopped by signal N.
int RunRender(std::span<const std::string> args, std::ostream& out, std::ostream& err,
              bool showProgress, int pictureOutput = 1);
