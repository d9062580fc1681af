#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "tests/support/TempFolder.h"

namespace {

// Sets the locale variables for the test's lifetime, then puts them back.
class LocaleVariables {
 public:
  LocaleVariables() {
    for (const char* name : kNames)
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
  }
  ~LocaleVariables() {
    Set("", "", "");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  // An empty text leaves a variable unset.
  void Set(const std::string& all, const std::string& numeric, const std::string& lang) {
    const std::string values[] = {all, numeric, lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i].empty())
        ::unsetenv(kNames[i]);
      else
        ::setenv(kNames[i], values[i].c_str(), 1);
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

// U+066B, the decimal separator of ps_AF: two bytes in UTF-8, D9 AB.
constexpr const char* kArabic = "٫";

bool Installed(const char* name) {
  const locale_t l = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
  if (l) ::freelocale(l);
  return l != nullptr;
}

// The locale's RADIXCHAR as the C library gives it; nothing for a locale it lacks.
std::optional<std::string> Radix(const char* name) {
  const locale_t l = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
  if (!l) return std::nullopt;
  const std::string radix = ::nl_langinfo_l(RADIXCHAR, l);
  ::freelocale(l);
  return radix;
}

}  // namespace

TEST(RegionalDecimalSeparator, FollowsTheNumericCategoryAsTheCLibraryReadsIt) {
  for (const char* name :
       {"de_DE.UTF-8", "de_DE", "en_US.UTF-8", "fr_FR.UTF-8", "ps_AF.UTF-8", "ps_AF"})
    if (!Installed(name)) GTEST_SKIP() << name << " is not installed";
  struct Case {
    const char* what;
    std::string all, numeric, lang;
    std::string separator;
  };
  LocaleVariables variables;
  for (const Case& c : {
           Case{"nothing set", "", "", "", "."},
           Case{"LANG", "", "", "de_DE.UTF-8", ","},
           Case{"LC_NUMERIC before LANG", "", "de_DE.UTF-8", "en_US.UTF-8", ","},
           Case{"LC_NUMERIC before LANG, the other way", "", "en_US.UTF-8", "fr_FR.UTF-8", "."},
           Case{"LC_ALL before both", "fr_FR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ","},
           Case{"LC_ALL as C", "C", "de_DE.UTF-8", "de_DE.UTF-8", "."},
           Case{"a locale the C library lacks", "xx_YY.UTF-8", "", "", "."},
           Case{"a lacking LANG", "", "", "de_XX.UTF-8", "."},
           Case{"a separator of two bytes", "ps_AF.UTF-8", "", "", kArabic},
           Case{"two bytes, the locale named without its codeset", "", "", "ps_AF", kArabic},
           // The codeset is that of the numeric category's own locale, not
           // of the character category's (here ISO-8859-1, or "C").
           Case{"two bytes in LC_NUMERIC under an ISO-8859-1 LANG", "", "ps_AF.UTF-8", "de_DE",
                kArabic},
           Case{"a lacking LC_ALL before two bytes", "xx_YY.UTF-8", "ps_AF.UTF-8", "", "."},
       }) {
    variables.Set(c.all, c.numeric, c.lang);
    EXPECT_EQ(RegionalDecimalSeparator(), c.separator) << c.what;
  }
}

// A separator beyond ASCII is taken where its locale's codeset is UTF-8 and
// read as "." in another codeset (it is not converted). No installed locale
// has one in another codeset: the test compiles a locale of its own, its
// separator "·" (U+00B7) in UTF-8 and in ISO-8859-1, and finds it via LOCPATH.
TEST(RegionalDecimalSeparator, BeyondAsciiOnlyInAUtf8Locale) {
  TempFolder folder("soramika-locale");
  TempFolder::Write(folder.Path("xx_XX"),
                    "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                    "LC_NUMERIC\ndecimal_point \"<U00B7>\"\nthousands_sep \"\"\ngrouping -1\n"
                    "END LC_NUMERIC\n");
  for (const std::string codeset : {"UTF-8", "ISO-8859-1"}) {
    // localedef warns of the categories left out, and says so in its status.
    const std::string command = "localedef -c -i '" + folder.Path("xx_XX") + "' -f " + codeset +
                                " '" + folder.Path("xx_XX." + codeset) + "' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  std::optional<std::string> savedPath;
  if (const char* saved = std::getenv("LOCPATH")) savedPath = saved;
  ::setenv("LOCPATH", folder.Dir().c_str(), 1);
  const bool compiled = Radix("xx_XX.UTF-8") == "\xC2\xB7" && Radix("xx_XX.ISO-8859-1") == "\xB7";
  std::string utf8, latin1;
  {
    LocaleVariables variables;
    variables.Set("", "xx_XX.UTF-8", "");
    utf8 = RegionalDecimalSeparator();
    variables.Set("", "xx_XX.ISO-8859-1", "");
    latin1 = RegionalDecimalSeparator();
  }
  if (savedPath)
    ::setenv("LOCPATH", savedPath->c_str(), 1);
  else
    ::unsetenv("LOCPATH");
  if (!compiled) GTEST_SKIP() << "localedef could not compile the test's locale";
  EXPECT_EQ(utf8, "\xC2\xB7");
  EXPECT_EQ(latin1, ".");
}
