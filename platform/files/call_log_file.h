// The call log's file: opened by name once for each call (appending, created
// mode 0640 less the umask, never through a link planted where others may
// write), so that a rotation that makes a new file under the name (as
// logrotate's `create` does) is used by the next call. The line to write is
// prepared beforehand and written with one write(2) on every way out of the
// run, the signals that end it included. A log that cannot be opened or
// written costs the call nothing: one line on standard error. A program that
// logs several lines in one run (the net program's imports) appends each at
// once instead, opened the same way.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// The local wall clock's date and time, and its offset from UTC.
struct LocalDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetMinutes = 0;
};
LocalDateTime LocalDateTimeNow();
LocalDateTime LocalDateTimeAt(std::time_t when);

// Opens the log at the host path for this call; false, after one line on
// standard error, when it cannot be had.
bool OpenCallLog(const std::string& path);
// The line the end of the run writes (cut to what fits); replaced by each
// call. Nothing is written while no log is open.
void PrepareCallLogLine(std::string_view line);
std::string_view PreparedCallLogLine();

// Opens the log at the host path, appends the line in one write(2) and
// closes it; false, with the line for standard error in `fault`, when it
// cannot be opened or written.
bool AppendCallLogLine(const std::string& path, std::string_view line, std::string& fault);

}  // namespace platform
