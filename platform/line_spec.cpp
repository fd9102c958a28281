// The parser of FOSSIL_COM values (line_spec.h).
#include "platform/line_spec.h"

#include <climits>
#include <utility>

namespace platform {
namespace {

// A whole number of decimal digits up to `limit`, or -1.
long long Digits(std::string_view text, long long limit) {
  // Ten digits cover both limits in use and keep the sum inside long long; 2147483648 passes here
  // but exceeds INT_MAX and gives -1.
  if (text.empty() || text.size() > 10) return -1;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= limit ? value : -1;
}

LineSpec Bad(std::string error) {
  LineSpec spec;
  spec.error = std::move(error);
  return spec;
}

LineSpec Descriptor(LineSpec::Kind kind, std::string_view number, uint32_t portParameter) {
  // PORT, in capitals only, takes the number from portParameter: fd:PORT with 5 gives descriptor
  // 5.
  long long fd = number == "PORT" ? portParameter : Digits(number, INT_MAX);
  if (fd < 0) return Bad("bad descriptor number");
  LineSpec spec;
  spec.kind = kind;
  spec.descriptor = static_cast<int>(fd);
  return spec;
}

LineSpec Tcp(std::string_view rest) {
  std::string_view host;
  std::string_view port;
  // Brackets keep the colons of an IPv6 address apart from the port's: [::1]:23 gives host ::1 and
  // port 23.
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close = rest.find(']');
    // With the bracket as the last character, substr starts at the end and gives empty text, so a
    // missing port is refused here.
    if (close == std::string_view::npos || rest.substr(close + 1, 1) != ":") {
      return Bad("expected tcp:[ADDRESS]:PORT");
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    // The last colon splits the text, so any earlier ones stay in the host.
    std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return Bad("expected tcp:HOST:PORT");
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty()) return Bad("no host in tcp:HOST:PORT");
  // Malformed text gives -1 and port zero gives 0, so one test refuses both; the port itself is
  // kept as text.
  if (Digits(port, 65535) < 1) return Bad("bad TCP port in tcp:HOST:PORT");
  LineSpec spec;
  spec.kind = LineSpec::Kind::kTcp;
  spec.host = host;
  spec.tcpPort = port;
  return spec;
}

}  // namespace

LineSpec ParseLineSpec(std::string_view value, uint32_t portParameter) {
  if (value == "none") {
    LineSpec spec;
    spec.kind = LineSpec::Kind::kNone;
    return spec;
  }
  if (!value.empty() && value.front() == '/') {
    LineSpec spec;
    spec.kind = LineSpec::Kind::kDevice;
    spec.path = value;
    return spec;
  }
  if (value.starts_with("fd:")) {
    return Descriptor(LineSpec::Kind::kDescriptor, value.substr(3), portParameter);
  }
  if (value.starts_with("telnet:")) {
    return Descriptor(LineSpec::Kind::kTelnet, value.substr(7), portParameter);
  }
  if (value.starts_with("tcp:")) return Tcp(value.substr(4));
  // An empty value ends here too, as do prefixes in capitals.
  return Bad(
      "unknown line (use a device path, fd:N, telnet:N, fd:PORT, telnet:PORT, tcp:HOST:PORT or "
      "none)");
}

}  // namespace platform
