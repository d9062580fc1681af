#include <unistd.h>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "app/render/RenderCommand.h"
#include "platform/Conversions.h"

int main(int argc, char** argv) {
  // The decimal separator follows the user's regional settings; the
  // conversions themselves never depend on the process locale.
  std::setlocale(LC_ALL, "");
  if (const char* point = std::localeconv()->decimal_point; point && point[0] && !point[1])
    SetDecimalSeparator(point[0]);

  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunRender(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
