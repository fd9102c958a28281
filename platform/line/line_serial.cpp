// Serial devices and terminals as the caller's line: a device path the door
// opens itself, or an inherited descriptor that is a terminal. The line is
// put in raw 8N1 for the run, at the speed the board set, and its settings
// are restored on every way out. DTR is never dropped: hang-up-on-close is
// cleared for the run (and stays cleared on a modem line the door opened
// itself, whose close may be the last) and the door never hangs up. The
// carrier is DCD where the device has modem lines; a device without them (a
// pseudo-terminal) has its carrier while its other side is open; on both it
// stays while received bytes wait unread.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line/line_descriptor.h"

namespace platform {
namespace {

// How often an idle door looks at a modem's DCD: a dropped carrier is seen
// within this, and the door wakes no more often.
constexpr int kDcdPollMs = 1000;

class SerialLine final : public DescriptorLine {
 public:
  // Takes over a terminal descriptor; false with the reason when it is none.
  bool Open(int fd, bool owned, std::string& why) {
    if (tcgetattr(fd, &saved_) != 0) {
      why = errno == ENOTTY ? "not a terminal device" : std::strerror(errno);
      return false;
    }
    termios raw = saved_;
    raw.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CLOCAL: the door watches DCD itself, so a dropped carrier must not make
    // the kernel hang the line up under it.
    raw.c_cflag &= ~(CSIZE | PARENB | CSTOPB | HUPCL);
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
      why = std::strerror(errno);
      return false;
    }
    int bits = 0;
    modemLines_ = ioctl(fd, TIOCMGET, &bits) == 0;
    Attach(fd, false, owned);
    return true;
  }

  bool CarrierPresent() override {
    if (LookedAtUntaken()) return true;
    if (!modemLines_) return !PeerClosed() || InputWaiting();
    int bits = 0;
    return (ioctl(fd_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) != 0) || InputWaiting();
  }

  // DCD is read with an ioctl, which no wait can block on; a terminal
  // without modem lines reports its other side's close as a hang-up.
  int CarrierPollMs() const override { return modemLines_ ? kDcdPollMs : -1; }

  void Release() override {
    if (fd_ < 0) return;
    termios restored = SettingsToRestore(saved_, modemLines_, owned_);
    tcsetattr(fd_, TCSANOW, &restored);
    Detach();
  }

 private:
  termios saved_{};
  bool modemLines_ = false;
};

SerialLine serial;

}  // namespace

termios SettingsToRestore(const termios& board, bool modemLines, bool doorOpenedIt) {
  termios restored = board;
  if (modemLines && doorOpenedIt) restored.c_cflag &= ~HUPCL;
  return restored;
}

LineBackend* OpenSerialDevice(const std::string& path, std::string& why) {
  // Non-blocking, so the open does not wait for a carrier; no controlling
  // terminal, so the line can never send the door SIGHUP.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  if (!serial.Open(fd, true, why)) {
    close(fd);
    return nullptr;
  }
  return &serial;
}

// An inherited terminal descriptor keeps its file flags: they belong to the
// board as much as to the door.
LineBackend* OpenInheritedTerminal(int fd, std::string& why) {
  return serial.Open(fd, false, why) ? &serial : nullptr;
}

}  // namespace platform
