// BuildEchomailText, ReadEchomailText and WithoutControlBytes of
// echomail_message.h.
#include "net/echomail_message.h"

#include <cstdio>

#include "net/ascii_upper.h"

namespace {

// The Origin line holds at most 79 characters.
constexpr std::size_t kOriginLineMax = 79;
// Longer kludge values are no kludges the wall's network writes.
constexpr std::size_t kKludgeMax = 200;

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

bool IsHexSerial(std::string_view s) {
  if (s.size() != 8) return false;
  for (char c : s) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

// The kludge's value behind "NAME: ", or nullopt when the line is not that
// kludge.
std::optional<std::string_view> KludgeValue(std::string_view line, std::string_view name) {
  if (!StartsWith(line, name) || line.substr(name.size(), 2) != ": ") return std::nullopt;
  return line.substr(name.size() + 2);
}

// "MSGID: <origin> <serial>": the origin may be another network's form,
// so only an FTN address is taken from it; the serial is 8 hex digits.
std::string ReadMsgid(std::string_view value, EchomailRead& r) {
  if (value.size() > kKludgeMax) return "a MSGID is too long";
  std::size_t blank = value.rfind(' ');
  if (blank == std::string_view::npos || !IsHexSerial(value.substr(blank + 1))) {
    return "a MSGID has no serial number";
  }
  r.msgid.assign(value);
  r.msgidAddress = ParseFtnAddress(value.substr(0, blank));
  return {};
}

// "CHRS: <name> <level>"
std::string ReadCharset(std::string_view value, EchomailRead& r) {
  std::size_t blank = value.find(' ');
  if (value.size() > kKludgeMax || blank == 0 || blank == std::string_view::npos ||
      value.size() != blank + 2 || value[blank + 1] < '0' || value[blank + 1] > '9') {
    return "a CHRS is malformed";
  }
  r.charset = AsciiUpper(value.substr(0, blank));
  return {};
}

// " * Origin: text (address)": the address in the last brackets.
void ReadOrigin(std::string_view line, EchomailRead& r) {
  std::size_t open = line.rfind('(');
  std::size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return;
  r.originAddress = ParseFtnAddress(line.substr(open + 1, close - open - 1));
}

bool IsTearLine(std::string_view line) { return line == "---" || StartsWith(line, "--- "); }

}  // namespace

std::string WithoutControlBytes(std::string_view line) {
  std::string out;
  for (char c : line) {
    auto b = static_cast<uint8_t>(c);
    if (b >= 32 && b != 127) out += c;
  }
  return out;
}

std::string BuildEchomailText(const EchomailPost& post) {
  std::string address = FormatFtnAddress(post.from);
  char serial[9];
  std::snprintf(serial, sizeof serial, "%08x", static_cast<unsigned>(post.serial));
  std::string text = "AREA:" + post.area + "\r";
  text += "\x01MSGID: " + address + " " + serial + "\r";
  text +=
      "\x01"
      "CHRS: CP437 2\r";
  text += "\x01TZUTC: " + post.tzutc + "\r";
  text += "\x01PID: " + post.program + "\r";
  text += post.body + "\r";
  text += "--- " + post.program + "\r";
  std::string tail = " (" + address + ")";
  std::string head = " * Origin: ";
  std::size_t room = kOriginLineMax - head.size() - tail.size();
  text += head + post.origin.substr(0, room) + tail + "\r";
  return text;
}

EchomailRead ReadEchomailText(std::string_view text) {
  EchomailRead r;
  bool first = true;
  bool bodyTaken = false;
  while (!text.empty()) {
    std::size_t end = text.find('\r');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A line end of CR LF leaves the LF at the next line's start.
    if (StartsWith(line, "\n")) line.remove_prefix(1);
    if (first && StartsWith(line, "AREA:")) {
      r.echomail = true;
      r.area = AsciiUpper(line.substr(5));
      first = false;
      continue;
    }
    first = false;
    if (StartsWith(line, "\x01")) {
      line.remove_prefix(1);
      std::string fault;
      if (auto v = KludgeValue(line, "MSGID"); v && r.msgid.empty()) fault = ReadMsgid(*v, r);
      if (auto v = KludgeValue(line, "CHRS"); v && r.charset.empty()) fault = ReadCharset(*v, r);
      if (!fault.empty()) {
        r.fault = fault;
        return r;
      }
      continue;
    }
    if (StartsWith(line, " * Origin:")) {
      ReadOrigin(line, r);
      continue;
    }
    if (StartsWith(line, "SEEN-BY:") || IsTearLine(line) || bodyTaken) continue;
    r.firstLine = WithoutControlBytes(line);
    bodyTaken = !r.firstLine.empty();
  }
  return r;
}
