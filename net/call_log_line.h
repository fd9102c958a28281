// One line of the call log (pelnix.log) for an entry the net program
// imported: the local time in ISO 8601 with its UTC offset, the node (the
// message's origin address), the speed (0), the outcome, the name (the
// message's From) and the entry, separated by tabs. Bytes below 32, 127 and
// the backslash are written as \xNN and \\, so a line is always one line.
// The file is opened by name for each line, created with mode 0640, and
// the line goes in one append; PELNIX_LOG names another file, "none" none.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

struct CallLogLine {
  std::time_t when = 0;
  std::string node;
  std::string speed;
  std::string outcome;
  std::string name;
  std::string entry;
};

// The text of the line, its LF included.
std::string FormatCallLogLine(const CallLogLine& line);
// "\\" for a backslash, \xNN for bytes below 32 and 127, others as they are.
std::string EscapeLogField(std::string_view field);
// Appends the line to the log `path` (or to PELNIX_LOG's file); false, with
// `fault`, when it cannot be written.
bool AppendCallLog(const std::string& path, const CallLogLine& line, std::string& fault);
