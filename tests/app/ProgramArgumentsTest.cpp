#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ProgramArguments.h"

namespace {

using Action = ProgramArguments::Action;
using Text = std::optional<std::string>;

struct Case {
  std::vector<std::string> args;
  Action action;
  Text display, platform;
  std::string problem;  // the whole problem, for a usage error
};

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

}  // namespace

TEST(ProgramArguments, TakesTheDisplayOptionsHelpAndVersionAndRefusesQtsLookOptions) {
  const std::vector<Case> cases = {
      {{}, Action::kRun, {}, {}, ""},
      {{"--help"}, Action::kHelp, {}, {}, ""},
      {{"--version"}, Action::kVersion, {}, {}, ""},
      {{"--version", "--help"}, Action::kHelp, {}, {}, ""},
      {{"-display", ":1"}, Action::kRun, ":1", {}, ""},
      {{"--display", ":1"}, Action::kRun, ":1", {}, ""},
      {{"--display=:1"}, Action::kRun, ":1", {}, ""},
      {{"-platform", "offscreen"}, Action::kRun, {}, "offscreen", ""},
      {{"--platform=wayland;xcb"}, Action::kRun, {}, "wayland;xcb", ""},
      {{"-display", ":1", "-platform", "xcb"}, Action::kRun, ":1", "xcb", ""},
      {{"-display", ":1", "-display", ":2"}, Action::kRun, ":2", {}, ""},
      // A display's name may begin with '-' no more than a file's would: it is the value.
      {{"-display", "--help"}, Action::kRun, "--help", {}, ""},
      {{"-display"}, Action::kUsageError, {}, {}, "-display needs a value"},
      {{"--platform="}, Action::kUsageError, {}, {}, "-platform needs a value"},
      {{"-display", ""}, Action::kUsageError, {}, {}, "-display needs a value"},
      {{"-reverse"}, Action::kUsageError, {}, {}, "unknown option '-reverse'"},
      {{"-style", "fusion"}, Action::kUsageError, {}, {}, "unknown option '-style'"},
      {{"-qwindowtitle", "x"}, Action::kUsageError, {}, {}, "unknown option '-qwindowtitle'"},
      {{"-stylesheet=a.qss"}, Action::kUsageError, {}, {}, "unknown option '-stylesheet=a.qss'"},
      {{"-display=:1"}, Action::kUsageError, {}, {}, "unknown option '-display=:1'"},
      {{"-help"}, Action::kUsageError, {}, {}, "unknown option '-help'"},
      {{"--"}, Action::kUsageError, {}, {}, "unknown option '--'"},
      {{"picture.bmp"}, Action::kUsageError, {}, {}, "unexpected argument 'picture.bmp'"},
      {{"-"}, Action::kUsageError, {}, {}, "unexpected argument '-'"},
      // A refused argument wins over --help, and its display is not kept.
      {{"-display", ":1", "--help", "-reverse"},
       Action::kUsageError,
       {},
       {},
       "unknown option '-reverse'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const ProgramArguments parsed = ParseProgramArguments(c.args);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.display, c.display);
    EXPECT_EQ(parsed.platform, c.platform);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

TEST(ProgramArguments, TheTextsNameTheProgramItsOptionsAndItsVersion) {
  const std::string help = ProgramHelp();
  EXPECT_EQ(help.rfind("Usage: soramika-03 [-display DISPLAY] [-platform PLATFORM]\n", 0), 0u);
  for (const char* option :
       {"\n  -display DISPLAY ", "\n  -platform PLATFORM ", "\n  --help ", "\n  --version "})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_EQ(ProgramVersion(), std::string("soramika-03 ") + SORAMIKA_VERSION + "\n");
  EXPECT_EQ(ProgramUsageError("unknown option '-reverse'"),
            "soramika-03: unknown option '-reverse'\n"
            "Usage: soramika-03 [-display DISPLAY] [-platform PLATFORM]\n"
            "Try 'soramika-03 --help'.\n");
  // An argument is quoted with what a terminal would obey escaped.
  const ProgramArguments odd = ParseProgramArguments({"\x1b]0;x\x07\n"});
  EXPECT_EQ(ProgramUsageError(odd.problem)
                .rfind("soramika-03: unexpected argument '\\x1b]0;x\\x07\\n'\nUsage: ", 0),
            0u);
}
