// The local terminal's character set of local_charset.h.
#include "platform/local_charset.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

bool LocalTerminalSpeaksUtf8(int fd) {
  if (!isatty(fd)) return false;
  const std::string asked(EnvironmentValue(kLocalCharsetVariable));
  if (strcasecmp(asked.c_str(), "cp437") == 0) return false;
  // The locale is taken only to read its character set, then put back, so
  // that nothing else in the program changes with the sysop's locale.
  const std::string saved = setlocale(LC_CTYPE, nullptr);
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace platform
