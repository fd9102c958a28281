// The text of an echomail message: the AREA line, the kludge lines (0x01
// first), the body, the tear line and the Origin line, then SEEN-BY and
// PATH, each line ending in CR. BuildEchomailText writes a message as the
// wall posts it, from a point, so with no SEEN-BY or PATH (its boss adds
// them). ReadEchomailText takes a message from another system apart and
// checks the kludges the wall uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/ftn_address.h"

struct EchomailPost {
  std::string area;
  FtnAddress from;      // the wall's point: the MSGID's and the Origin's address
  uint32_t serial = 0;  // the MSGID's serial number
  std::string tzutc;    // "+0100", "-0500"
  std::string program;  // the PID and the tear line: "pelnix-net 1.1.0"
  std::string body;     // one line, CP437, no control bytes
  std::string origin;   // the board's name
};

std::string BuildEchomailText(const EchomailPost& post);

struct EchomailRead {
  bool echomail = false;  // it has an AREA line; without one it is netmail
  std::string area;
  std::string msgid;  // the MSGID kludge's value, "" without one
  std::optional<FtnAddress> msgidAddress;
  std::optional<FtnAddress> originAddress;  // from the Origin line
  std::string charset;                      // the CHRS kludge's name in capitals, "" without one
  // The first body line that holds anything once control bytes are
  // dropped, with them dropped; "" when there is none.
  std::string firstLine;
  std::string fault;  // a kludge that is malformed; empty when all are good
};

EchomailRead ReadEchomailText(std::string_view text);

// The bytes of a line without its control bytes (below 32, 127).
std::string WithoutControlBytes(std::string_view line);
