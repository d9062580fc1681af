#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <iostream>
#include <string>
#include <vector>

#include "app/render/RenderCommand.h"
#include "platform/Conversions.h"
#include "platform/Locale.h"

int main(int argc, char** argv) {
  // The decimal separator follows the user's regional settings; the
  // conversions themselves never depend on the process locale.
  SetDecimalSeparator(RegionalDecimalSeparator());

  // A reader of standard output that leaves is a write error, reported.
  std::signal(SIGPIPE, SIG_IGN);
  // A batch holds every picture's file open until all are complete.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunRender(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
