// Reading the three drop files into a DropFile; see drop_file.h.
#include "bridge/drop_file.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bridge {
namespace {

using Lines = std::vector<std::string_view>;

// Where a kind keeps what the bridge reads, as 1-based line numbers; 0 for a
// field the kind does not have.
struct Layout {
  DropKind kind;
  std::string_view label;
  std::size_t lineType;  // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  std::size_t comPort;   // COMn, COM0 for a local call
  std::size_t handle;
  std::size_t speed;
  std::size_t node;  // 0: in the file's name
  std::size_t timeLeft;
  uint32_t timeLeftUnit;  // seconds in one of its units
};

constexpr Layout kLayouts[] = {
    {DropKind::kDoor32, "DOOR32.SYS", 1, 0, 2, 3, 11, 9, 60},
    {DropKind::kDoorSys, "DOOR.SYS", 0, 1, 0, 2, 4, 18, 1},
    {DropKind::kDorInfo, "DORINFOn.DEF", 0, 4, 0, 5, 0, 12, 60},
};

const Layout& LayoutOf(DropKind kind) {
  return *std::find_if(std::begin(kLayouts), std::end(kLayouts),
                       [kind](const Layout& l) { return l.kind == kind; });
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Upper(x) == Upper(y); });
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The lines up to a 0x1A end marker; a last line without its LF counts.
Lines SplitLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  Lines lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    lines.push_back(Trimmed(bytes.substr(0, end)));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

// Decimal digits only; a value past 32 bits is 4294967295, which every limit
// below refuses or clamps as it would the exact value.
std::optional<uint32_t> Whole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(value);
}

// COMn or COMn: in any case.
std::optional<uint32_t> ComNumber(std::string_view text) {
  if (text.size() < 4 || !SameIgnoringCase(text.substr(0, 3), "COM")) return std::nullopt;
  text.remove_prefix(3);
  if (text.ends_with(':')) text.remove_suffix(1);
  return Whole(text);
}

// The part between DORINFO and .DEF, when the name has that form.
std::optional<std::string_view> DorInfoMiddle(std::string_view baseName) {
  constexpr std::string_view kHead = "DORINFO";
  constexpr std::string_view kTail = ".DEF";
  if (baseName.size() < kHead.size() + kTail.size() ||
      !SameIgnoringCase(baseName.substr(0, kHead.size()), kHead) ||
      !SameIgnoringCase(baseName.substr(baseName.size() - kTail.size()), kTail)) {
    return std::nullopt;
  }
  return baseName.substr(kHead.size(), baseName.size() - kHead.size() - kTail.size());
}

// A drop file's text as a message shows it: quoted, its first 20 bytes at
// most, control and 8-bit bytes as \xHH. A line is quoted only where a short
// number or COMn belongs, and the bound keeps a file that is no drop file (a
// link to another file the board's user may read) from being copied into a
// log.
std::string Shown(std::string_view text) {
  constexpr std::size_t kShownBytes = 20;
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  for (char c : text.substr(0, kShownBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      shown += c;
    }
  }
  return shown + (text.size() > kShownBytes ? "...\"" : "\"");
}

DropParse Refused(ExitCode code, std::string message) {
  DropParse parse;
  parse.failure = {code, std::move(message)};
  return parse;
}

std::string Where(const Layout& layout, std::size_t line, std::string_view what) {
  return std::string(layout.label) + " line " + std::to_string(line) + ", " + std::string(what) +
         ",";
}

// The kind the lines look like, when exactly one fits: DOOR32.SYS starts
// with a number, DOOR.SYS with COMn:, DORINFOn.DEF has COMn on line 4.
std::optional<DropKind> KindFromLines(const Lines& lines) {
  const bool door32 = !lines.empty() && Whole(lines[0]).has_value();
  const bool doorSys = !lines.empty() && ComNumber(lines[0]).has_value();
  const bool dorInfo = lines.size() >= 4 && ComNumber(lines[3]).has_value();
  if (door32 + doorSys + dorInfo != 1) return std::nullopt;
  return door32 ? DropKind::kDoor32 : doorSys ? DropKind::kDoorSys : DropKind::kDorInfo;
}

// Fills the line and its port or handle from the line type or COMn.
std::optional<Failure> ReadLine(const Layout& layout, const Lines& lines, DropFile& drop) {
  if (layout.lineType != 0) {
    const std::string_view text = lines[layout.lineType - 1];
    const std::optional<uint32_t> type = Whole(text);
    if (!type || *type > 2) {
      return Failure{ExitCode::kUnknownType,
                     Where(layout, layout.lineType, "the line type") +
                         " must be 0 (local), 1 (serial) or 2 (telnet), not " + Shown(text)};
    }
    drop.line = *type == 0   ? DropLine::kLocal
                : *type == 1 ? DropLine::kSerialHandle
                             : DropLine::kTelnetHandle;
    const std::string_view handle = lines[layout.handle - 1];
    drop.handle = Whole(handle);
    drop.handleText = Shown(handle);
    return std::nullopt;
  }
  const std::string_view text = lines[layout.comPort - 1];
  const std::optional<uint32_t> port = ComNumber(text);
  if (!port || *port > 255) {
    return Failure{ExitCode::kBadValue,
                   Where(layout, layout.comPort, "the port") +
                       " must be COM1 to COM255, or COM0 for a local call, not " + Shown(text)};
  }
  drop.line = *port == 0 ? DropLine::kLocal : DropLine::kComPort;
  drop.comPort = *port;
  return std::nullopt;
}

std::optional<Failure> ReadSpeed(const Layout& layout, const Lines& lines, DropFile& drop) {
  std::string_view text = lines[layout.speed - 1];
  // DORINFOn.DEF writes "38400 BAUD,N,8,1".
  const std::string_view number = text.substr(0, text.find_first_of(" \t,"));
  const std::optional<uint32_t> speed = Whole(number);
  if (!speed) {
    return Failure{ExitCode::kBadValue,
                   Where(layout, layout.speed, "the speed") + " is not a number: " + Shown(text)};
  }
  drop.speed = *speed;
  return std::nullopt;
}

std::optional<Failure> ReadNode(const Layout& layout, const Lines& lines, std::string_view baseName,
                                DropFile& drop) {
  std::string_view text;
  std::string where;
  if (layout.node != 0) {
    text = lines[layout.node - 1];
    where = Where(layout, layout.node, "the node");
  } else {
    const std::optional<std::string_view> middle = DorInfoMiddle(baseName);
    text = middle && !middle->empty() ? *middle : "1";
    where = "the node in the name " + Shown(baseName);
  }
  const std::optional<uint32_t> node = Whole(text);
  if (!node) return Failure{ExitCode::kBadValue, where + " is not a number: " + Shown(text)};
  if (*node < 1 || *node > 255) {
    return Failure{ExitCode::kBadValue, where + " must be 1 to 255, not " + Shown(text)};
  }
  drop.node = static_cast<uint8_t>(*node);
  return std::nullopt;
}

// Line n (from 1) of the file, "" when it has fewer.
std::string_view LineOf(const Lines& lines, std::size_t n) {
  return n <= lines.size() ? lines[n - 1] : std::string_view();
}

std::string CallerName(DropKind kind, const Lines& lines) {
  switch (kind) {
    case DropKind::kDoor32:
      return std::string(LineOf(lines, 7).empty() ? LineOf(lines, 6) : LineOf(lines, 7));
    case DropKind::kDoorSys:
      return std::string(LineOf(lines, 36).empty() ? LineOf(lines, 10) : LineOf(lines, 36));
    case DropKind::kDorInfo:
      break;
  }
  std::string name(LineOf(lines, 7));
  if (!name.empty() && !LineOf(lines, 8).empty()) name += ' ';
  return name.append(LineOf(lines, 8));
}

// The time left is optional: a file too short for it, or one that gives no
// whole number there, starts the door without it. A larger time than the
// door reads is as good as no limit, so it is cut to the largest it reads.
void ReadTimeLeft(const Layout& layout, const Lines& lines, DropFile& drop) {
  if (lines.size() < layout.timeLeft) return;
  const std::optional<uint32_t> units = Whole(lines[layout.timeLeft - 1]);
  if (!units) return;
  drop.timeLeftSeconds =
      static_cast<uint32_t>(std::min<uint64_t>(uint64_t{*units} * layout.timeLeftUnit, INT32_MAX));
}

}  // namespace

std::optional<DropKind> KindFromName(std::string_view baseName) {
  if (SameIgnoringCase(baseName, "DOOR32.SYS")) return DropKind::kDoor32;
  if (SameIgnoringCase(baseName, "DOOR.SYS")) return DropKind::kDoorSys;
  const std::optional<std::string_view> middle = DorInfoMiddle(baseName);
  if (middle && (middle->empty() || Whole(*middle))) return DropKind::kDorInfo;
  return std::nullopt;
}

std::string_view KindLabel(DropKind kind) { return LayoutOf(kind).label; }

DropParse ParseDropFile(std::string_view bytes, std::string_view baseName,
                        std::optional<DropKind> forced) {
  const Lines lines = SplitLines(bytes);
  std::optional<DropKind> kind = forced;
  if (!kind) kind = KindFromName(baseName);
  if (!kind) kind = KindFromLines(lines);
  if (!kind) {
    return Refused(ExitCode::kUnknownType, "cannot tell what kind of drop file " + Shown(baseName) +
                                               " is (give --type door32, doorsys or dorinfo)");
  }
  const Layout& layout = LayoutOf(*kind);
  const std::size_t needed =
      std::max({layout.lineType, layout.comPort, layout.handle, layout.speed, layout.node});
  if (lines.size() < needed) {
    return Refused(ExitCode::kTooFewLines,
                   std::string(layout.label) + " has " + std::to_string(lines.size()) +
                       " lines; the bridge reads up to line " + std::to_string(needed));
  }
  DropParse parse;
  parse.drop.kind = *kind;
  std::optional<Failure> failure = ReadLine(layout, lines, parse.drop);
  if (!failure) failure = ReadSpeed(layout, lines, parse.drop);
  if (!failure) failure = ReadNode(layout, lines, baseName, parse.drop);
  if (failure) parse.failure = *failure;
  parse.drop.caller = CallerName(*kind, lines);
  ReadTimeLeft(layout, lines, parse.drop);
  return parse;
}

}  // namespace bridge
