#include <unistd.h>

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

  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunRender(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
