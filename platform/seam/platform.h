// The platform seam: every call from the system's code to the outside world
// (files, the local keyboard, the time of day, the wait between polls, the
// caller's line, the environment and the end of the run) goes through one
// of the interfaces below. Production binds the POSIX implementations at
// start-up (BindPosixPlatform, posix_platform.h); tests bind fakes.
// Failures are reported as DOS error codes (0 = success) from one errno map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

using FileHandle = int;
constexpr FileHandle kStandardInput = 0;
constexpr FileHandle kStandardOutput = 1;
constexpr FileHandle kStandardError = 2;

enum class OpenMode : uint8_t {
  kReadOnly,   // existing file, read only
  kReadWrite,  // existing file, read and write (never created)
  // Existing file, read and write; a missing one is created empty (mode
  // 0666 less the umask), and OpenResult::created says so.
  kReadWriteOrCreate,
  kCreate,  // created as an ordinary file, or cut to length 0, read and write
  // Written into a new file beside the named one (beside a link's target),
  // which Replace puts in its place, so readers see the old file or the new
  // one, never a part; Close instead drops it. Opening refuses what kCreate
  // would refuse, with the same code. Where a new file cannot serve (a
  // device, a file with more than one name, an owner, group or mode that a
  // new file could not keep, a directory that takes no new file) it is the
  // named file itself, cut to length 0 as kCreate does.
  kReplace,
};

struct OpenResult {
  FileHandle handle = -1;
  uint16_t code = 0;     // DOS error code, 0 when opened
  bool created = false;  // kReadWriteOrCreate made the file
};

struct IoResult {
  std::size_t count = 0;  // bytes moved
  uint16_t code = 0;      // DOS error code; a write that stores fewer bytes on a disk file is 101
};

struct SizeResult {
  uint64_t size = 0;
  uint16_t code = 0;
};

// What a name leads to now, against a file opened by that name earlier.
enum class NameCheck : uint8_t {
  kSameFile,      // the name still leads to the open file
  kOtherFile,     // the name leads to another file: the open one was replaced
  kNoneLinked,    // the name leads nowhere; the open file still has another name
  kNoneUnlinked,  // the name leads nowhere, and the open file has no name left
};

// Files by DOS name: cut as a DosName is (a NUL ends it, 79 characters
// count), both separators work, and a component missing in exactly that
// case is matched case-insensitively in its directory.
class Files {
 public:
  virtual ~Files() = default;
  virtual OpenResult Open(std::string_view dosName, OpenMode mode) = 0;
  // Up to `size` bytes; a count of 0 without a code is the end of the file.
  // Waits until bytes come, as a DOS read does, also on a descriptor that
  // is in non-blocking mode (a pipe or terminal the board handed over so).
  virtual IoResult Read(FileHandle h, uint8_t* buffer, std::size_t size) = 0;
  // Stores all `size` bytes, waiting on a descriptor in non-blocking mode
  // until it takes them; a write that stores fewer answers a code with the
  // count it stored.
  virtual IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) = 0;
  virtual uint16_t Seek(FileHandle h, uint64_t position) = 0;
  virtual SizeResult Size(FileHandle h) = 0;
  virtual uint16_t Truncate(FileHandle h, uint64_t length) = 0;
  virtual uint16_t Close(FileHandle h) = 0;
  virtual bool IsCharacterDevice(FileHandle h) = 0;
  // An exclusive advisory lock on the whole file, waited for; and its
  // release. Every program takes this one kind of lock (on POSIX the open
  // file description's record lock), so they all exclude each other.
  virtual uint16_t Lock(FileHandle h) = 0;
  virtual uint16_t Unlock(FileHandle h) = 0;
  // The same lock without waiting: 0 when it is held now, 33 (the lock
  // violation) while another open file holds it, 36 where the file system
  // keeps no locks, else the refusal's code.
  virtual uint16_t TryLock(FileHandle h) = 0;
  // The same lock waited for at most about maxMs (Wait::kNoTimeLimit: until
  // it comes), for a program that must look at other things meanwhile: 33
  // when it is not held yet, and a wait that ran out goes on, so the next
  // call on the handle takes the lock the moment the holder lets it go.
  // Other answers as TryLock's. Files that cannot wait answer as TryLock.
  virtual uint16_t LockWithin(FileHandle h, uint32_t /*maxMs*/) { return TryLock(h); }
  // Everything written so far reaches the disk before this returns.
  virtual uint16_t Sync(FileHandle h) = 0;
  // Ends the writing of a file opened with kReplace: what was written is
  // synced and takes the named file's place, and the handle is closed; on a
  // failure the named file stays as it was. A file written in place is
  // synced and closed, as is any other handle here.
  virtual uint16_t Replace(FileHandle h) {
    uint16_t synced = Sync(h);
    uint16_t closed = Close(h);
    return synced != 0 ? synced : closed;
  }
  // Whether the name, taken as Open takes it, still leads to the open file:
  // one that another program replaced since (a new file renamed over it)
  // or removed is no longer the file of that name.
  virtual NameCheck CheckName(FileHandle h, std::string_view dosName) = 0;

  // The program found a fault in an open file that the operating system did
  // not report (a record cut short) and left `code` pending for it, so that
  // ReportFailure can name that file too.
  virtual void NoteFailure(FileHandle /*h*/, uint16_t /*code*/, std::string_view /*reason*/) {}
  // When a file's failure with `code` ends the run: one line on standard
  // error naming the path that was tried and the system's reason, with the
  // program's `note` (may be empty) behind it in brackets. Nothing when the
  // last failure met is not one with that code. Files that keep no record of
  // their failures say nothing.
  virtual void ReportFailure(uint16_t /*code*/, std::string_view /*note*/) {}
  // One line on standard error about a file that is used all the same (a
  // settings line that is no number, an entries file that had to be
  // created): the program's name and the text. Files that keep no record
  // of their failures say nothing.
  virtual void ReportNote(std::string_view /*text*/) {}

  // How many more bytes Write may be given for h before what these files
  // hold of h's writes is flushed by itself (the door's local screen): the
  // write that fills the room flushes the held bytes, so a writer that
  // hands over runs no larger sees every flush at the end of a run. At
  // least 1; kNothingHeld where these files hold nothing for h.
  virtual std::size_t WriteRoom(FileHandle h) = 0;
  static constexpr std::size_t kNothingHeld = SIZE_MAX;
};

// The local keyboard (standard input). Keys without a character arrive as the
// extended pair: ReadKey gives 0, then the PC scan code. The break key ends
// the run with exit code 255 from inside the keyboard layer, and so does the
// end of the keyboard's input where it ends the run (SetEndOfInputEndsRun).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // A key is waiting; it is not taken.
  virtual bool KeyWaiting() = 0;
  // The next key byte, waiting for one without burning the CPU. Once the
  // keyboard's input has ended in a remote call no key comes, and this waits
  // until the run ends; the kit reads only after KeyWaiting found a key.
  virtual uint8_t ReadKey() = 0;
  // Whether the end of the keyboard's input ends the run (a local call, where
  // nobody is left to type) or just means no more local keys (a remote call).
  virtual void SetEndOfInputEndsRun(bool ends) = 0;
};

// The caller's line, as a FOSSIL driver offers it: six requests on a 0-based
// port number. Answers follow the driver's conventions (see each request).
class Line {
 public:
  virtual ~Line() = default;
  // 0x1954 exactly when the line behind the port opened (or was open on
  // that port already).
  virtual uint16_t Initialise(uint16_t port) = 0;
  // Puts the held bytes on the wire and lets the line go as the board left
  // it.
  virtual void Deinitialise(uint16_t port) = 0;
  // Line status in AX; bit 7 (0x80) is set while the carrier is present.
  virtual uint16_t Status(uint16_t port) = 0;
  // Sends one byte. It may be held in a transmit buffer, which goes on the
  // wire when it is full and at the latest on Flush, Receive or
  // Deinitialise.
  virtual void Send(uint16_t port, uint8_t byte) = 0;
  // Takes one received byte. With none held it puts the held bytes on the
  // wire first (the caller can only answer what reached it), then waits for
  // one while the carrier is present; it answers 0 at once when none can
  // come: the port is not open, the line has hung up or has no caller. The
  // kit receives only after Peek found a byte.
  virtual uint8_t Receive(uint16_t port) = 0;
  // The next received byte without taking it, or 0xFFFF when none waits;
  // never waits.
  virtual uint16_t Peek(uint16_t port) = 0;
  // Puts every held byte on the wire, waiting while the line is busy; on a
  // line that hung up they are dropped.
  virtual void Flush() = 0;

  // Not a driver request: start-up hands the line the call's connect speed
  // from EXITINFO.BBS (0 for a local call). A line that cannot carry such a
  // call says so on standard error when Deinitialise ends it; the answers to
  // the requests stay as they are.
  virtual void NoteConnectSpeed(uint16_t /*port*/, uint16_t /*speed*/) {}

  // Sends the bytes as that many Send requests would: held, and the
  // transmit buffer on the wire whenever one of them fills it.
  virtual void SendBytes(uint16_t port, const uint8_t* bytes, std::size_t count) = 0;
  // How many more bytes Send may be given before the transmit buffer is
  // full: the send that fills it puts it on the wire, so a sender that
  // hands over runs no larger sees every flush at the end of a run. At
  // least 1; kNothingHeld where the line holds nothing.
  virtual std::size_t TransmitRoom(uint16_t port) = 0;
  static constexpr std::size_t kNothingHeld = SIZE_MAX;
};

struct TimeOfDay {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local wall clock.
  virtual TimeOfDay Now() = 0;
  // Milliseconds on a monotonic clock: not moved by midnight or clock changes.
  virtual uint64_t MonotonicMs() = 0;
};

// The idle time between the kit's polls, which releases the CPU.
class Wait {
 public:
  virtual ~Wait() = default;
  // Flushes what the console output and the line hold, so the screen and
  // the caller see everything first; then returns at once when a key or a
  // received byte is already held, else blocks until the keyboard (or, when
  // watchLine is set, the line) has input or hangs up, or at most maxMs
  // pass. A local call leaves the line out, since it never reads from it
  // and unread bytes there would end every wait at once. The caller polls
  // again afterwards: a wait may end early for no reason it can see, and a
  // line whose hang-up no descriptor reports (a modem's carrier) ends it
  // now and then to be looked at.
  virtual void WaitForInput(uint32_t maxMs, bool watchLine) = 0;

  // The maxMs of a wait that only input or a hang-up ends.
  static constexpr uint32_t kNoTimeLimit = UINT32_MAX;
};

// The environment the program was started with.
class Environment {
 public:
  virtual ~Environment() = default;
  // A variable's value, "" when it is not set.
  virtual std::string_view Value(const char* name) = 0;
};

// The end of the run: flushes what the console output and the line hold
// and restores the terminal and the line (the restore hooks), then exits
// with the code.
class ProcessEnd {
 public:
  virtual ~ProcessEnd() = default;
  [[noreturn]] virtual void End(uint8_t exitCode) = 0;
};

struct Platform {
  Files* files = nullptr;
  Keyboard* keyboard = nullptr;
  Line* line = nullptr;
  Clock* clock = nullptr;
  Wait* wait = nullptr;
  Environment* environment = nullptr;
  ProcessEnd* end = nullptr;
};

// The bound platform. Tests rebind it; production calls BindPosixPlatform once.
inline Platform& ThePlatform() {
  static constinit Platform bound;
  return bound;
}
// The bound files, which most calls through the seam go to.
inline Files& TheFiles() { return *ThePlatform().files; }

// The command line (the arguments behind the program's own name) and the
// environment.
void SetCommandLine(int argc, char** argv);
std::string_view CommandLineText();
// The name every diagnostic starts with: the program's installed name
// ("pelnix-door"), the same whether it runs from the build tree, under its
// installed name or through a link; "" until a program sets it.
void SetProgramName(std::string_view installedName);
std::string_view ProgramName();
// A variable's value in the bound environment, "" when it is not set.
std::string_view EnvironmentValue(const char* name);

}  // namespace platform
