// The call log's line of call_log_line.h.
#include "net/call_log_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string EscapeLogField(std::string_view field) {
  std::string out;
  for (char c : field) {
    // Compared as unsigned: where char is signed, bytes above 127 are negative and would count as
    // below 32.
    auto b = static_cast<uint8_t>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (b < 32 || b == 127) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string FormatCallLogLine(const CallLogLine& line) {
  std::tm local{};
  localtime_r(&line.when, &local);
  char time[80];
  // In minutes, with the sign taken off before the split: -12600 seconds gives -210, then '-' and
  // 210, written as -03:30.
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, sign, offset / 60, offset % 60);
  std::string text = time;
  for (const std::string* f : {&line.node, &line.speed, &line.outcome, &line.name, &line.entry}) {
    text += '\t';
    text += EscapeLogField(*f);
  }
  text += '\n';
  return text;
}

bool AppendCallLog(const std::string& path, const CallLogLine& line, std::string& fault) {
  std::string target = path;
  // An empty PELNIX_LOG counts as not set, so `path` stands.
  if (const char* other = std::getenv("PELNIX_LOG"); other != nullptr && *other != '\0') {
    target = other;
  }
  if (target == "none") return true;
  int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
  if (fd < 0) {
    fault = target + ": " + std::strerror(errno);
    return false;
  }
  std::string text = FormatCallLogLine(line);
  ssize_t n;
  // Only a write broken off by a signal before any byte went is tried again, so no part of a line
  // is written twice.
  do {
    n = write(fd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  // A short write sets no errno, so it is reported as a full disk; the value is taken before close
  // can change it.
  int err = n < 0 ? errno : ENOSPC;
  close(fd);
  if (n == static_cast<ssize_t>(text.size())) return true;
  fault = target + ": " + std::strerror(err);
  return false;
}
