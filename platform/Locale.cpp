#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>

char RegionalDecimalSeparator() {
  const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (!numeric) return '.';
  const char* point = ::nl_langinfo_l(RADIXCHAR, numeric);
  char separator = '.';
  if (point && point[0] && !point[1] && static_cast<unsigned char>(point[0]) < 0x80)
    separator = point[0];
  ::freelocale(numeric);
  return separator;
}
