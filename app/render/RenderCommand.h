#pragma once

#include <ostream>
#include <span>
#include <string>

// soramika-render [OPTION]... [TEXT]... (see --help; the options are
// listed in RenderUsage.cpp): draws warp pictures without a display and
// writes each as a BMP, a PNG, a looping GIF or an SVG, one picture or a batch,
// with the random values drawn as a trace if asked. Help and version go to
// out, the messages and the progress bar to err; "-o -" and "--trace -"
// write to the descriptor pictureOutput, the picture only where it is no
// terminal or -f is given. Returns the exit status: 0 done, 1 a value or
// file refused or the help not written, 2 bad usage, 128 + N stopped by
// signal N, kReaderLeftStatus (with no message) when the reader of a pipe
// written to left.
int RunRender(std::span<const std::string> args, std::ostream& out, std::ostream& err,
              bool showProgress, int pictureOutput = 1);
