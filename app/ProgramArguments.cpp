/*
 * Reads the window program's command line and builds the texts it prints. ParseProgramArguments
 * walks the arguments once, taking -display and -platform with their values and collecting every
 * other argument in ignored. main acts on the resulting Action, printing with ProgramHelp,
 * ProgramVersion, ProgramUsageError and ProgramIgnoredArguments.
 */
#include "app/ProgramArguments.h"

#include "platform/Text.h"

namespace {

constexpr const char* kUsage = "Usage: soramika-03 [-display DISPLAY] [-platform PLATFORM]\n";

constexpr const char* kHelp =
    "Draws warp pictures in three windows: the picture window SORAMIKA-03, the\n"
    "controller dialog こんとろーら and the waiting window 待ってね.\n"
    "soramika-render draws the same picture without a display.\n"
    "\n"
    "  -display DISPLAY    the X display to show the windows on, instead of\n"
    "                      $DISPLAY\n"
    "                        soramika-03 -display :1\n"
    "  -platform PLATFORM  Qt's platform (xcb, wayland, offscreen), instead of the\n"
    "                      one chosen from $DISPLAY and $WAYLAND_DISPLAY, as\n"
    "                      $QT_QPA_PLATFORM does\n"
    "                        soramika-03 -platform wayland\n"
    "  -h, --help          show this help\n"
    "  -V, --version       show the version\n"
    "\n"
    "Other arguments (file names, -session ID, ...) are ignored.\n"
    "\n"
    "Exit status: 0 when the picture window has been closed; 1 no display to\n"
    "show the windows on (the message says what is missing); 2 -display or\n"
    "-platform without its value.\n";

// The option an argument names, without its leading dashes, and the value
// written after "=" in the long form.
struct Spelling {
  std::string name;
  std::optional<std::string> value;
};

// "-display" gives name "display" with no value, and "--display=:1" gives "display" and ":1". "="
// splits only the long form, so "-display=:1" keeps the name "display=:1" and is ignored. "-"
// alone or an argument without a dash gives nullopt.
std::optional<Spelling> OptionSpelling(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
  const bool longForm = arg[1] == '-';
  std::string name = arg.substr(longForm ? 2 : 1);
  std::optional<std::string> value;
  if (const auto equals = name.find('='); longForm && equals != std::string::npos) {
    value = name.substr(equals + 1);
    name.resize(equals);
  }
  return Spelling{name, value};
}

}  // namespace

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
  ProgramArguments parsed;
  // Everything parsed so far is dropped, so a usage error carries only its problem, with no
  // display, platform or ignored list.
  const auto refuse = [&parsed](std::string problem) {
    parsed = {};
    parsed.action = ProgramArguments::Action::kUsageError;
    parsed.problem = std::move(problem);
    return parsed;
  };
  bool help = false, version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::optional<Spelling> option = OptionSpelling(arg);
    // Matched on the whole argument, so "--help=x" is not help but an ignored argument.
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version" || arg == "-V") {
      version = true;
    } else if (option && (option->name == "display" || option->name == "platform")) {
      std::optional<std::string> value = option->value;
      // Without "=", the next argument is the value even if it starts with a dash: "-display -h"
      // sets the display to "-h". An empty value or a trailing "-display" is a usage error, exit 2
      // in main. A repeated option keeps its last value.
      if (!value && i + 1 < args.size()) value = args[++i];
      if (!value || value->empty()) return refuse("-" + option->name + " needs a value");
      (option->name == "display" ? parsed.display : parsed.platform) = *value;
    } else {
      parsed.ignored.push_back(arg);
    }
  }
  // Help wins over version whatever their order. Both are settled only after the whole line is
  // read, so a later option without its value still refuses.
  if (help)
    parsed.action = ProgramArguments::Action::kHelp;
  else if (version)
    parsed.action = ProgramArguments::Action::kVersion;
  return parsed;
}

std::string ProgramHelp() { return std::string(kUsage) + kHelp; }

std::string ProgramVersion() { return std::string("soramika-03 ") + SORAMIKA_VERSION + "\n"; }

std::string ProgramUsageError(const std::string& problem) {
  return "soramika-03: " + PrintableText(problem) + "\n" + kUsage + "Try 'soramika-03 --help'.\n";
}

std::string ProgramIgnoredArguments(const std::vector<std::string>& ignored) {
  if (ignored.empty()) return "";
  std::string line = "soramika-03: ignored:";
  // Each ignored argument is quoted and made printable; "-session ID" shows as "soramika-03:
  // ignored: '-session' 'ID'".
  for (const std::string& arg : ignored) line += " '" + PrintableText(arg) + "'";
  return line + "\n";
}
