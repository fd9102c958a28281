// RunImport of import_run.h.
#include "net/import_run.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "common/call_log.h"
#include "common/io_error.h"
#include "common/short_text.h"
#include "common/whole_file.h"
#include "net/ascii_upper.h"
#include "net/charset_text.h"
#include "net/door_control.h"
#include "net/doors_lock.h"
#include "net/echomail_message.h"
#include "net/net_state.h"
#include "net/packet_reader.h"
#include "net/point_outbound.h"
#include "net/spool_file.h"
#include "platform/files/call_log_file.h"

namespace {

// Larger packets are no packets a tosser writes for one point.
constexpr std::size_t kPacketLimit = 16 * 1024 * 1024;

// A message on its way to the wall; `text` is already translated and cut, exactly as it is hashed
// and appended.
struct Entry {
  std::string text;
  std::string origin;
  std::string from;
  uint64_t msgid = 0;  // the hash of its MSGID, 0 without one
};

// The packet's fault, or "" for a packet the wall can take.
std::string CheckPacket(const NetConfig& config, const PacketRead& read,
                        std::vector<EchomailRead>& texts) {
  if (!read.Good()) return read.fault;
  const Packet& p = read.packet;
  // The point counts as well: a packet for the wall's boss is refused.
  if (p.destination != config.wall) {
    return "addressed to " + FormatFtnAddress(p.destination) + ", not to the wall";
  }
  // Compared without regard to case; with no password configured, the packet's own is not looked
  // at.
  if (!config.password.empty() && AsciiUpper(p.password) != AsciiUpper(config.password)) {
    return "the packet password is wrong";
  }
  for (const PackedMessage& m : p.messages) {
    // One text for each message in the same order, since EntriesOf pairs them by index. A single
    // malformed message refuses the whole packet, before anything of it reaches the wall.
    texts.push_back(ReadEchomailText(m.text));
    if (!texts.back().fault.empty()) return texts.back().fault;
  }
  return {};
}

// The message's origin: its MSGID's address, its Origin line's, or the
// packet's net and node in the packet's zone.
FtnAddress OriginOf(const Packet& p, const PackedMessage& m, const EchomailRead& text) {
  if (text.msgidAddress) return *text.msgidAddress;
  if (text.originAddress) return *text.originAddress;
  return {p.origin.zone, m.originNet, m.originNode, 0};
}

bool Ignored(const NetConfig& config, const FtnAddress& origin) {
  for (const FtnAddress& a : config.ignored) {
    // The whole address is compared, so ignoring 1:2/3 does not ignore its point 1:2/3.4.
    if (a == origin) return true;
  }
  return false;
}

// The entries the packet gives, with the state that records them and the
// MSGIDs seen.
std::vector<Entry> EntriesOf(const NetConfig& config, const Packet& p,
                             const std::vector<EchomailRead>& texts, uint8_t fieldLength,
                             NetState& state, const std::string& packetName, NetOutput& output) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const EchomailRead& text = texts[i];
    // ReadEchomailText gives the area in capitals, so the configured one has to be in capitals to
    // match.
    if (!text.echomail || text.area != config.area) continue;
    FtnAddress origin = OriginOf(p, p.messages[i], text);
    // The wall's own posts can come back through the network and must not be entered a second
    // time.
    if (origin == config.wall || Ignored(config, origin)) continue;
    uint64_t id = text.msgid.empty() ? 0 : TextHash(text.msgid);
    if (id != 0) {
      if (Holds(state.seen, id)) continue;
      // Remembered at once, so a second copy in the same packet is caught too, and a message
      // skipped below for its character set is not reported again when it returns.
      Remember(state.seen, id, kSeenKept);
    }
    std::optional<std::string> line = InCp437(text.firstLine, text.charset);
    if (!line) {
      output.err.push_back(packetName + ": a message from " + FormatFtnAddress(origin) +
                           " in the character set " + text.charset + " was skipped");
      continue;
    }
    // Cut before hashing, because the export hashes the line as it stands in the wall. CP437 has
    // one byte per character, so the cut splits none.
    line->resize(std::min<std::size_t>(line->size(), fieldLength));
    if (line->empty()) continue;
    // This hash is how RunExport knows the line as an imported one and does not post it back.
    Remember(state.imported, TextHash(*line), kImportedKept);
    entries.push_back({*line, FormatFtnAddress(origin), p.messages[i].fromName, id});
  }
  return entries;
}

// The entry's line in the call log at `log` ("" for none).
void LogImported(const std::string& log, const Entry& entry, std::time_t now, NetOutput& output) {
  if (log.empty()) return;
  CallRecord record;
  record.time = platform::LocalDateTimeAt(now);
  record.outcome = CallOutcome::kImported;
  record.origin = entry.origin;
  record.caller = entry.from;
  record.entry = entry.text;
  std::string fault;
  // A failure here is only reported: the entry is in the wall already and the import goes on.
  if (!platform::AppendCallLogLine(log, FormatCallLogLine(record).View(), fault)) {
    output.err.push_back(fault);
  }
}

// kBad is a packet moved out of the way, after which the run goes on; kFailed leaves the file or
// its flow line where it was.
enum class Taken { kImported, kBad, kFailed };

// What becomes of a packet once its entries are in the wall.
enum class After { kRemove, kTruncate, kKeep };

// Reads and checks the packet, then under the lock saves the state, appends the entries and last
// of all disposes of the packet. A packet at fault is moved aside with nothing appended.
Taken ImportPacket(const NetConfig& config, const std::string& path, After after,
                   uint8_t fieldLength, std::time_t now, NetOutput& output) {
  std::string bytes;
  std::string fault;
  std::vector<EchomailRead> texts;
  PacketRead read;
  if (!ReadWholeFile(path, kPacketLimit, bytes, fault)) {
    // Drops the fault's part up to the first ": ", since the messages below put the path in front
    // themselves.
    fault = fault.substr(fault.find(": ") + 2);
  } else {
    read = ReadPacket(bytes);
    fault = CheckPacket(config, read, texts);
  }
  if (!fault.empty()) {
    std::string moved;
    std::string why;
    if (!MoveAside(path, moved, why)) {
      output.err.push_back(path + ": " + fault + "; it cannot be moved aside: " + why);
      return Taken::kFailed;
    }
    output.err.push_back(path + ": " + fault + "; moved aside to " + moved);
    return Taken::kBad;
  }
  // Taken before the state is loaded and kept through the appends, so that no export can work from
  // the state or the wall halfway through.
  DoorsLock lock;
  NetState before;
  if (!lock.Take(config.entries, fault) || !LoadNetState(config.state, before, fault)) {
    output.err.push_back(fault);
    return Taken::kFailed;
  }
  // `before` stays untouched, as the base for the partial state if an append fails.
  NetState next = before;
  std::vector<Entry> entries =
      EntriesOf(config, read.packet, texts, fieldLength, next, path, output);
  // The state goes first: an appended line must never look like a caller's
  // to an export, even when this run is killed between the two.
  if (!SaveNetState(config.state, next, fault)) {
    output.err.push_back(fault);
    return Taken::kFailed;
  }
  const std::string log = CallLogPath(config.log);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    AppendEntry(lock.File(), ShortText(entries[i].text));
    // Asked after each append, so that on a failure `i` is the number of entries already in the
    // wall.
    if (uint16_t code = TakeIoError(); code != 0) {
      output.err.push_back(config.entries + ": cannot append to it: " + CodeMeaning(code) + "; " +
                           path + " is kept");
      // The entries not appended are not seen yet: the next run takes them.
      NetState partial = before;
      // Stops short of `i`, the entry that failed: with three entries and a failure at i = 1, only
      // entry 0 is recorded.
      for (std::size_t j = 0; j < i; ++j) {
        if (entries[j].msgid != 0) Remember(partial.seen, entries[j].msgid, kSeenKept);
        Remember(partial.imported, TextHash(entries[j].text), kImportedKept);
      }
      if (!SaveNetState(config.state, partial, fault)) output.err.push_back(fault);
      return Taken::kFailed;
    }
    LogImported(log, entries[i], now, output);
  }
  // Comes after the appends, so a run that stops earlier still has the packet. What is done here
  // follows the flow line's mark; an unmarked file stays as it is.
  bool gone = after == After::kKeep ||
              (after == After::kRemove ? unlink(path.c_str()) : truncate(path.c_str(), 0)) == 0;
  if (!gone) {
    output.err.push_back(path + ": imported, but it cannot be removed");
    return Taken::kFailed;
  }
  std::size_t n = entries.size();
  output.out.push_back(std::to_string(n) + (n == 1 ? " entry" : " entries") + " imported from " +
                       path);
  return Taken::kImported;
}

// A flow file's packets, each line a path behind an optional mark: '^'
// or '-' removes the file once sent, '#' empties it, '~' and '!' mark a
// line already done. Lines that are no packets (a bundle, a file) stay in
// it for the mailer; the flow file goes when none is left.
Taken ImportFlow(const NetConfig& config, const std::string& path, uint8_t fieldLength,
                 std::time_t now, NetOutput& output) {
  std::string text;
  std::string fault;
  if (!ReadWholeFile(path, kPacketLimit, text, fault)) {
    output.err.push_back(fault);
    return Taken::kFailed;
  }
  std::string kept;
  Taken result = Taken::kImported;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a line feed runs to the end of the text, and `at` then lies past it and
    // ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines already done are not copied to `kept`, so they vanish when the flow file is rewritten.
    if (line.empty() || line[0] == '~' || line[0] == '!') continue;
    After after = After::kKeep;
    std::string file = line;
    if (line[0] == '^' || line[0] == '-' || line[0] == '#') {
      after = line[0] == '#' ? After::kTruncate : After::kRemove;
      file = line.substr(1);
    }
    // More than four characters, so a bare ".pkt" does not count; the ending matches in either
    // case.
    bool packet = file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".pkt") == 0;
    Taken taken =
        packet ? ImportPacket(config, file, after, fieldLength, now, output) : Taken::kFailed;
    if (!packet)
      output.err.push_back(path + ": " + file + " is no packet; it is left to the mailer");
    if (taken == Taken::kBad) result = Taken::kBad;
    // The line is kept with its mark, not just the file name, so the next reader still knows what
    // to do with the file.
    if (taken == Taken::kFailed) kept += line + "\n";
  }
  if (kept.empty()) {
    unlink(path.c_str());
  } else if (kept != text) {
    // Written beside the flow file and renamed over it, so the old list stays whole until the new
    // one is complete.
    std::string temporary = path + ".pelnix-net";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    bool written = f != nullptr && std::fwrite(kept.data(), 1, kept.size(), f) == kept.size();
    // Buffered bytes may be written only at the close, so its result counts as part of the write.
    if (f != nullptr && std::fclose(f) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
      std::remove(temporary.c_str());
      output.err.push_back(path + ": cannot be rewritten");
      return Taken::kFailed;
    }
  }
  return result;
}

}  // namespace

// Takes the point's busy flag and reads the field length before it touches any mail, then goes
// through the packets and flow files one by one.
NetExit RunImport(const NetConfig& config, std::time_t now, NetOutput& output) {
  std::string directory = FindPointDirectory(config.outbound, config.wall);
  // No directory for the point means there is no mail to take, which is no failure.
  if (directory.empty()) return NetExit::kDone;
  BusyFlag busy;
  bool held = false;
  std::string stale;
  std::string fault;
  bool taken = busy.Take(directory, config.wall, now, held, stale, fault);
  if (!stale.empty()) {
    output.err.push_back(stale +
                         ": a stale busy flag, left by a run that ended without it, was removed");
  }
  if (!taken) {
    // A flag held by another run ends this one as done, with a message; only a flag that could not
    // be set is a file failure.
    if (held) {
      output.err.push_back(directory + ": the wall's point is busy; nothing was taken");
      return NetExit::kDone;
    }
    output.err.push_back(fault);
    return NetExit::kFileFailure;
  }
  DoorControl control = ReadDoorControl(config.control);
  // Without the length the entries could not be cut to fit the field, so no packet is opened.
  if (!control.read) {
    output.err.push_back(config.control + ": cannot read the entry field's length from it");
    return NetExit::kFileFailure;
  }
  NetExit exit = NetExit::kDone;
  for (const PointMail& mail : PointPackets(directory, config.wall)) {
    Taken taken = mail.flow ? ImportFlow(config, mail.path, control.fieldLength, now, output)
                            : ImportPacket(config, mail.path, After::kRemove, control.fieldLength,
                                           now, output);
    // A failure ends the run at once and outweighs bad packets met before it; a bad packet only
    // changes the exit code, and the rest is still imported.
    if (taken == Taken::kFailed) return NetExit::kFileFailure;
    if (taken == Taken::kBad) exit = NetExit::kBadPackets;
  }
  return exit;
}
