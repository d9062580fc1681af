/*
 * Decides, before Qt starts, which window system the program can use, from the environment
 * variables and from probes that really connect to an X server or a Wayland socket.
 * ProcessDisplayEnvironment fills a DisplayEnvironment from this process. ChooseDisplay turns it
 * into a platform to set or a problem text, calling only the probes held in the environment.
 * NoDisplayMessage turns that problem into the text shown to the user.
 */
#include "app/DisplayChoice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Text.h"

namespace {

// Empty pieces are kept: "a;;b" gives "a", "", "b", and an empty text gives one empty piece. The
// last piece runs to the end of the text because substr clips the length npos - start.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// Reachable only when xcb_connect returns a connection that reports no error; the connection is
// closed at once either way.
bool XServerAnswers(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool answers = connection && xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

bool WaylandSocketAnswers(const std::string& name) {
  std::string path = name;
  // name must not be empty; ProcessDisplayEnvironment's values never are. A name without a leading
  // slash lies in XDG_RUNTIME_DIR, so "wayland-0" becomes "$XDG_RUNTIME_DIR/wayland-0".
  if (path.front() != '/') {
    const auto runtime = Variable("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    path = *runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminating zero must fit in sun_path, so a path of sizeof(sun_path) bytes or
  // more counts as unreachable rather than being cut.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

}  // namespace

DisplayChoice ChooseDisplay(const DisplayEnvironment& env) {
  // A probe runs only when its variable is set.
  const bool x = env.display && env.xReachable(*env.display);
  const bool wayland = env.wayland && env.waylandReachable(*env.wayland);

  // Every reason is collected so the message names all of them, joined by "; ".
  std::vector<std::string> problems;
  if (!env.display && !env.wayland)
    problems.push_back("neither DISPLAY nor WAYLAND_DISPLAY is set");
  if (env.display && !x)
    problems.push_back("the X display \"" + *env.display + "\" (DISPLAY) cannot be reached");
  if (env.wayland && !wayland)
    problems.push_back("the Wayland display \"" + *env.wayland +
                       "\" (WAYLAND_DISPLAY) cannot be reached");
  if (wayland && !env.waylandPlugin)
    problems.push_back("Qt's Wayland plugin is not installed (Debian package qt6-wayland)");
  const auto joined = [&problems] {
    std::string text;
    for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
    return text;
  };

  if (env.platform) {
    // A list such as "wayland;xcb" is tried in order, each with its options after ":".
    for (const std::string& entry : Split(*env.platform, ';')) {
      const std::string name = entry.substr(0, entry.find(':'));
      // Names other than xcb and wayland* (offscreen, for one) count as usable without a probe.
      // The first usable entry returns an empty choice, leaving QT_QPA_PLATFORM as set. With
      // "wayland;xcb" and only X answering, wayland fails, xcb passes, and {} is returned.
      if (name == "xcb" ? x : name.starts_with("wayland") ? wayland && env.waylandPlugin : true)
        return {};
    }
    return {"", joined()};
  }
  // X is preferred when both X and Wayland answer.
  if (x) return {"xcb", ""};
  if (wayland && env.waylandPlugin) return {"wayland", ""};
  return {"", joined()};
}

DisplayEnvironment ProcessDisplayEnvironment() {
  DisplayEnvironment env;
  env.platform = Variable("QT_QPA_PLATFORM");
  env.display = Variable("DISPLAY");
  env.wayland = Variable("WAYLAND_DISPLAY");
  env.xReachable = XServerAnswers;
  env.waylandReachable = WaylandSocketAnswers;
  return env;
}

std::string NoDisplayMessage(const std::string& program, const std::string& problem) {
  return program + ": no display to show the windows on: " + PrintableText(problem) +
         ".\n"
         "  To run it on a virtual X display:     xvfb-run -s \"-screen 0 1280x800x24\" " +
         program +
         "\n"
         "  To draw a picture without a display:  soramika-render -o warp.bmp\n";
}
