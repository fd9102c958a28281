// Which character set the sysop's local terminal shows. The door's screens
// and entries are CP437 bytes; a terminal whose locale speaks UTF-8 would
// show each byte 128-255 as a broken character, so the door's local console
// and keyboard translate for it. What goes to the caller and into files
// never changes.
#pragma once

#include <string_view>

namespace platform {

// The environment variable that turns the translation off with the value
// cp437: for a board that hands its caller over on standard input and
// output, where the console is the caller's CP437 terminal.
inline constexpr char kLocalCharsetVariable[] = "PELNIX_LOCAL_CHARSET";

// True when the descriptor is a terminal, the locale's character set (from
// LC_ALL, LC_CTYPE or LANG, as setlocale reads them) is UTF-8, and
// PELNIX_LOCAL_CHARSET is not cp437. A locale the system does not have is
// judged by its name (NamesUtf8Codeset of the first of the three that is
// set). The program's own locale stays "C". Every program that shows text
// on the sysop's terminal decides so.
bool LocalTerminalSpeaksUtf8(int fd);

// Whether a locale's name gives UTF-8 as its codeset, the part between the
// dot and an @: "UTF-8", "utf8" and "UTF8" all count (case and hyphens are
// ignored); a name without a codeset does not.
bool NamesUtf8Codeset(std::string_view locale);

}  // namespace platform
