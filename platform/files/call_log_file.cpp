// The call log's file of call_log_file.h. The end of the run writes the
// prepared line from a restore hook, which runs on every way out, from a
// signal handler too: it uses only write(2) and the error line, and
// everything it says is built when the log is opened.
#include "platform/files/call_log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/files/planted_link.h"
#include "platform/posix/error_line.h"
#include "platform/posix/restore_hooks.h"

namespace platform {
namespace {

constexpr std::size_t kMaxLine = 2048;
constexpr std::size_t kMaxMessage = 512;

int logFd = -1;
bool hookAdded = false;
char prepared[kMaxLine];
std::size_t preparedLength = 0;
// "cannot write the call log PATH", and room for ": REASON".
char failedMessage[kMaxMessage];
std::size_t failedLength = 0;

void AppendMessage(std::string_view text) {
  std::size_t n = std::min(text.size(), kMaxMessage - failedLength);
  std::copy_n(text.data(), n, failedMessage + failedLength);
  failedLength += n;
}

void WritePrepared() {
  if (logFd < 0 || preparedLength == 0) return;
  ssize_t n;
  do {
    n = write(logFd, prepared, preparedLength);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(preparedLength)) {
    const char* reason = n < 0 ? strerrordesc_np(errno) : "the line was cut short";
    AppendMessage(": ");
    AppendMessage(reason != nullptr ? reason : "unknown error");
    WriteErrorLine({failedMessage, failedLength});
  }
  close(logFd);
  logFd = -1;
}

// The log's descriptor, or -1 with what stops it in `fault`.
int OpenLogFile(const std::string& path, std::string& fault) {
  if (std::optional<PlantedLink> planted = FindPlantedLink(path)) {
    fault = "no call log: " + DescribePlantedLink(*planted);
    return -1;
  }
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fault = "no call log: cannot open " + path + ": " + strerror(errno);
  return fd;
}

}  // namespace

LocalDateTime LocalDateTimeAt(std::time_t when) {
  tm local{};
  localtime_r(&when, &local);
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(local.tm_gmtoff / 60)};
}

LocalDateTime LocalDateTimeNow() { return LocalDateTimeAt(time(nullptr)); }

bool OpenCallLog(const std::string& path) {
  std::string fault;
  int fd = OpenLogFile(path, fault);
  if (fd < 0) {
    WriteErrorLine(fault);
    return false;
  }
  failedLength = 0;
  AppendMessage("cannot write the call log ");
  AppendMessage(path);
  if (!hookAdded) AddRestoreHook(WritePrepared);
  hookAdded = true;
  if (logFd >= 0) close(logFd);
  logFd = fd;
  return true;
}

void PrepareCallLogLine(std::string_view line) {
  preparedLength = std::min(line.size(), kMaxLine);
  std::copy_n(line.data(), preparedLength, prepared);
}

std::string_view PreparedCallLogLine() { return {prepared, preparedLength}; }

bool AppendCallLogLine(const std::string& path, std::string_view line, std::string& fault) {
  int fd = OpenLogFile(path, fault);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  const bool whole = n == static_cast<ssize_t>(line.size());
  if (!whole) {
    fault = "cannot write the call log " + path + ": " +
            (n < 0 ? strerror(errno) : "the line was cut short");
  }
  close(fd);
  return whole;
}

}  // namespace platform
