// Tests of the local terminal's character set: the locale's variables as
// setlocale reads them, locales the system lacks judged by their names,
// PELNIX_LOCAL_CHARSET, and a descriptor that is no terminal.
#include "platform/posix/local_charset.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "testing/fake_platform.h"
#include "testing/pseudo_terminal.h"

namespace platform {
namespace {

// Sets the locale's variables for one case and puts back what they were.
class LocaleVariables {
 public:
  // A nullptr removes the variable and "" sets it empty. All three are set each time, so that a
  // value from the shell running the tests, such as its LC_ALL, cannot decide a case.
  LocaleVariables(const char* lcAll, const char* lcCtype, const char* lang) {
    Set("LC_ALL", lcAll);
    Set("LC_CTYPE", lcCtype);
    Set("LANG", lang);
  }
  ~LocaleVariables() {
    for (const Saved& s : saved_) {
      if (s.value) {
        setenv(s.name, s.value->c_str(), 1);
      } else {
        // Setting it to "" instead would leave a variable that was not there before.
        unsetenv(s.name);
      }
    }
  }
  // A copy would put the old values back a second time, when it is destroyed.
  LocaleVariables(const LocaleVariables&) = delete;
  LocaleVariables& operator=(const LocaleVariables&) = delete;

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  void Set(const char* name, const char* value) {
    const char* old = getenv(name);
    // The old value is copied before setenv or unsetenv runs, since either may invalidate the
    // pointer getenv gave.
    saved_[count_++] = {name, old ? std::optional<std::string>(old) : std::nullopt};
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // One slot for each Set call of the constructor; Set does not check the bound, so a fourth
  // variable needs a larger array.
  Saved saved_[3];
  int count_ = 0;
};

TEST(LocalCharset, Utf8OnlyForAUtf8LocaleOnATerminalUnlessTurnedOff) {
  struct Case {
    const char* name;
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* charset;  // PELNIX_LOCAL_CHARSET, or nullptr
    bool expected;
  };
  // The xx_XX names make setlocale fail, so the name decides. With LC_ALL xx_XX.ISO-8859-1 over
  // LANG C.UTF-8, LocaleName stops at LC_ALL, its codeset squeezes to "iso88591", and the answer
  // is false although LANG names UTF-8. The en_US.UTF-8 case holds whether or not the system has
  // that locale.
  const Case kCases[] = {
      {"LANG C.UTF-8", nullptr, nullptr, "C.UTF-8", nullptr, true},
      {"LC_CTYPE C.UTF-8 over LANG C", nullptr, "C.UTF-8", "C", nullptr, true},
      {"LANG C", nullptr, nullptr, "C", nullptr, false},
      {"no locale at all", nullptr, nullptr, nullptr, nullptr, false},
      {"LC_ALL C over LANG C.UTF-8", "C", nullptr, "C.UTF-8", nullptr, false},
      {"turned off", nullptr, nullptr, "C.UTF-8", "cp437", false},
      {"turned off, upper case", nullptr, nullptr, "C.UTF-8", "CP437", false},
      {"another value does not turn it off", nullptr, nullptr, "C.UTF-8", "utf-8", true},
      {"a UTF-8 locale the system lacks", nullptr, nullptr, "xx_XX.UTF-8", nullptr, true},
      {"en_US.UTF-8, often missing in containers", nullptr, nullptr, "en_US.UTF-8", nullptr, true},
      {"a missing utf8, lower case, no hyphen", nullptr, nullptr, "xx_XX.utf8", nullptr, true},
      {"a missing UTF8 with a modifier", nullptr, nullptr, "xx_XX.UTF8@euro", nullptr, true},
      {"a missing locale of another codeset", nullptr, nullptr, "xx_XX.ISO-8859-1", nullptr, false},
      {"a missing locale without a codeset", nullptr, nullptr, "xx_XX", nullptr, false},
      {"a missing LC_ALL over LANG C.UTF-8", "xx_XX.ISO-8859-1", nullptr, "C.UTF-8", nullptr,
       false},
      {"an empty LC_ALL is not set", "", "xx_XX.UTF-8", "C", nullptr, true},
      {"a missing UTF-8 locale turned off", nullptr, nullptr, "xx_XX.UTF-8", "cp437", false},
  };
  PseudoTerminal terminal;
  ASSERT_GE(terminal.slave, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LocaleVariables locale(c.lcAll, c.lcCtype, c.lang);
    BoundEnvironment environment;
    if (c.charset) environment.values[kLocalCharsetVariable] = c.charset;
    EXPECT_EQ(LocalTerminalSpeaksUtf8(terminal.slave), c.expected);
    // With nullptr setlocale only asks for the current locale, so this check changes nothing for
    // the next case.
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C") << "the program's locale is left as it was";
  }
}

// The locale is UTF-8 and the charset variable is not set here, so the false answer comes from the
// isatty check.
TEST(LocalCharset, NeverForAPipe) {
  LocaleVariables locale(nullptr, nullptr, "C.UTF-8");
  BoundEnvironment environment;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(LocalTerminalSpeaksUtf8(fds[1]));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
