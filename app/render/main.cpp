#include <unistd.h>

#include <csignal>

#include <iostream>
#include <string>
#include <vector>

#include "app/render/RenderCommand.h"
#include "app/render/RenderUsage.h"
#include "app/render/StopSignals.h"
#include "platform/Conversions.h"
#include "platform/Locale.h"

int main(int argc, char** argv) {
  // The decimal separator follows the user's regional settings; the
  // conversions themselves never depend on the process locale.
  SetDecimalSeparator(RegionalDecimalSeparator());

  // A reader of standard output that leaves makes the write fail (EPIPE):
  // the program ends quietly then, by the signal, once its files are in order.
  std::signal(SIGPIPE, SIG_IGN);
  static_assert(kReaderLeftStatus == 128 + SIGPIPE);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = RunRender(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
  // Stopped by a signal: the files are as they were or complete; the
  // program ends as the signal would have ended it.
  if (const int signal = StopSignal(); signal != 0) {
    std::cerr.flush();
    EndBySignal(signal);
  }
  if (status == kReaderLeftStatus) EndBySignal(SIGPIPE);
  return status;
}
