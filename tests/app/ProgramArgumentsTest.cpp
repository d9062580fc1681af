/*
 * Checks command-line parsing against a table of argument lists, each with the action, display,
 * platform, problem text and ignored arguments it must give. It then checks the exact help,
 * version, usage-error and ignored-argument texts. Every Case field is compared, so a row's empty
 * values are expectations too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ProgramArguments.h"

namespace {

using Action = ProgramArguments::Action;
using Text = std::optional<std::string>;

// One row of expectations: an unset display or platform means the option must stay absent, and
// problem is empty unless the action is a usage error.
struct Case {
  std::vector<std::string> args;
  Action action;
  Text display, platform;
  std::string problem;  // the whole problem, for a usage error
  std::vector<std::string> ignored;
};

// Space-joined arguments for the trace, so a failing row names its input; an empty list gives "".
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

}  // namespace

TEST(ProgramArguments, TakesTheDisplayOptionsHelpAndVersionAndIgnoresTheRest) {
  using Args = std::vector<std::string>;
  // The rows pin these rules: help wins over version in either order, and both the one-dash and
  // two-dash forms take a separate value. Only the two-dash form takes "=value", and the last
  // display given wins. A missing or empty value is a usage error that overrides help and leaves
  // nothing ignored. Anything else, including near misses such as -help, -v or -hV, lands in
  // ignored in its order.
  const std::vector<Case> cases = {
      {{}, Action::kRun, {}, {}, "", {}},
      {{"--help"}, Action::kHelp, {}, {}, "", {}},
      {{"--version"}, Action::kVersion, {}, {}, "", {}},
      {{"--version", "--help"}, Action::kHelp, {}, {}, "", {}},
      {{"-h"}, Action::kHelp, {}, {}, "", {}},
      {{"-V"}, Action::kVersion, {}, {}, "", {}},
      {{"foo", "-V", "-h"}, Action::kHelp, {}, {}, "", Args{"foo"}},
      {{"-display", ":1"}, Action::kRun, ":1", {}, "", {}},
      {{"--display", ":1"}, Action::kRun, ":1", {}, "", {}},
      {{"--display=:1"}, Action::kRun, ":1", {}, "", {}},
      {{"-platform", "offscreen"}, Action::kRun, {}, "offscreen", "", {}},
      {{"--platform=wayland;xcb"}, Action::kRun, {}, "wayland;xcb", "", {}},
      {{"-display", ":1", "-platform", "xcb"}, Action::kRun, ":1", "xcb", "", {}},
      {{"-display", ":1", "-display", ":2"}, Action::kRun, ":2", {}, "", {}},
      // A display's name may begin with '-' no more than a file's would: it is the value.
      {{"-display", "--help"}, Action::kRun, "--help", {}, "", {}},
      {{"-display"}, Action::kUsageError, {}, {}, "-display needs a value", {}},
      {{"--platform="}, Action::kUsageError, {}, {}, "-platform needs a value", {}},
      {{"-display", ""}, Action::kUsageError, {}, {}, "-display needs a value", {}},
      // What launchers, session managers and habits pass: ignored, in order.
      {{"foo"}, Action::kRun, {}, {}, "", Args{"foo"}},
      {{"-session", "x"}, Action::kRun, {}, {}, "", Args{"-session", "x"}},
      {{"/home/u/a b.bmp", "file:///tmp/c.bmp"},
       Action::kRun,
       {},
       {},
       "",
       Args{"/home/u/a b.bmp", "file:///tmp/c.bmp"}},
      {{"%U"}, Action::kRun, {}, {}, "", Args{"%U"}},
      {{"-reverse"}, Action::kRun, {}, {}, "", Args{"-reverse"}},
      {{"-style", "fusion"}, Action::kRun, {}, {}, "", Args{"-style", "fusion"}},
      {{"-stylesheet=a.qss"}, Action::kRun, {}, {}, "", Args{"-stylesheet=a.qss"}},
      {{"-display=:1"}, Action::kRun, {}, {}, "", Args{"-display=:1"}},
      {{"-help"}, Action::kRun, {}, {}, "", Args{"-help"}},
      {{"-H"}, Action::kRun, {}, {}, "", Args{"-H"}},
      {{"-v"}, Action::kRun, {}, {}, "", Args{"-v"}},
      {{"-hV"}, Action::kRun, {}, {}, "", Args{"-hV"}},
      {{"--", "-"}, Action::kRun, {}, {}, "", Args{"--", "-"}},
      // Ignored arguments take nothing from the options around them.
      {{"foo", "-display", ":1", "-session", "x", "--version"},
       Action::kVersion,
       ":1",
       {},
       "",
       Args{"foo", "-session", "x"}},
      // A display option without its value is still bad usage, whatever else is given.
      {{"foo", "--help", "-platform"}, Action::kUsageError, {}, {}, "-platform needs a value", {}},
  };
  // All rows run in one test, so SCOPED_TRACE tags each failure with its row's joined arguments.
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const ProgramArguments parsed = ParseProgramArguments(c.args);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.display, c.display);
    EXPECT_EQ(parsed.platform, c.platform);
    EXPECT_EQ(parsed.problem, c.problem);
    EXPECT_EQ(parsed.ignored, c.ignored);
  }
}

TEST(ProgramArguments, TheTextsNameTheProgramItsOptionsAndItsVersion) {
  const std::string help = ProgramHelp();
  // rfind at 0 checks that the help text begins with the usage line.
  EXPECT_EQ(help.rfind("Usage: soramika-03 [-display DISPLAY] [-platform PLATFORM]\n", 0), 0u);
  // Each option must start its own line after two spaces of indent and be followed by a space.
  for (const char* option : {"\n  -display DISPLAY ", "\n  -platform PLATFORM ", "\n  -h, --help ",
                             "\n  -V, --version "})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The version text is the program name, SORAMIKA_VERSION and a newline.
  EXPECT_EQ(ProgramVersion(), std::string("soramika-03 ") + SORAMIKA_VERSION + "\n");
  // A usage error is the program-prefixed problem, then the usage line, then a hint to --help,
  // each on its own line.
  EXPECT_EQ(ProgramUsageError("-display needs a value"),
            "soramika-03: -display needs a value\n"
            "Usage: soramika-03 [-display DISPLAY] [-platform PLATFORM]\n"
            "Try 'soramika-03 --help'.\n");
  // An empty list of ignored arguments gives no text at all.
  EXPECT_EQ(ProgramIgnoredArguments({}), "");
  EXPECT_EQ(ProgramIgnoredArguments({"-session", "x", "%U"}),
            "soramika-03: ignored: '-session' 'x' '%U'\n");
  // An ignored argument is quoted with what a terminal would obey escaped.
  EXPECT_EQ(ProgramIgnoredArguments({"\x1b]0;x\x07\n"}),
            "soramika-03: ignored: '\\x1b]0;x\\x07\\n'\n");
}
