#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Locale.h"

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

bool Installed(const char* name) {
  const locale_t l = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
  if (l) ::freelocale(l);
  return l != nullptr;
}

}  // namespace

TEST(RegionalDecimalSeparator, FollowsTheNumericCategoryAsTheCLibraryReadsIt) {
  for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8", "ps_AF.UTF-8"})
    if (!Installed(name)) GTEST_SKIP() << name << " is not installed";
  struct Case {
    const char* what;
    std::string all, numeric, lang;
    char separator;
  };
  LocaleVariables variables;
  for (const Case& c : {
           Case{"nothing set", "", "", "", '.'},
           Case{"LANG", "", "", "de_DE.UTF-8", ','},
           Case{"LC_NUMERIC before LANG", "", "de_DE.UTF-8", "en_US.UTF-8", ','},
           Case{"LC_NUMERIC before LANG, the other way", "", "en_US.UTF-8", "fr_FR.UTF-8", '.'},
           Case{"LC_ALL before both", "fr_FR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ','},
           Case{"LC_ALL as C", "C", "de_DE.UTF-8", "de_DE.UTF-8", '.'},
           Case{"a locale the C library lacks", "xx_YY.UTF-8", "", "", '.'},
           Case{"a lacking LANG", "", "", "de_XX.UTF-8", '.'},
           Case{"a separator that is no single ASCII character", "ps_AF.UTF-8", "", "", '.'},
       }) {
    variables.Set(c.all, c.numeric, c.lang);
    EXPECT_EQ(RegionalDecimalSeparator(), c.separator) << c.what;
  }
}
