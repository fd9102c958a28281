// The caller's line as the wait between polls watches it (posix_wait.h).
// The FOSSIL stand-in is one (fossil_line.h); tests give their own.
#pragma once

namespace platform {

class WatchedLine {
 public:
  // The descriptor, readable when bytes arrive or the line hangs up; -1
  // when there is none, and once the line has hung up.
  virtual int WaitHandle() const = 0;
  // Whether the line holds received bytes it has already read, which a
  // wait must not sleep on.
  virtual bool HoldsInput() const = 0;
  // How often a wait must end so that the line can look at a carrier its
  // descriptor does not report (a modem's DCD), in ms; -1 where the
  // descriptor reports a hang-up itself, or no line is open.
  virtual int CarrierPollMs() const = 0;

 protected:
  ~WatchedLine() = default;
};

}  // namespace platform
