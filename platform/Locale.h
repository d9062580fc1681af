#pragma once

// The decimal separator of the user's regional settings: that of the numeric
// category as the C library reads it (LC_ALL, else LC_NUMERIC, else LANG).
// "." where those name no locale the C library has, or where the separator
// is not a single ASCII character.
char RegionalDecimalSeparator();
