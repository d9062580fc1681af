#pragma once

#include <string>

// The decimal separator of the user's regional settings: that of the numeric
// category as the C library reads it (LC_ALL, else LC_NUMERIC, else LANG), in
// UTF-8, one or more bytes ("٫", U+066B, in ps_AF). The locale's RADIXCHAR
// is taken as it is when it is plain ASCII, or when the codeset of that same
// locale (nl_langinfo_l(CODESET) of its character category, not of the
// process's) is UTF-8; a separator with other bytes in another codeset is not
// converted: it reads as ".", as does an empty one. "." where those variables
// name no locale the C library has.
std::string RegionalDecimalSeparator();
