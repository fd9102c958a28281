// The parser of FOSSIL_COM values (line_choice.h).
#include "platform/line/line_choice.h"

#include <climits>
#include <utility>

namespace platform {
namespace {

// A whole number of decimal digits up to `limit`, or -1.
long long Digits(std::string_view text, long long limit) {
  // Ten digits are enough for INT_MAX and keep the sum far inside a long long, so the loop cannot
  // overflow; leading zeros count toward the ten.
  if (text.empty() || text.size() > 10) return -1;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= limit ? value : -1;
}

LineChoice Bad(std::string error) {
  LineChoice choice;
  choice.error = std::move(error);
  return choice;
}

LineChoice Descriptor(LineChoice::Kind kind, std::string_view number, uint32_t portParameter) {
  // PORT stands for the 1-based parameter, not the FOSSIL port: FossilDriver passes port + 1, so
  // fd:PORT on port 0 means descriptor 1.
  long long fd = number == "PORT" ? portParameter : Digits(number, INT_MAX);
  if (fd < 0) return Bad("bad descriptor number");
  LineChoice choice;
  choice.kind = kind;
  choice.descriptor = static_cast<int>(fd);
  return choice;
}

LineChoice Tcp(std::string_view rest) {
  std::string_view host;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close = rest.find(']');
    // With ']' last, substr gives an empty view, which fails the comparison, so the port's substr
    // below never starts past the end.
    if (close == std::string_view::npos || rest.substr(close + 1, 1) != ":") {
      return Bad("expected tcp:[ADDRESS]:PORT");
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    // The last colon splits, so a bare ::1:23 gives host ::1 and port 23.
    std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return Bad("expected tcp:HOST:PORT");
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty()) return Bad("no host in tcp:HOST:PORT");
  // Below 1 refuses both port 0 and the -1 of a malformed or too large number, such as 65536.
  if (Digits(port, 65535) < 1) return Bad("bad TCP port in tcp:HOST:PORT");
  LineChoice choice;
  choice.kind = LineChoice::Kind::kTcp;
  choice.host = host;
  choice.tcpPort = port;
  return choice;
}

}  // namespace

LineChoice ParseLineChoice(std::string_view value, uint32_t portParameter) {
  if (value == "none") {
    LineChoice choice;
    choice.kind = LineChoice::Kind::kNone;
    return choice;
  }
  // The empty check must come first, since front() on an empty view is undefined; an empty value
  // ends in the error below.
  if (!value.empty() && value.front() == '/') {
    LineChoice choice;
    choice.kind = LineChoice::Kind::kDevice;
    choice.path = value;
    return choice;
  }
  if (value.starts_with("fd:")) {
    return Descriptor(LineChoice::Kind::kDescriptor, value.substr(3), portParameter);
  }
  if (value.starts_with("telnet:")) {
    return Descriptor(LineChoice::Kind::kTelnet, value.substr(7), portParameter);
  }
  if (value.starts_with("tcp:")) return Tcp(value.substr(4));
  return Bad(
      "unknown line (use a device path, fd:N, telnet:N, fd:PORT, telnet:PORT, tcp:HOST:PORT or "
      "none)");
}

}  // namespace platform
