#pragma once

#include <optional>
#include <string>
#include <vector>

// What the window program's command line asks for. Only the display is the
// user's to choose; Qt's options that change the windows' look (-reverse,
// -style, -qwindowtitle, ...) are refused like any unknown option.
struct ProgramArguments {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::optional<std::string> display;   // -display NAME: DISPLAY=NAME
  std::optional<std::string> platform;  // -platform NAME: QT_QPA_PLATFORM=NAME
  std::string problem;                  // what is wrong, for kUsageError
};

// Reads the arguments after the program's name: -display NAME and
// -platform NAME (also with "--", and "--display=NAME"), --help, --version.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// The texts printed for --help and --version, and after a usage error.
std::string ProgramHelp();
std::string ProgramVersion();
std::string ProgramUsageError(const std::string& problem);
