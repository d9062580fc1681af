#pragma once

#include <optional>
#include <string>
#include <vector>

// What the window program's command line asks for. Only the display is the
// user's to choose; every other argument (a launcher's file names, a session
// manager's -session ID, Qt's options that would change the windows' look)
// is ignored: it is named on standard error and changes nothing.
struct ProgramArguments {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::optional<std::string> display;   // -display NAME: DISPLAY=NAME
  std::optional<std::string> platform;  // -platform NAME: QT_QPA_PLATFORM=NAME
  std::string problem;                  // what is wrong, for kUsageError
  std::vector<std::string> ignored;     // the other arguments, in order
};

// Reads the arguments after the program's name: -display NAME and
// -platform NAME (also with "--", and "--display=NAME"), --help, --version;
// the rest is ignored.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// The texts printed for --help and --version, after a usage error, and the
// one line naming the ignored arguments ("" when there are none).
std::string ProgramHelp();
std::string ProgramVersion();
std::string ProgramUsageError(const std::string& problem);
std::string ProgramIgnoredArguments(const std::vector<std::string>& ignored);
