// RunExport of export_run.h.
#include "net/export_run.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/entry_lines.h"
#include "net/doors_lock.h"
#include "net/echomail_message.h"
#include "net/ftn_time.h"
#include "net/net_state.h"
#include "net/packet_writer.h"
#include "net/spool_file.h"
#include "version.h"

namespace {

// One line of the wall; `end` and `hash` together are what the state keeps as the place where an
// export stopped.
struct WallLine {
  std::string text;
  uint64_t end = 0;  // the offset behind its line end
  uint64_t hash = 0;
};

std::vector<WallLine> WallLines(const std::string& bytes) {
  std::vector<WallLine> lines;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  EntryLine line;
  for (std::size_t at = 0; NextEntryLine(data, bytes.size(), at, line); at = line.end) {
    std::string text = bytes.substr(line.start, line.textEnd - line.start);
    // Hashed over the text without its line end, and before the move below takes the text away.
    uint64_t hash = TextHash(text);
    lines.push_back({std::move(text), line.end, hash});
  }
  return lines;
}

// The index of the first line the export has not passed, or nullopt when
// the place cannot be found.
std::optional<std::size_t> ResumeAt(const std::vector<WallLine>& lines, const NetState& state) {
  // An earlier export found an empty wall and passed nothing, so whatever stands there now is new.
  if (state.offset == 0 && state.recentExported.empty()) return 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Both must match: after a rewrite, a different line can happen to end at the same offset.
    if (lines[i].end == state.offset && lines[i].hash == state.lastHash) return i + 1;
  }
  // A rewrite moved the lines: behind the newest one the export passed.
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (Holds(state.recentExported, lines[i].hash)) return i + 1;
  }
  return std::nullopt;
}

PackedMessage MessageFor(const NetConfig& config, const std::string& body, uint32_t serial,
                         std::time_t now) {
  EchomailPost post;
  post.area = config.area;
  post.from = config.wall;
  post.serial = serial;
  post.tzutc = TzutcText(now);
  post.program = std::string("pelnix-net ") + PELNIX_VERSION;
  post.body = body;
  post.origin = config.origin;
  PackedMessage m;
  m.originNet = config.wall.net;
  m.originNode = config.wall.node;
  m.destinationNet = config.board.net;
  m.destinationNode = config.board.node;
  m.dateTime = MessageDateText(now);
  m.toName = "All";
  m.fromName = config.origin.substr(0, kMaxNameLength);
  m.subject = "PeLNiX wall";
  m.text = BuildEchomailText(post);
  return m;
}

}  // namespace

// Works on a copy of the state and saves it last, so a failure on the way leaves the old place and
// the same entries are tried again by the next run.
NetExit RunExport(const NetConfig& config, bool fromStart, std::time_t now, NetOutput& output) {
  DoorsLock lock;
  std::string fault;
  NetState state;
  std::string bytes;
  // The lock comes before the state and the wall are read, since the import changes both under the
  // same lock.
  if (!lock.Take(config.entries, fault) || !LoadNetState(config.state, state, fault) ||
      !lock.ReadAll(bytes, fault)) {
    output.err.push_back(fault);
    return NetExit::kFileFailure;
  }
  std::vector<WallLine> lines = WallLines(bytes);
  // Starting behind the last line exports nothing; this holds for a first export without
  // `fromStart` and for a lost place.
  std::size_t start = lines.size();
  if (!state.exported) {
    if (fromStart) start = 0;
  } else if (std::optional<std::size_t> at = ResumeAt(lines, state)) {
    start = *at;
  } else {
    output.err.push_back(config.entries +
                         ": the place where the last export stopped is gone; "
                         "going on from the wall's end");
  }
  NetState next = state;
  next.exported = true;
  Packet packet;
  packet.origin = config.wall;
  packet.destination = config.board;
  packet.date = PacketDateOf(now);
  packet.password = config.password;
  for (std::size_t i = start; i < lines.size(); ++i) {
    const WallLine& line = lines[i];
    // Done before the line is judged, so imported and empty lines count as passed too and can
    // serve ResumeAt as a landmark.
    Remember(next.recentExported, line.hash, kExportedKept);
    if (auto it = std::find(next.imported.begin(), next.imported.end(), line.hash);
        it != next.imported.end()) {
      // One record covers one line: if the import appended "hi" and a caller then enters "hi" as
      // well, the first is passed over and the second is posted.
      next.imported.erase(it);
      continue;
    }
    std::string body = WithoutControlBytes(line.text);
    if (body.empty()) continue;
    // Serials follow the clock but still rise within one second: with 1000 saved and a clock of
    // 5000, three entries get 5000, 5001 and 5002, and a run in the same second goes on with 5003.
    next.serial = std::max<uint32_t>(next.serial + 1, static_cast<uint32_t>(now));
    packet.messages.push_back(MessageFor(config, body, next.serial, now));
  }
  if (!lines.empty()) {
    next.offset = lines.back().end;
    next.lastHash = lines.back().hash;
    // The line the place is kept by is one the export passed.
    if (!Holds(next.recentExported, next.lastHash)) {
      // Needed when the loop above ran over no line, as in a first export from the wall's end;
      // otherwise ResumeAt could not find the place after a rewrite.
      Remember(next.recentExported, next.lastHash, kExportedKept);
    }
  } else {
    next.offset = 0;
    next.lastHash = 0;
  }
  std::string placed;
  // Without messages no packet is placed, but the new place is still saved, so that passed lines
  // are not looked at again.
  if (!packet.messages.empty() &&
      !PlaceNewPacket(config.inbound, WritePacket(packet), next.serial, placed, fault)) {
    output.err.push_back(fault);
    return NetExit::kFileFailure;
  }
  if (!SaveNetState(config.state, next, fault)) {
    // Without the new place the entries would go again: the packet goes.
    if (!placed.empty()) std::remove(placed.c_str());
    output.err.push_back(fault);
    return NetExit::kFileFailure;
  }
  std::size_t n = packet.messages.size();
  if (n > 0) {
    output.out.push_back(std::to_string(n) + (n == 1 ? " entry" : " entries") + " exported to " +
                         placed);
  }
  return NetExit::kDone;
}
