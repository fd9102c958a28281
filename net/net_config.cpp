// ParseNetConfig, CheckNetPlaces and LoadNetConfig of net_config.h.
#include "net/net_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/call_log.h"
#include "net/ascii_upper.h"
#include "net/door_control.h"
#include "platform/codec/dos_name.h"

namespace {

// Turns the configuration's text into a NetConfig and then holds it against the disk.
// LoadNetConfig runs three steps in a fixed order: ParseNetConfig fills the fields and derives
// default paths, an origin still empty is read from the control file, and CheckNetPlaces looks at
// the result. The origin must wait for the parse, which may have to derive the control path first,
// and CheckNetPlaces must come last because it faults an empty origin. Faults in the text pile up
// in the caller's list instead of ending the work, so one run shows them together.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// An absolute path stays as it is, and so does a relative one when the directory is empty, which
// leaves it to the working directory. With directory /bbs/net the value in becomes /bbs/net/in.
std::string InDirectory(const std::string& directory, std::string_view path) {
  if (path.empty() || path.front() == '/' || directory.empty()) return std::string(path);
  return directory + "/" + std::string(path);
}

// The cut keeps the slash, so door/pelnix.dat gives door/pelnix.ctl, and an entries path without a
// slash gives the bare name.
std::string Beside(const std::string& file, std::string_view name) {
  std::size_t slash = file.rfind('/');
  return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) +
         std::string(name);
}

// An area tag is one word of printable characters.
bool ValidTag(std::string_view tag) {
  if (tag.empty() || tag.size() > 60) return false;
  for (char c : tag) {
    auto b = static_cast<uint8_t>(c);
    if (b <= 32 || b >= 127) return false;
  }
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

NetConfig ParseNetConfig(std::string_view text, const std::string& directory,
                         std::vector<std::string>& faults) {
  NetConfig c;
  bool hasBoard = false;
  bool hasWall = false;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before comments and blank lines are skipped, so that the number in a fault is the
    // one an editor shows.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    std::size_t blank = line.find_first_of(" \t");
    std::string_view key = line.substr(0, blank);
    // The value runs to the line's end with its inner blanks, so origin Test Board gives Test
    // Board; a remark behind a value would become part of it.
    std::string_view value = blank == std::string_view::npos ? "" : Trim(line.substr(blank));
    std::string at = "line " + std::to_string(number) + ": ";
    if (value.empty()) {
      faults.push_back(at + std::string(key) + " has no value");
      continue;
    }
    // The flag is set only by an address that parses. A malformed address or point line therefore
    // also brings the missing-line fault further down, unless another such line was good.
    auto address = [&](FtnAddress& out, bool& had) {
      std::optional<FtnAddress> a = ParseFtnAddress(value);
      if (!a) return faults.push_back(at + "\"" + std::string(value) + "\" is no address");
      out = *a;
      had = true;
    };
    if (key == "address") {
      address(c.board, hasBoard);
    } else if (key == "point") {
      address(c.wall, hasWall);
    } else if (key == "area") {
      if (!ValidTag(value)) faults.push_back(at + "the area tag must be one word");
      c.area = AsciiUpper(value);
    } else if (key == "password") {
      if (value.size() > 8) faults.push_back(at + "the packet password has more than 8 characters");
      c.password = value;
    } else if (key == "inbound") {
      c.inbound = InDirectory(directory, value);
    } else if (key == "outbound") {
      c.outbound = InDirectory(directory, value);
    } else if (key == "entries") {
      c.entries = InDirectory(directory, value);
    } else if (key == "control") {
      c.control = InDirectory(directory, value);
    } else if (key == "origin") {
      c.origin = value;
    } else if (key == "ignore") {
      bool had = false;
      FtnAddress a;
      address(a, had);
      if (had) c.ignored.push_back(a);
    } else if (key == "state") {
      c.state = InDirectory(directory, value);
    } else if (key == "log") {
      c.log = InDirectory(directory, value);
    } else {
      faults.push_back(at + "unknown key \"" + std::string(key) + "\"");
    }
  }
  auto need = [&](bool had, const char* key) {
    if (!had) faults.push_back(std::string("no ") + key + " line");
  };
  need(hasBoard, "address");
  need(hasWall, "point");
  need(!c.area.empty(), "area");
  need(!c.inbound.empty(), "inbound");
  need(!c.outbound.empty(), "outbound");
  need(!c.entries.empty(), "entries");
  if (hasBoard && c.board.point != 0) faults.push_back("the board's address is a point's");
  // The wall must have a point number other than 0 and sit under the board's own node; both flags
  // are tested first, since a missing address has its own fault.
  if (hasBoard && hasWall && (c.wall.point == 0 || c.wall.Boss() != c.board.Boss())) {
    faults.push_back("the wall's point " + FormatFtnAddress(c.wall) + " is no point of " +
                     FormatFtnAddress(c.board));
  }
  // Defaults wait until the whole text is read, because the entries line may stand behind any
  // other. Without entries the paths stay as given, and the missing line is a fault already.
  if (c.control.empty() && !c.entries.empty()) c.control = Beside(c.entries, "pelnix.ctl");
  if (c.state.empty() && !c.entries.empty()) c.state = Beside(c.entries, "pelnix-net.state");
  if (c.log.empty() && !c.entries.empty()) c.log = Beside(c.entries, kCallLogName);
  return c;
}

void CheckNetPlaces(const NetConfig& c, std::vector<std::string>& faults,
                    std::vector<std::string>& warnings) {
  if (!c.inbound.empty() && !IsDirectory(c.inbound)) {
    faults.push_back("inbound " + c.inbound + " is no directory");
  }
  if (!c.outbound.empty() && !IsDirectory(c.outbound)) {
    faults.push_back("outbound " + c.outbound + " is no directory");
  }
  struct stat st {};
  if (!c.entries.empty() && (stat(c.entries.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
    faults.push_back("entries " + c.entries + " is no file");
  }
  // Skipped without an entries path, since that is a fault already and the control path named here
  // may then be empty.
  if (!c.entries.empty() && c.origin.empty()) {
    faults.push_back("no origin line, and " + c.control + " has no board's name on its fifth line");
  }
  if (c.entries.size() > platform::DosName::kMaxLength) {
    warnings.push_back("entries " + c.entries + " has " + std::to_string(c.entries.size()) +
                       " characters; the door takes only the first " +
                       std::to_string(platform::DosName::kMaxLength) +
                       " of a file's name, so it cannot save into this file by this name");
  }
}

NetConfig LoadNetConfig(const std::string& path, std::vector<std::string>& faults,
                        std::vector<std::string>& warnings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    faults.push_back(path + ": " + std::strerror(errno));
    return {};
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t slash = path.rfind('/');
  NetConfig c =
      ParseNetConfig(text, slash == std::string::npos ? "" : path.substr(0, slash), faults);
  if (c.origin.empty() && !c.control.empty()) c.origin = ReadDoorControl(c.control).boardName;
  CheckNetPlaces(c, faults, warnings);
  return c;
}
