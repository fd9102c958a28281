// Fuzzes the door's whole main flow on the fake platform with files in
// memory: an arbitrary control file (the control reader), an arbitrary
// screen file and arbitrary keys from the caller or, in a local call, the
// local keyboard; optionally on a full disk.
//
// Input: byte 0 holds the flags (bit 0 a local call, bit 1 a full disk),
// byte 1 the control file's length, bytes 2 and 3 the screen file's length
// (little-endian); then the control file, the screen file, and the keys.
// Three Enter keys follow the keys later, so every run ends.
//
// Checked against the models: the field is placed and coloured from the
// control file's first four lines, converted and cut to 8 bits; the screen
// file is shown up to its first 0x1A, on both sides in a remote call and on
// the local screen only in a local call. The run ends with exit code 0, or
// 101 on the full disk; the entries file is unchanged or has one whole new
// line of 1 to the maximum length, without a control byte or 127, and the message
// (saving or aborting) says which.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/io_error.h"
#include "common/text_file.h"
#include "door/door_main.h"
#include "doorkit/door_state.h"
#include "fuzz/models.h"
#include "testing/command_line.h"
#include "testing/fake_platform.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "DoorMain: %s\n", what);
  std::abort();
}

const std::string kOld = "old\r\n";
const std::string kClear = "\x1b[0m\x1b[2J\x1b[H";
const std::string kSaving = "SaViNG youR PeLNiX";
const std::string kAborting = "aBoRTiNG";
const std::string kReturning = "ReTuRNiNG To ";
const std::string kDefaultBoard = "KoLVeRaN";

uint8_t ControlValue(fuzz::TextModel& control) {
  return static_cast<uint8_t>(fuzz::ModelNumberLine(control.Line()).value);
}

// The farewell's last line: the board's name from the optional fifth line,
// its control bytes left out and cut to 60, or the name the door always had.
std::string FarewellEnd(fuzz::TextModel& control) {
  std::string board;
  for (char c : control.Line()) {
    if (static_cast<unsigned char>(c) >= 32 && c != '\x7f') board += c;
  }
  if (board.size() > 60) board.resize(60);
  return kReturning + (board.empty() ? kDefaultBoard : board);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const bool localCall = data[0] & 1;
  const bool diskFull = data[0] & 2;
  std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  std::string control(rest.substr(0, data[1]));
  rest.remove_prefix(control.size());
  std::string screen(rest.substr(0, data[2] | (data[3] << 8)));
  rest.remove_prefix(screen.size());
  std::string keys(rest);

  platform::FakePlatform fake;
  fake.disk.Put("pelnix.ctl", control);
  fake.disk.Put("pelnix.ans", screen);
  fake.disk.Put("pelnix.dat", kOld);
  if (diskFull) fake.files.faults.push_back({platform::FileCall::kWrite, "", 0, 101});
  platform::SetCommandLineText("1 2");
  DoorState = DoorStateRecord{};
  DoorState.LocalMode = localCall;
  DoorState.ComPort = 1;
  PendingIoError = 0;
  OpenConsole(platform::kStandardOutput);
  for (uint64_t at : {0, 1000, 1400, 1800}) {
    std::string typed = at == 0 ? keys : "\r";
    if (localCall) {
      fake.keyboard.Press(typed, at);
    } else {
      fake.line.Deliver(typed, at);
    }
  }

  std::optional<int> ended = platform::RunToEnd([] { DoorMain(); });
  if (!ended) Fail("DoorMain returned");

  fuzz::TextModel controlModel{control, 0, true};
  const uint8_t column = ControlValue(controlModel);
  const uint8_t row = ControlValue(controlModel);
  const uint8_t maxLength = ControlValue(controlModel);
  const uint8_t foreground = ControlValue(controlModel);
  const std::string farewellEnd = FarewellEnd(controlModel);
  std::string field = fuzz::ModelGotoXY(column, row);
  if (foreground < 16) field += fuzz::ModelColor(foreground, 0);
  const std::string start = kClear + screen.substr(0, screen.find('\x1a')) + field;

  const std::string& local = fake.files.output;
  const std::string& caller = fake.line.sent;
  if (!local.starts_with(start)) Fail("the local screen does not start as the models say");
  if (localCall && !caller.empty()) Fail("a local call sent something to the line");
  if (!localCall && !caller.starts_with(start)) Fail("the caller's screen differs");
  if (!localCall && !local.starts_with(caller)) Fail("the two screens differ");

  const std::string entries = fake.disk.Contents("pelnix.dat");
  if (!entries.starts_with(kOld)) Fail("the old entries changed");
  const std::string added = entries.substr(kOld.size());
  if (*ended == 101) {
    if (!diskFull) Fail("101 without a full disk");
    if (!added.empty()) Fail("a full disk left part of a line");
    if (local.find("Runtime error 101") == std::string::npos) Fail("101 without its report");
    return 0;
  }
  if (*ended != 0) Fail("the run ended with a code other than 0 or 101");
  if (!local.ends_with(farewellEnd)) Fail("a run that ended without its farewell");
  const std::string afterField = local.substr(start.size());
  if (added.empty()) {
    if (afterField.find(kAborting) == std::string::npos) Fail("nothing saved, but no aborting");
    return 0;
  }
  if (diskFull) Fail("a line saved on a full disk");
  if (afterField.find(kSaving) == std::string::npos) Fail("a line saved without the message");
  if (!added.ends_with("\r\n")) Fail("a saved line without its CR LF");
  const std::string line = added.substr(0, added.size() - 2);
  if (line.empty() || line.size() > maxLength) Fail("a saved line of a wrong length");
  for (char c : line) {
    if (static_cast<unsigned char>(c) < 32 || c == '\x7f') Fail("a saved line with a control byte");
  }
  return 0;
}
