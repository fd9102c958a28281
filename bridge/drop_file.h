// The three drop files a board writes for its door, read into one plain
// record: DOOR32.SYS (line 1 the line type, 2 the handle, 3 the speed, 9 the
// minutes left, 11 the node), DOOR.SYS (1 COMn:, 2 the speed, 4 the node, 18
// the seconds left) and DORINFOn.DEF (4 COMn, 5 the speed as
// "38400 BAUD,N,8,1", 12 the minutes left, the node in the file's name). Lines end
// in CR LF or LF, blanks around a line and everything from a 0x1A on are
// ignored. Pure: the bytes and the file's name in, the record or the reason
// out; nothing here touches the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_failure.h"
#include "platform/tools/drop_kinds.h"

namespace bridge {

using platform::DropKind;
using platform::KindFromTypeName;

// How the drop file says the caller is connected.
enum class DropLine : uint8_t {
  kLocal,         // DOOR32.SYS type 0, COM0
  kComPort,       // COMn of DOOR.SYS or DORINFOn.DEF
  kSerialHandle,  // DOOR32.SYS type 1: an open serial descriptor
  kTelnetHandle,  // DOOR32.SYS type 2: an open telnet socket
};

struct DropFile {
  DropKind kind = DropKind::kDoor32;
  DropLine line = DropLine::kLocal;
  uint32_t comPort = 0;            // kComPort: the n of COMn, 1 to 255
  std::optional<uint32_t> handle;  // DOOR32.SYS line 2, when it is a number
  std::string handleText;          // line 2 as written, for saying why it is no handle
  uint32_t speed = 0;              // as written; a larger number is 4294967295
  uint8_t node = 0;                // 1 to 255
  // The caller's name for the door's call log: the alias, else the real
  // name (DOOR32.SYS lines 7 and 6, DOOR.SYS lines 36 and 10); DORINFOn.DEF
  // gives the first and the last name (lines 7 and 8). "" when it has none.
  std::string caller;
  // The caller's time left on the board; 0 when the file gives none (a line
  // missing, not a number, 0 or negative), which never refuses the file.
  uint32_t timeLeftSeconds = 0;
};

struct DropParse {
  DropFile drop;
  Failure failure;  // when set, drop means nothing
};

// The kind that a file's own name (no directory) gives, in any case:
// DOOR32.SYS, DOOR.SYS, DORINFO.DEF or DORINFO<digits>.DEF.
std::optional<DropKind> KindFromName(std::string_view baseName);
// The file's usual name, for messages: DOOR32.SYS, DOOR.SYS, DORINFOn.DEF.
std::string_view KindLabel(DropKind kind);

// Reads a drop file. The kind is `forced` when given, else the one its name
// gives, else the one its lines look like; `baseName` also holds the node of
// a DORINFOn.DEF (a DORINFO file under another name is node 1).
DropParse ParseDropFile(std::string_view bytes, std::string_view baseName,
                        std::optional<DropKind> forced);

}  // namespace bridge
