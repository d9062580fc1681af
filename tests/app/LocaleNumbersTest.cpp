// The value texts on the renderer's command line in the locales of its
// users: "." is a decimal separator everywhere, the locale's own too, and
// the record keeps the text as it was typed.

#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/app/ProgramShell.h"
#include "tests/support/TempFolder.h"

TEST(LocaleNumbers, PointAndTheLocalesOwnSeparator) {
  if (::access(SORAMIKA_RENDER, X_OK) != 0) GTEST_SKIP() << "the renderer cannot be run";
  const TempFolder folder("soramika-locale-numbers");
  const std::string locales[] = {"C", "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8"};
  // Where the separator is ','.
  const std::set<std::string> comma = {"de_DE.UTF-8", "fr_FR.UTF-8"};
  const struct {
    const char* text;
    bool point;  // accepted everywhere; else only where ',' is the separator
    bool commaOnly;
  } cases[] = {
      {"1.05", true, false},     {"1,05", false, true},   {"-1.5", true, false},
      {"-1,5", false, true},     {"1.05e0", true, false}, {"1,05E0", false, true},
      {"1.0,5", false, false},   {"1,0.5", false, false}, {"1,000.5", false, false},
      {"1.000,5", false, false}, {"1..5", false, false},  {"1,,5", false, false},
  };
  std::string installed;
  ASSERT_EQ(RunInShell(folder.Path(""), "locale -a", installed), 0);
  for (const std::string& locale : locales) {
    // The locale must be there, or the program would fall back to C's ".".
    std::string listed = locale;
    if (const std::size_t at = listed.find(".UTF-8"); at != std::string::npos)
      listed.replace(at, 6, ".utf8");
    ASSERT_NE(("\n" + installed).find("\n" + listed + "\n"), std::string::npos)
        << locale << " is not installed";
    std::string out;
    for (const auto& c : cases) {
      SCOPED_TRACE(locale + ": " + c.text);
      const bool accepted = c.point || (c.commaOnly && comma.count(locale));
      const std::string env = "LANG= LC_ALL=" + locale + " ";
      EXPECT_EQ(RunInShell(folder.Path(""),
                           env + "$R --seed 1 --size 64x40 -o x.png -- 2 2 3 3 " + c.text, out),
                accepted ? 0 : 1)
          << TempFolder::Read(folder.Path("stderr"));
      if (!accepted) continue;
      // The record keeps the text as it was typed.
      ASSERT_EQ(RunInShell(folder.Path(""), env + "$R --from x.png", out), 0);
      EXPECT_NE(out.find(std::string("texts 2 2 3 3 ") + c.text + " "), std::string::npos) << out;
    }
  }
}
