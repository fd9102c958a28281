// What a FOSSIL_COM value asks for, parsed without touching the system:
//   /dev/...           a serial device or terminal
//   fd:N, telnet:N     inherited descriptor N, raw or speaking telnet
//   fd:PORT, telnet:PORT  the same with N = the door's port parameter
//   tcp:HOST:TCPPORT   a connection the door makes (HOST may be [v6 address])
//   none               no caller line
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct LineChoice {
  enum class Kind : uint8_t { kDevice, kDescriptor, kTelnet, kTcp, kNone, kBad };
  Kind kind = Kind::kBad;
  std::string path;     // kDevice
  int descriptor = -1;  // kDescriptor, kTelnet
  std::string host;     // kTcp
  std::string tcpPort;  // kTcp
  std::string error;    // kBad: why the value is not understood
};

// `portParameter` is the driver's port number plus one, the door's second
// parameter, which PORT stands for.
LineChoice ParseLineChoice(std::string_view value, uint32_t portParameter);

}  // namespace platform
