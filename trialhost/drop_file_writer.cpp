// The drop files of drop_file_writer.h, line by line.
#include "trialhost/drop_file_writer.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <system_error>

#include "version.h"

namespace trialhost {
namespace {

constexpr const char* kBoardName = "PeLNiX Trial Host";
constexpr int kMinutesLeft = 60;
constexpr int kSecurityLevel = 10;

std::string Lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string Stamp(const std::tm& at, const char* format) {
  char text[32] = {};
  std::strftime(text, sizeof text, format, &at);
  return text;
}

std::string Door32(const DropCall& c) {
  return Lines({
      "2",                                             // line type: telnet
      std::to_string(c.handle),                        // the socket's handle
      std::to_string(c.speed),                         // connect speed
      std::string(kBoardName) + " " + PELNIX_VERSION,  // the board's name and version
      "1",                                             // the caller's record number
      "Trial Caller",                                  // real name
      "Caller",                                        // alias
      std::to_string(kSecurityLevel),                  // security level
      std::to_string(kMinutesLeft),                    // minutes left
      "1",                                             // emulation: ANSI
      std::to_string(c.node),                          // node
  });
}

std::string DoorSys(const DropCall& c) {
  const std::string today = Stamp(c.at, "%m/%d/%y");
  const std::string now = Stamp(c.at, "%H:%M");
  const std::string speed = std::to_string(c.speed);
  return Lines({
      "COM1:",                 // 1 the port; COM0: is a local call
      speed,                   // 2 connect speed
      "8",                     // 3 data bits
      std::to_string(c.node),  // 4 node
      speed,                   // 5 the port's locked speed
      "Y",
      "N",
      "Y",
      "Y",             // 6-9 screen, printer, page bell, caller alarm
      "Trial Caller",  // 10 full name
      c.callerFrom,    // 11 calling from
      "000-000-0000",
      "000-000-0000",                     // 12-13 home and data phone
      "",                                 // 14 password: never written out
      std::to_string(kSecurityLevel),     // 15 security level
      "1",                                // 16 times on
      today,                              // 17 last call's date
      std::to_string(kMinutesLeft * 60),  // 18 seconds left
      std::to_string(kMinutesLeft),       // 19 minutes left
      "GR",                               // 20 graphics: ANSI
      "25",                               // 21 screen length
      "Y",                                // 22 expert mode
      "A",
      "A",         // 23-24 conferences, conference left for the door
      "12/31/99",  // 25 expiry date
      "1",         // 26 the caller's record number
      "Z",         // 27 default protocol
      "0",
      "0",
      "0",
      "9999",      // 28-31 uploads, downloads, K today, K a day
      "01/01/70",  // 32 birth date
      "C:\\BBS\\MAIN",
      "C:\\BBS\\GEN",  // 33-34 the board's directories
      "Sysop",         // 35 the sysop's name
      "Caller",        // 36 alias
      "00:00",         // 37 next event
      "Y",
      "N",
      "Y",  // 38-40 error correction, ANSI in NG, locking
      "7",  // 41 the board's colour
      "0",  // 42 time credits
      today,
      now,
      now,  // 43-45 files scan, this call, last call
      "99",
      "0",
      "0",
      "0",                                  // 46-49 files a day, today, K up, K down
      "Trying the door on the trial host",  // 50 comment
      "0",
      "0",  // 51-52 doors opened, messages left
  });
}

std::string DorInfo(const DropCall& c) {
  return Lines({
      kBoardName,                               // 1 the board
      "THE", "SYSOP",                           // 2-3 the sysop's first and last name
      "COM1",                                   // 4 the port; COM0 is a local call
      std::to_string(c.speed) + " BAUD,N,8,1",  // 5 speed and framing
      "0",                                      // 6 networked
      "TRIAL", "CALLER",                        // 7-8 the caller's first and last name
      c.callerFrom,                             // 9 location
      "1",                                      // 10 graphics: ANSI
      std::to_string(kSecurityLevel),           // 11 security level
      std::to_string(kMinutesLeft),             // 12 minutes left
      "-1",                                     // 13 a FOSSIL driver is in use
  });
}

}  // namespace

std::string DropFileName(platform::DropKind kind, uint8_t node) {
  switch (kind) {
    case platform::DropKind::kDoor32:
      return "DOOR32.SYS";
    case platform::DropKind::kDoorSys:
      return "DOOR.SYS";
    case platform::DropKind::kDorInfo:
      break;
  }
  return "DORINFO" + std::to_string(node) + ".DEF";
}

std::string DropFileBytes(const DropCall& call) {
  switch (call.kind) {
    case platform::DropKind::kDoor32:
      return Door32(call);
    case platform::DropKind::kDoorSys:
      return DoorSys(call);
    case platform::DropKind::kDorInfo:
      break;
  }
  return DorInfo(call);
}

std::string WriteDropFile(const std::string& nodeDir, const DropCall& call, std::string& problem) {
  std::error_code ec;
  std::filesystem::create_directories(nodeDir, ec);
  if (ec) {
    problem = "cannot make " + nodeDir;
    return {};
  }
  const std::string path = nodeDir + DropFileName(call.kind, call.node);
  const std::string bytes = DropFileBytes(call);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    problem = "cannot write " + path;
    return {};
  }
  return path;
}

}  // namespace trialhost
