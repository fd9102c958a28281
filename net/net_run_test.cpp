// Export and import against a wall and a tosser's spool directories on the
// real disk: where a later export goes on after a moderation rewrite, bad
// packets moved aside while the others are imported, the messages passed
// over, and an imported line never exported again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "net/export_run.h"
#include "net/import_run.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "platform/files/posix_files.h"
#include "testing/fake_platform.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs RunExport and RunImport on a temporary tree that holds a door's directory, a tosser's
// inbound and the outbound directory of one point. SetUp fills the configuration by hand, so
// parsing plays no part here. Exports are judged by reading the packets back with ReadPacket,
// imports by building packets with WritePacket and looking at the wall, the log and the spool
// files afterwards. State carries over between runs within one test, so cases in a loop clear what
// would influence the next one.
class NetRun : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ThePlatform().files = &platform::PosixFiles();
    dir.Write("door/pelnix.ctl", "10\r\n5\r\n20\r\n14\r\nTest Board\r\n");
    dir.Write("door/pelnix.dat", "");
    fs::create_directories(dir.PathOf("in"));
    // The outbound names addresses in hexadecimal: net 99 is 0063 and node 2 is 0002, and the
    // files in this directory are named for the point, 00000001.
    fs::create_directories(dir.PathOf("out/00630002.pnt"));
    config.board = {99, 99, 2, 0};
    config.wall = {99, 99, 2, 1};
    config.area = "PELNIX";
    config.password = "pw";
    config.inbound = dir.PathOf("in");
    config.outbound = dir.PathOf("out");
    config.entries = dir.PathOf("door/pelnix.dat");
    config.control = dir.PathOf("door/pelnix.ctl");
    config.origin = "Test Board";
    config.state = dir.PathOf("door/pelnix-net.state");
    config.log = dir.PathOf("door/pelnix.log");
  }

  // The bodies of the messages every packet in the inbound holds, and the
  // packets removed.
  std::vector<std::string> Exported() {
    std::vector<std::string> bodies;
    for (const auto& entry : fs::directory_iterator(dir.PathOf("in"))) {
      PacketRead r = ReadPacket(dir.Read("in/" + entry.path().filename().string()));
      EXPECT_TRUE(r.Good()) << r.fault;
      for (const PackedMessage& m : r.packet.messages) {
        // The entry is expected directly behind the PID line, so the text from that line's end to
        // the next carriage return is taken.
        std::size_t start = m.text.find("\x01PID:");
        start = m.text.find('\r', start) + 1;
        bodies.push_back(m.text.substr(start, m.text.find('\r', start) - start));
      }
      // Reading empties the inbound, so the next call shows only what a later export wrote.
      fs::remove(entry.path());
    }
    return bodies;
  }

  NetExit Export(bool fromStart = false) {
    NetOutput output;
    return RunExport(config, fromStart, 1798200000, output);
  }

  NetExit Import(NetOutput& output) { return RunImport(config, 1798200000, output); }

  // One message as a tosser stores it: the area line, control lines led by byte 1, the body, then
  // the tear, origin and path lines. The literal is split before CHRS because C is a hexadecimal
  // digit and would otherwise be read into the escape.
  static std::string Message(const std::string& msgid, const std::string& body,
                             const std::string& charset = "CP437 2") {
    return "AREA:PELNIX\r\x01MSGID: " + msgid +
           "\r\x01"
           "CHRS: " +
           charset + "\r" + body +
           "\r--- x\r * Origin: o (99:99/1)\rSEEN-BY: 99/1 2\r\x01PATH: 99/1\r";
  }

  // The messages share one header, sender and Origin line and differ only in their text. Own and
  // ignored messages can therefore be told only by the address in the MSGID. The default password
  // is the one SetUp configures.
  static std::string PacketOf(std::vector<std::string> texts, const std::string& password = "pw") {
    Packet p;
    p.origin = {99, 99, 2, 0};
    p.destination = {99, 99, 2, 1};
    p.date = {2026, 11, 25, 12, 0, 0};
    p.password = password;
    for (std::string& t : texts) {
      PackedMessage m;
      m.originNet = 99;
      m.originNode = 1;
      m.destinationNet = 99;
      m.destinationNode = 2;
      m.dateTime = "25 Dec 26  12:00:00";
      m.toName = "All";
      m.fromName = "Sysop a";
      m.text = std::move(t);
      p.messages.push_back(std::move(m));
    }
    return WritePacket(p);
  }

  platform::TempDir dir;
  platform::BoundEnvironment environment;
  NetConfig config;
};

TEST_F(NetRun, FirstExportStartsAtTheWallsEndUnlessFromStart) {
  dir.Write("door/pelnix.dat", "old\r\n");
  ASSERT_EQ(Export(), NetExit::kDone);
  EXPECT_TRUE(Exported().empty());
  dir.Write("door/pelnix.dat", "old\r\nnew\x07\r\n");
  ASSERT_EQ(Export(), NetExit::kDone);
  EXPECT_EQ(Exported(), (std::vector<std::string>{"new"}));
  ASSERT_EQ(Export(), NetExit::kDone);
  EXPECT_TRUE(Exported().empty());

  fs::remove(config.state);
  ASSERT_EQ(Export(true), NetExit::kDone);
  EXPECT_EQ(Exported(), (std::vector<std::string>{"old", "new"}));
}

TEST_F(NetRun, RewriteBetweenExportsMakesNoRepostAndNoMiss) {
  struct Case {
    const char* name;
    std::string afterFirst;  // the wall once the rewrite and new saves are done
    std::vector<std::string> second;
  };
  // Each line takes 3 bytes, so the first export stops at offset 9. The first three rewrites are 9
  // bytes long again: by the offset alone, d or x would be missed. The last is 6 bytes long, and
  // starting over at its beginning would post a and c twice.
  const Case kCases[] = {
      {"an earlier entry removed", "b\r\nc\r\nd\r\n", {"d"}},
      {"the last exported entry removed", "a\r\nb\r\nd\r\n", {"d"}},
      {"the last removed, a new line ends where it ended", "a\r\nb\r\nx\r\n", {"x"}},
      {"nothing new, one removed", "a\r\nc\r\n", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(config.state);
    dir.Write("door/pelnix.dat", "a\r\nb\r\nc\r\n");
    ASSERT_EQ(Export(true), NetExit::kDone);
    EXPECT_EQ(Exported().size(), 3u);
    dir.Write("door/pelnix.dat", c.afterFirst);
    ASSERT_EQ(Export(), NetExit::kDone);
    EXPECT_EQ(Exported(), c.second);
  }
}

TEST_F(NetRun, BadPacketsGoAsideAndTheOthersAreImported) {
  std::string good = PacketOf({Message("99:99/1 00000001", "first")});
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each case breaks another rule: an end cut off by 5 bytes, a password other than pw, an MSGID
  // serial of 4 digits where the good one has 8, and the 58 bytes of the header with nothing
  // behind.
  const Case kCases[] = {
      {"cut short", good.substr(0, good.size() - 5)},
      {"wrong password", PacketOf({Message("99:99/1 00000002", "x")}, "nope")},
      {"bad kludge", PacketOf({Message("99:99/1 0002", "x")})},
      {"header only", good.substr(0, 58)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.PathOf("out/00630002.pnt"));
    dir.Write("door/pelnix.dat", "");
    // The good packet is the same in every case; with its MSGID still in the state it would be
    // passed over and the wall would stay empty.
    fs::remove(config.state);
    dir.Write("pkt/bad.pkt", c.bytes);
    dir.Write("pkt/good.pkt", good);
    // The bad packet is listed first, so the import has to get past it to reach the good one. The
    // caret asks for the file to be deleted once taken.
    dir.Write("out/00630002.pnt/00000001.flo",
              "^" + dir.PathOf("pkt/bad.pkt") + "\n^" + dir.PathOf("pkt/good.pkt") + "\n");
    NetOutput output;
    EXPECT_EQ(Import(output), NetExit::kBadPackets);
    EXPECT_EQ(dir.Read("door/pelnix.dat"), "first\r\n");
    EXPECT_TRUE(dir.Exists("pkt/bad.pkt.bad"));
    EXPECT_FALSE(dir.Exists("pkt/bad.pkt"));
    EXPECT_FALSE(dir.Exists("pkt/good.pkt"));
    EXPECT_FALSE(dir.Exists("out/00630002.pnt/00000001.flo"));
    ASSERT_EQ(output.err.size(), 1u);
    EXPECT_NE(output.err[0].find("moved aside"), std::string::npos);
  }
}

TEST_F(NetRun, ImportPassesOverOwnSeenIgnoredAndForeignCharsets) {
  config.ignored = {{99, 99, 3, 0}};
  // Of six messages two reach the wall. The bytes C3 A9 become the single CP437 byte 82, and the
  // last text is cut to the 20 of the control file in SetUp. The LATIN-1 message is the only one
  // reported.
  dir.Write(
      "out/00630002.pnt/00000001.out",
      PacketOf({Message("99:99/1 00000001", "kept \xC3\xA9", "UTF-8 4"),
                Message("99:99/1 00000001", "same MSGID again"),
                Message("99:99/2.1 00000005", "our own"), Message("99:99/3 00000001", "ignored"),
                Message("99:99/1 00000002", "latin", "LATIN-1 2"),
                Message("99:99/1 00000003", "a line longer than twenty characters")}));
  NetOutput output;
  ASSERT_EQ(Import(output), NetExit::kDone);
  EXPECT_EQ(dir.Read("door/pelnix.dat"), "kept \x82\r\na line longer than t\r\n");
  EXPECT_FALSE(dir.Exists("out/00630002.pnt/00000001.out"));
  EXPECT_EQ(output.err.size(), 1u);  // the foreign character set
  // One log line per entry: origin, speed, outcome, From, entry.
  std::string log = dir.Read("door/pelnix.log");
  EXPECT_NE(log.find("\t99:99/1\t0\timported\tSysop a\tkept \x82\n"), std::string::npos);

  // The same MSGID in a later packet is seen already.
  dir.Write("out/00630002.pnt/00000001.out", PacketOf({Message("99:99/1 00000001", "again")}));
  ASSERT_EQ(Import(output), NetExit::kDone);
  EXPECT_EQ(dir.Read("door/pelnix.dat"), "kept \x82\r\na line longer than t\r\n");
}

// The import logs where the door would: the configured log, the file
// PELNIX_LOG names instead, or none; a log it cannot open costs the import
// nothing but a line on standard error.
TEST_F(NetRun, ImportLogsWhereTheDoorWould) {
  struct Case {
    const char* what;
    const char* variable;  // PELNIX_LOG, nullptr for unset
    const char* logged;    // the file that gets the line, nullptr for none
    std::size_t errors;
    const char* entry;
  };
  const Case kCases[] = {
      {"the configured log", nullptr, "door/pelnix.log", 0, "configured"},
      {"an empty PELNIX_LOG is no name", "", "door/pelnix.log", 0, "empty name"},
      {"the file PELNIX_LOG names", "other.log", "other.log", 0, "named"},
      {"PELNIX_LOG=none", "none", nullptr, 0, "none"},
      {"a log that cannot be opened", "gone/calls.log", nullptr, 1, "cannot open"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"door/pelnix.log", "other.log"}) fs::remove(dir.PathOf(name));
    environment.values.clear();
    if (c.variable != nullptr) {
      const std::string value = c.variable;
      // Empty and none have a meaning of their own and go in unchanged; other values become paths
      // in the temporary tree. The directory gone is never made, which is why that log cannot be
      // opened.
      environment.values["PELNIX_LOG"] =
          value.empty() || value == "none" ? value : dir.PathOf(value);
    }
    dir.Write("out/00630002.pnt/00000001.out", PacketOf({Message("99:99/1 00000001", c.entry)}));
    NetOutput output;
    ASSERT_EQ(Import(output), NetExit::kDone);
    EXPECT_EQ(output.err.size(), c.errors);
    EXPECT_TRUE(dir.Read("door/pelnix.dat").ends_with(std::string(c.entry) + "\r\n"));
    for (const char* name : {"door/pelnix.log", "other.log"}) {
      const bool logged = c.logged != nullptr && std::string(c.logged) == name;
      EXPECT_EQ(dir.Exists(name), logged) << name;
      if (logged) {
        EXPECT_TRUE(dir.Read(name).ends_with("\t99:99/1\t0\timported\tSysop a\t" +
                                             std::string(c.entry) + "\n"))
            << dir.Read(name);
      }
    }
    // Every case sends the same MSGID, which the state would make the import pass over.
    fs::remove(dir.PathOf("door/pelnix-net.state"));
  }
}

TEST_F(NetRun, ImportedLinesAreNeverExported) {
  dir.Write("door/pelnix.dat", "local\r\n");
  // Sets the position behind local. Without it the last export would be a first one, start at the
  // wall's end and post nothing, not even typed.
  ASSERT_EQ(Export(), NetExit::kDone);
  dir.Write("out/00630002.pnt/00000001.out", PacketOf({Message("99:99/1 00000001", "remote")}));
  NetOutput output;
  ASSERT_EQ(Import(output), NetExit::kDone);
  std::string wall = dir.Read("door/pelnix.dat");
  // The line remote now lies behind the export's position like a caller's line; only its hash in
  // the state tells it apart.
  dir.Write("door/pelnix.dat", wall + "typed\r\n");
  ASSERT_EQ(Export(), NetExit::kDone);
  EXPECT_EQ(Exported(), (std::vector<std::string>{"typed"}));
}

TEST_F(NetRun, BusyFlagOfAnotherIsHonouredAndAStaleOneTakenOver) {
  const std::time_t now = 1798200000;
  // A pid no process can have: pids stay below the kernel's pid_max.
  std::string gonePid;
  std::ifstream("/proc/sys/kernel/pid_max") >> gonePid;
  ASSERT_FALSE(gonePid.empty());
  struct Case {
    const char* name;
    std::string flag;
    std::time_t age;  // seconds before `now`
    bool taken;
  };
  // Age and pid each count alone: 3601 seconds make a flag stale though its process, this test, is
  // alive, and a pid that is gone does so after 60. Empty or other text proves nothing, so a fresh
  // flag stays.
  const Case kCases[] = {
      {"a fresh flag with no pid", "", 60, false},
      {"a fresh flag of a live process", std::to_string(getpid()) + "\n", 60, false},
      {"a fresh flag with other text", "binkd 1234\n", 60, false},
      {"a flag older than an hour", std::to_string(getpid()) + "\n", 3601, true},
      {"a fresh flag of a process that is gone", gonePid + "\n", 60, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dir.Write("door/pelnix.dat", "");
    fs::remove(config.state);
    const std::string flag = "out/00630002.pnt/00000001.BSY";
    dir.Write(flag, c.flag);
    struct timespec times[2] = {{now - c.age, 0}, {now - c.age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.PathOf(flag).c_str(), times, 0), 0);
    dir.Write("out/00630002.pnt/00000001.out", PacketOf({Message("99:99/1 00000001", "x")}));
    NetOutput output;
    // Being busy is no failure: the run ends as done and the packet waits.
    ASSERT_EQ(Import(output), NetExit::kDone);
    EXPECT_EQ(dir.Read("door/pelnix.dat"), c.taken ? "x\r\n" : "");
    EXPECT_EQ(dir.Exists("out/00630002.pnt/00000001.out"), !c.taken);
    EXPECT_EQ(dir.Exists(flag), !c.taken);
    EXPECT_FALSE(dir.Exists("out/00630002.pnt/00000001.bsy"));
    ASSERT_EQ(output.err.size(), 1u);
    EXPECT_NE(output.err[0].find(c.taken ? "a stale busy flag" : "busy; nothing was taken"),
              std::string::npos)
        << output.err[0];
    fs::remove(dir.PathOf(flag));
  }
}

}  // namespace
