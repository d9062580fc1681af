#pragma once

#include <functional>
#include <optional>
#include <string>

// What decides where the window program can show its windows, read before Qt
// starts: the variables and probes of the window systems.
struct DisplayEnvironment {
  std::optional<std::string> platform;  // QT_QPA_PLATFORM (a -platform argument sets it)
  std::optional<std::string> display;   // DISPLAY (a -display argument sets it)
  std::optional<std::string> wayland;   // WAYLAND_DISPLAY
  std::function<bool(const std::string&)> xReachable;
  std::function<bool(const std::string&)> waylandReachable;
  bool waylandPlugin = true;  // Qt's Wayland plugin is installed
};

struct DisplayChoice {
  std::string platform;  // what QT_QPA_PLATFORM is to be; empty: leave it
  std::string problem;   // why no window can be shown; empty when one can
};

// X (XWayland too) where it can be reached, so that designed places and
// stay-on-top hold; else Wayland; else a problem. A platform the user chose is
// kept, and is a problem only when it names window systems none of which can
// be reached.
DisplayChoice ChooseDisplay(const DisplayEnvironment& env);

// This process's variables, with probes that connect to the displays.
DisplayEnvironment ProcessDisplayEnvironment();

// The message for a missing display: what is missing and what to do instead.
std::string NoDisplayMessage(const std::string& program, const std::string& problem);
