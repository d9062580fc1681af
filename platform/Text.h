#pragma once

#include <string>
#include <string_view>

// Text from outside (a file's record, a file name, a value text) as a
// terminal or a log may show it: printable characters and valid UTF-8 as
// they are, every other byte escaped as the shell's ls -b and git's quoted
// names escape them, so that no byte reaches the terminal as a command.
// A backslash becomes "\\", a tab, newline and carriage return "\t", "\n"
// and "\r"; the other control bytes (C0 and DEL), the C1 controls
// (U+0080 to U+009F, which some terminals obey as escapes), and each byte
// of what is not valid UTF-8 (overlong forms, surrogates, beyond U+10FFFF,
// a cut-off sequence) become "\xHH" (ESC "\x1b", BEL "\x07").
std::string PrintableText(std::string_view text);

// Names (formats, types, colours, themes) are matched with one rule: ASCII
// letters in either case, whatever the locale; any other byte exactly.
bool SameName(std::string_view given, std::string_view name);
