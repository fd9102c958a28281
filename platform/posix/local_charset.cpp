// The local terminal's character set of local_charset.h.
#include "platform/posix/local_charset.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/seam/platform.h"

namespace platform {
namespace {

// The locale's name as setlocale would take it for LC_CTYPE: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

}  // namespace

bool NamesUtf8Codeset(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string squeezed;
  for (char c : codeset) {
    if (c != '-') squeezed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return squeezed == "utf8";
}

bool LocalTerminalSpeaksUtf8(int fd) {
  if (!isatty(fd)) return false;
  const std::string asked(EnvironmentValue(kLocalCharsetVariable));
  if (strcasecmp(asked.c_str(), "cp437") == 0) return false;
  // The locale is taken only to read its character set, then put back, so
  // that nothing else in the program changes with the sysop's locale.
  const std::string saved = setlocale(LC_CTYPE, nullptr);
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  } else {
    // A locale that is named but not installed (common in containers, which
    // often have only C.UTF-8) still tells what the terminal speaks.
    utf8 = NamesUtf8Codeset(LocaleName());
  }
  setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace platform
