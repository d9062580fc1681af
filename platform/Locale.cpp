#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the locale that gave `numeric` its numeric category writes UTF-8.
// The codeset is an item of the character category, which `numeric` holds
// from "C": the numeric category's own locale (as the C library resolved
// it; _NL_LOCALE_NAME is glibc's) is loaded for it.
bool WritesUtf8(locale_t numeric) {
  const char* name = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_NUMERIC), numeric);
  if (!name || !name[0]) return false;
  const locale_t ctype = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (!ctype) return false;
  const char* codeset = ::nl_langinfo_l(CODESET, ctype);
  const bool utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(ctype);
  return utf8;
}

}  // namespace

std::string RegionalDecimalSeparator() {
  const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (!numeric) return ".";
  const char* point = ::nl_langinfo_l(RADIXCHAR, numeric);
  const std::string_view radix = point ? point : "";
  const bool taken = !radix.empty() && (IsAscii(radix) || WritesUtf8(numeric));
  std::string separator(taken ? radix : ".");
  ::freelocale(numeric);
  return separator;
}
