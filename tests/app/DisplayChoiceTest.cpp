/*
 * Checks ChooseDisplay against a table of environments, each giving the user's QT_QPA_PLATFORM,
 * DISPLAY and WAYLAND_DISPLAY and whether Qt's Wayland plugin is there. Environment turns a case
 * into a DisplayEnvironment whose probes answer only for ":0" and "wayland-0". Each case then
 * checks the platform chosen and a fragment of the problem reported. A second test checks the text
 * NoDisplayMessage builds, and a third runs the process's real probes against names that cannot
 * exist.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/DisplayChoice.h"

namespace {

using Text = std::optional<std::string>;

struct Case {
  const char* what;
  // An empty optional is a variable that is not set; a set but empty platform, as in the last
  // case, is a different case from an unset one.
  Text platform, display, wayland;
  bool plugin;
  std::string chosen;   // QT_QPA_PLATFORM to set, "" to leave
  std::string problem;  // a part of the problem, "" for none
};

// ":0" and "wayland-0" answer, everything else does not.
DisplayEnvironment Environment(const Case& c) {
  DisplayEnvironment env;
  env.platform = c.platform;
  env.display = c.display;
  env.wayland = c.wayland;
  // The probes compare names exactly, so ":7" and "wayland-9" stand for displays that are gone.
  env.xReachable = [](const std::string& d) { return d == ":0"; };
  env.waylandReachable = [](const std::string& w) { return w == "wayland-0"; };
  env.waylandPlugin = c.plugin;
  return env;
}

}  // namespace

TEST(DisplayChoice, PrefersXWhereItAnswersThenWaylandAndNamesWhatIsMissing) {
  // With no platform given, X wins where it answers (":0" with "wayland-0" gives "xcb"), else
  // Wayland (":7" with "wayland-0" gives "wayland"). Any given platform is left alone, though its
  // display may still be reported unreachable.
  const std::vector<Case> cases = {
      {"X alone", {}, ":0", {}, true, "xcb", ""},
      {"XWayland in a Wayland session", {}, ":0", "wayland-0", true, "xcb", ""},
      {"Wayland alone", {}, {}, "wayland-0", true, "wayland", ""},
      {"Wayland, X gone", {}, ":7", "wayland-0", true, "wayland", ""},
      {"nothing", {}, {}, {}, true, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"X gone", {}, ":7", {}, true, "", "the X display \":7\" (DISPLAY) cannot be reached"},
      {"Wayland gone",
       {},
       {},
       "wayland-9",
       true,
       "",
       "\"wayland-9\" (WAYLAND_DISPLAY) cannot be reached"},
      {"Wayland without Qt's plugin", {}, {}, "wayland-0", false, "", "qt6-wayland"},
      {"the user's xcb", "xcb", ":0", "wayland-0", true, "", ""},
      {"the user's wayland", "wayland", ":0", "wayland-0", true, "", ""},
      {"the user's offscreen", "offscreen", {}, {}, true, "", ""},
      {"the user's list, X answers", "wayland;xcb", ":0", {}, true, "", ""},
      {"the user's xcb with options", "xcb:nomitshm", ":0", {}, true, "", ""},
      {"the user's xcb, X gone", "xcb", ":7", {}, true, "", "\":7\" (DISPLAY) cannot be reached"},
      {"the user's wayland, none", "wayland-egl", {}, {}, true, "", "neither DISPLAY nor"},
      {"a -platform argument", "", {}, {}, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DisplayChoice choice = ChooseDisplay(Environment(c));
    EXPECT_EQ(choice.platform, c.chosen);
    if (c.problem.empty()) {
      EXPECT_EQ(choice.problem, "");
    } else {
      // Only a fragment must appear, so wording around it may change; the full problem is printed
      // on failure.
      EXPECT_NE(choice.problem.find(c.problem), std::string::npos) << choice.problem;
    }
  }
}

TEST(DisplayChoice, TheMessageSaysHowToRunUnderXvfbAndThatTheRendererNeedsNoDisplay) {
  const std::string message =
      NoDisplayMessage("soramika-03", "neither DISPLAY nor WAYLAND_DISPLAY is set");
  // rfind from position 0 returning 0 means the message begins with this line.
  EXPECT_EQ(message.rfind("soramika-03: no display to show the windows on: neither DISPLAY nor "
                          "WAYLAND_DISPLAY is set.\n",
                          0),
            0u);
  // The program name given is put into the suggested xvfb-run command.
  EXPECT_NE(message.find("xvfb-run -s \"-screen 0 1280x800x24\" soramika-03\n"), std::string::npos);
  EXPECT_NE(message.find("soramika-render -o warp.bmp"), std::string::npos);
  // A display's name from the environment is shown escaped.
  EXPECT_EQ(NoDisplayMessage("soramika-03", "the X display \":\x1b[2J\" (DISPLAY)")
                .rfind("soramika-03: no display to show the windows on: the X display "
                       "\":\\x1b[2J\" (DISPLAY).\n",
                       0),
            0u);
}

TEST(DisplayChoice, ProbesAnswerNoForDisplaysThatAreNotThere) {
  const DisplayEnvironment env = ProcessDisplayEnvironment();
  // Probes of the running process: an unused X display number, a socket path that does not exist
  // and a bare socket name must all answer no.
  EXPECT_FALSE(env.xReachable(":4711"));
  EXPECT_FALSE(env.waylandReachable("/nonexistent/wayland-0"));
  EXPECT_FALSE(env.waylandReachable("soramika-no-such-socket"));
}
