// The backends behind the FOSSIL stand-in (fossil_line.cpp): each moves the
// raw bytes of one kind of caller line and knows whether its carrier is
// present. FossilLine holds the transmit buffer, applies the Enter rule and
// picks the backend; a backend only talks to its descriptor. Every backend lives in
// static storage, so the end-of-run restore can reach it from a signal
// handler.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/line/line_keyboard.h"

namespace platform {

// Bytes the FOSSIL stand-in's Send holds before they go on the wire by
// themselves: the most a backend's WriteAll is handed at once while a
// screen goes out.
constexpr std::size_t kTransmitBufferSize = 4096;

// What a look at the next received byte found, packed into one word: the
// look is made for every byte a caller sends, and a word is built and handed
// back in a register, where a struct of single bytes is stored a byte at a
// time and read back whole, which stalls the load behind the stores.
class LineLook {
 public:
  // Nothing waits, and more may come.
  constexpr LineLook() = default;
  // A byte waits: `byte`.
  static constexpr LineLook Of(uint8_t byte) { return LineLook(kWaitingBit | byte); }
  // None can come: the other side closed, or the line failed for good.
  static constexpr LineLook Gone() { return LineLook(kHungUpBit); }
  // A byte waits (its value not looked at, 0), or nothing does.
  static constexpr LineLook WaitingUnseen(bool waiting) {
    return LineLook(waiting ? kWaitingBit : 0);
  }

  constexpr bool Waiting() const { return (word_ & kWaitingBit) != 0; }
  constexpr uint8_t Byte() const { return static_cast<uint8_t>(word_); }
  constexpr bool HungUp() const { return (word_ & kHungUpBit) != 0; }

 private:
  static constexpr uint32_t kWaitingBit = 0x100;
  static constexpr uint32_t kHungUpBit = 0x200;
  constexpr explicit LineLook(uint32_t word) : word_(word) {}
  uint32_t word_ = 0;
};

// Type-ahead belongs to the board: a line takes from its descriptor no more
// than the kit has taken, apart from one byte of look-ahead on a line that
// cannot look without taking (a terminal) and the telnet commands a
// look passes over.
class LineBackend {
 public:
  // The next received byte, without taking it; never waits. Looking again
  // gives the same byte until Take.
  virtual LineLook Look() = 0;
  // Takes the byte the last Look gave.
  virtual void Take() = 0;
  // Receives for good the bytes taken since the last time, where taking
  // only marked them (a socket, whose look is a peek): before every wait,
  // so the wait does not wake on them, and at the end. Async-signal-safe.
  virtual void ReceiveTaken() = 0;
  // Whether Look leaves the byte on the descriptor (a socket) rather than
  // holding it (a terminal).
  virtual bool LooksWithoutTaking() const = 0;
  // Received bytes wait that the kit has not taken, found without reading
  // any.
  virtual bool InputWaiting() = 0;
  // The line holds a byte it looked at that is no longer on the descriptor
  // (a terminal's look-ahead, telnet's IAC IAC), which no wait would wake
  // for.
  virtual bool HoldsLookedByte() const = 0;
  // Puts every byte on the wire, waiting while the line is busy (at most
  // maxWaitMs for each wait, or without limit when it is negative); false
  // when the line hung up or the wait ran out.
  virtual bool WriteAll(const uint8_t* bytes, std::size_t size, int maxWaitMs) = 0;
  // From now on every wait for room in WriteAll also watches the local
  // keyboard's type-ahead (nullptr: nothing else), so that its break key
  // ends the run while the caller takes nothing, and the keys typed
  // meanwhile are held for the kit.
  virtual void WatchWhileBusy(LineKeyboard* keyboard) = 0;
  // Present while the other side is there, and also while received bytes
  // wait unread, so what a caller sent before hanging up is still read.
  virtual bool CarrierPresent() = 0;
  // How often the carrier must be looked at because the descriptor does
  // not report its loss (a modem's DCD), in ms; -1 where a hang-up makes
  // the descriptor readable or reports it (sockets, terminals without modem
  // lines) or there is no line.
  virtual int CarrierPollMs() const { return -1; }
  // Readable when bytes arrive or the line hangs up; -1 when there is none.
  // Bytes looked at but not taken keep it readable.
  virtual int WaitHandle() const = 0;
  // Puts the line back as the board left it and lets it go: terminal
  // settings and socket options restored, a descriptor the door opened closed, an inherited one
  // left open. Async-signal-safe.
  virtual void Release() = 0;

 protected:
  ~LineBackend() = default;
};

// Each opens one kind of line and returns it, or nullptr with the reason in
// `why`. A backend is opened at most once at a time.
LineBackend* OpenSerialDevice(const std::string& path, std::string& why);

// The settings a serial line gets back when the run ends: the board's, except
// that on a device with modem lines that the door opened itself hang-up-on-
// close stays cleared, since the door's close may be the last one and would
// drop DTR, hanging up the caller the board is about to take back.
termios SettingsToRestore(const termios& board, bool modemLines, bool doorOpenedIt);
LineBackend* OpenInheritedDescriptor(int descriptor, std::string& why);
// The terminal case of OpenInheritedDescriptor, in line_serial.cpp.
LineBackend* OpenInheritedTerminal(int descriptor, std::string& why);
LineBackend* ConnectTcp(const std::string& host, const std::string& tcpPort, std::string& why);
LineBackend* OpenTelnet(LineBackend* transport);
LineBackend* OpenNoLine();

}  // namespace platform
