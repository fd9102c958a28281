// Tests of the held console output: standard output is held and goes out
// whole and in order, other handles pass straight through, and a failure
// found when held bytes go out reaches the next write.
#include "platform/posix/console_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Records every write as one string per call and the other calls by name;
// writes to standard output fail with failCode while it is set.
class RecordingFiles : public Files {
 public:
  OpenResult Open(std::string_view, OpenMode) override { return {7, 0}; }
  IoResult Read(FileHandle h, uint8_t*, std::size_t) override {
    Note("read", h);
    return {};
  }
  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override {
    if (h == kStandardOutput && failCode != 0) return {0, failCode};
    writes.push_back({h, std::string(reinterpret_cast<const char*>(bytes), size)});
    return {size, 0};
  }
  uint16_t Seek(FileHandle h, uint64_t) override { return Note("seek", h); }
  SizeResult Size(FileHandle h) override { return {0, Note("size", h)}; }
  uint16_t Truncate(FileHandle h, uint64_t) override { return Note("truncate", h); }
  uint16_t Close(FileHandle h) override { return Note("close", h); }
  bool IsCharacterDevice(FileHandle) override { return true; }
  std::size_t WriteRoom(FileHandle) override { return kNothingHeld; }
  uint16_t Lock(FileHandle h) override { return Note("lock", h); }
  uint16_t Unlock(FileHandle h) override { return Note("unlock", h); }
  uint16_t TryLock(FileHandle h) override { return Note("trylock", h); }
  uint16_t Sync(FileHandle h) override { return Note("sync", h); }
  NameCheck CheckName(FileHandle, std::string_view) override { return NameCheck::kSameFile; }

  struct Written {
    FileHandle handle;
    std::string bytes;
    bool operator==(const Written&) const = default;
  };
  std::vector<Written> writes;
  std::vector<std::string> calls;  // each other call, after the writes before it
  uint16_t failCode = 0;

 private:
  uint16_t Note(const char* what, FileHandle h) {
    calls.push_back(std::string(what) + " " + std::to_string(h) + " after " +
                    std::to_string(writes.size()) + " writes");
    return 0;
  }
};

IoResult WriteText(Files& files, FileHandle h, std::string_view text) {
  return files.Write(h, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(ConsoleOutput, HoldsStandardOutputUntilFlushedThenWritesItAtOnce) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  for (char c : std::string("\x1B[0m\x1B[2Jhello")) {
    IoResult r = WriteText(held, kStandardOutput, std::string(1, c));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.count, 1u);
  }
  EXPECT_TRUE(inner.writes.empty());
  held.Flush();
  using W = RecordingFiles::Written;
  EXPECT_EQ(inner.writes, (std::vector<W>{{kStandardOutput, "\x1B[0m\x1B[2Jhello"}}));
  held.Flush();  // nothing held: nothing written
  EXPECT_EQ(inner.writes.size(), 1u);
}

TEST(ConsoleOutput, OtherHandlesPassStraightThrough) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  WriteText(held, kStandardOutput, "screen");
  WriteText(held, kStandardError, "error");
  WriteText(held, 7, "entry\r\n");
  using W = RecordingFiles::Written;
  EXPECT_EQ(inner.writes, (std::vector<W>{{kStandardError, "error"}, {7, "entry\r\n"}}));
}

TEST(ConsoleOutput, AFullBufferGoesOutByItselfInOrder) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  std::string bytes;
  for (std::size_t i = 0; i < kConsoleBufferSize * 2 + 100; ++i) {
    bytes += static_cast<char>('a' + i % 26);
  }
  // One character a call, as the kit writes, and then one large write.
  for (std::size_t i = 0; i < kConsoleBufferSize + 10; ++i) {
    WriteText(held, kStandardOutput, bytes.substr(i, 1));
  }
  ASSERT_EQ(inner.writes.size(), 1u);
  EXPECT_EQ(inner.writes[0].bytes, bytes.substr(0, kConsoleBufferSize));
  WriteText(held, kStandardOutput, std::string_view(bytes).substr(kConsoleBufferSize + 10));
  held.Flush();
  std::string out;
  for (const auto& w : inner.writes) {
    EXPECT_LE(w.bytes.size(), kConsoleBufferSize);
    out += w.bytes;
  }
  EXPECT_EQ(out, bytes);
}

TEST(ConsoleOutput, CallsOnStandardOutputPutTheHeldBytesOutFirst) {
  struct Case {
    const char* name;
    void (*call)(Files&, FileHandle);
  };
  const Case kCases[] = {
      {"sync", [](Files& f, FileHandle h) { f.Sync(h); }},
      {"close", [](Files& f, FileHandle h) { f.Close(h); }},
      {"seek", [](Files& f, FileHandle h) { f.Seek(h, 0); }},
      {"size", [](Files& f, FileHandle h) { f.Size(h); }},
      {"truncate", [](Files& f, FileHandle h) { f.Truncate(h, 0); }},
      {"lock", [](Files& f, FileHandle h) { f.Lock(h); }},
      {"unlock", [](Files& f, FileHandle h) { f.Unlock(h); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingFiles inner;
    HeldConsoleFiles held(inner);
    WriteText(held, kStandardOutput, "held");
    c.call(held, 7);
    c.call(held, kStandardOutput);
    EXPECT_EQ(inner.calls, (std::vector<std::string>{std::string(c.name) + " 7 after 0 writes",
                                                     std::string(c.name) + " 1 after 1 writes"}));
  }
}

TEST(ConsoleOutput, AFailedFlushIsTheAnswerOfTheNextWriteOnly) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  WriteText(held, kStandardOutput, "lost");
  inner.failCode = 162;
  held.Flush();
  inner.failCode = 0;
  IoResult r = WriteText(held, kStandardOutput, "x");
  EXPECT_EQ(r.code, 162);
  EXPECT_EQ(r.count, 0u);
  // The refused byte is not held; the next one is.
  r = WriteText(held, kStandardOutput, "y");
  EXPECT_EQ(r.code, 0);
  held.Flush();
  using W = RecordingFiles::Written;
  EXPECT_EQ(inner.writes, (std::vector<W>{{kStandardOutput, "y"}}));
}

// The room is what the buffer has left for standard output, and a write
// that fills it flushes the buffer at its end, never before; other
// handles hold nothing.
TEST(ConsoleOutput, TheRoomLeftIsWhatAWriteTakesBeforeTheBufferGoesOut) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  EXPECT_EQ(held.WriteRoom(kStandardError), Files::kNothingHeld);
  EXPECT_EQ(held.WriteRoom(kStandardOutput), kConsoleBufferSize);
  WriteText(held, kStandardOutput, "abc");
  EXPECT_EQ(held.WriteRoom(kStandardOutput), kConsoleBufferSize - 3);
  const std::string rest(kConsoleBufferSize - 3, 'x');
  WriteText(held, kStandardOutput, rest);
  using W = RecordingFiles::Written;
  EXPECT_EQ(inner.writes, (std::vector<W>{{kStandardOutput, "abc" + rest}}));
  EXPECT_EQ(held.WriteRoom(kStandardOutput), kConsoleBufferSize);
}

// A failed flush is answered by the next write, which takes nothing; the
// one after it is held again.
TEST(ConsoleOutput, AFailedFlushIsAnsweredByTheNextWrite) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  WriteText(held, kStandardOutput, "l");
  inner.failCode = 162;
  held.Flush();
  inner.failCode = 0;
  EXPECT_EQ(WriteText(held, kStandardOutput, "x").code, 162);
  EXPECT_EQ(WriteText(held, kStandardOutput, "y").code, 0);
  held.Flush();
  using W = RecordingFiles::Written;
  EXPECT_EQ(inner.writes, (std::vector<W>{{kStandardOutput, "y"}}));
}

// The write whose byte fills the buffer answers the screen's refusal, in
// one large write and one character a call alike; the bytes before it were
// taken.
TEST(ConsoleOutput, AWriteThatFillsTheBufferOnAFailingScreenReportsTheFailure) {
  struct Case {
    const char* name;
    std::size_t piece;
  };
  const Case kCases[] = {{"one large write", kConsoleBufferSize}, {"one character a call", 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingFiles inner;
    inner.failCode = 5;
    HeldConsoleFiles held(inner);
    std::vector<uint16_t> codes;
    for (std::size_t written = 0; written < kConsoleBufferSize; written += c.piece) {
      codes.push_back(WriteText(held, kStandardOutput, std::string(c.piece, 'z')).code);
    }
    EXPECT_EQ(codes.back(), 5);
    codes.pop_back();
    EXPECT_EQ(codes, std::vector<uint16_t>(codes.size(), 0));
  }
}

// On a terminal that speaks UTF-8 the bytes 128-255 go out as the UTF-8 of
// their CP437 characters; everything below 128, the sequences and the
// control bytes among it, goes out as it is.
TEST(ConsoleOutput, Cp437ShownInUtf8OnlyWhenAsked) {
  struct Case {
    const char* name;
    bool utf8;
    std::string written;
    std::string shown;
  };
  const Case kCases[] = {
      {"the messages' square", true, "\xfe BUMMER!", "\u25a0 BUMMER!"},
      {"box drawing", true, "\xc9\xcd\xbb\xb3\xc8\xbc", "\u2554\u2550\u2557\u2502\u255a\u255d"},
      {"shades and blocks", true, "\xb0\xb1\xb2\xdb", "\u2591\u2592\u2593\u2588"},
      {"letters and signs", true, "\x82\x9c\xe1\xff", "\u00e9\u00a3\u00df\u00a0"},
      {"sequences and control bytes", true, "\x1b[0m\x1b[2J\x1b[H\r\n\a\x7f",
       "\x1b[0m\x1b[2J\x1b[H\r\n\a\x7f"},
      {"off: bytes as they are", false, "\xfe\xc9\x82", "\xfe\xc9\x82"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingFiles inner;
    HeldConsoleFiles held(inner);
    held.ShowCp437AsUtf8(c.utf8);
    for (char ch : c.written) WriteText(held, kStandardOutput, std::string(1, ch));
    held.Flush();
    using W = RecordingFiles::Written;
    EXPECT_EQ(inner.writes, (std::vector<W>{{kStandardOutput, c.shown}}));
  }
}

// A full buffer of characters that take three bytes each still goes out in
// one write, whole.
TEST(ConsoleOutput, AFullBufferInUtf8GoesOutInOneWrite) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  held.ShowCp437AsUtf8(true);
  WriteText(held, kStandardOutput, std::string(kConsoleBufferSize, '\xdb'));
  ASSERT_EQ(inner.writes.size(), 1u);
  std::string expected;
  for (std::size_t i = 0; i < kConsoleBufferSize; ++i) expected += "\u2588";
  EXPECT_EQ(inner.writes[0].bytes, expected);
}

// A local screen's stand-in for the give-up: whether a caller is live, and
// whether the screen takes output when asked (each ask is counted).
struct GiveUpScript {
  static inline bool live = true;
  static inline bool writable = true;
  static inline int asked = 0;
  static bool CallerIsLive() { return live; }
  static bool WaitWritable(int timeoutMs) {
    EXPECT_EQ(timeoutMs, kConsoleGiveUpMs);
    ++asked;
    return writable;
  }
  static ConsoleGiveUp Rule(bool isLive, bool isWritable) {
    live = isLive;
    writable = isWritable;
    asked = 0;
    return {CallerIsLive, WaitWritable};
  }
};

// While a caller is live, a screen that takes no output in time is given up
// for the rest of the run, and what it would have got is dropped without a
// failure; without a live caller (a local call, a `none` line) the screen
// is never asked and never given up.
TEST(ConsoleOutput, AStuckScreenIsGivenUpOnlyWhileACallerIsLive) {
  struct Case {
    const char* name;
    bool live;
    bool writable;
    bool givenUp;
    int asked;
  };
  const Case kCases[] = {
      {"live caller, screen takes output", true, true, false, 1},
      {"live caller, stuck screen", true, false, true, 1},
      {"no live caller, stuck screen", false, false, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingFiles inner;
    HeldConsoleFiles held(inner);
    held.GiveUpWhen(GiveUpScript::Rule(c.live, c.writable));
    WriteText(held, kStandardOutput, "first");
    held.Flush();
    EXPECT_EQ(held.GivenUp(), c.givenUp);
    EXPECT_EQ(GiveUpScript::asked, c.asked);
    GiveUpScript::writable = true;
    EXPECT_EQ(WriteText(held, kStandardOutput, "second").code, 0);
    held.Flush();
    using W = RecordingFiles::Written;
    if (c.givenUp) {
      EXPECT_EQ(inner.writes, std::vector<W>{}) << "dropped from then on";
      EXPECT_EQ(GiveUpScript::asked, 1) << "never asked again";
    } else {
      EXPECT_EQ(inner.writes,
                (std::vector<W>{{kStandardOutput, "first"}, {kStandardOutput, "second"}}));
    }
    EXPECT_FALSE(held.Failed());
  }
}

// Where the screen may be given up, a flush goes out in chunks a pipe takes
// without blocking, each waited for; a full buffer shown in UTF-8 (three
// bytes a character) is three of them.
TEST(ConsoleOutput, AScreenThatMayBeGivenUpIsWrittenInChunks) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  held.ShowCp437AsUtf8(true);
  held.GiveUpWhen(GiveUpScript::Rule(true, true));
  WriteText(held, kStandardOutput, std::string(kConsoleBufferSize, '\xdb'));
  ASSERT_EQ(inner.writes.size(), 3u);
  EXPECT_EQ(GiveUpScript::asked, 3);
  std::string out;
  for (const auto& w : inner.writes) {
    EXPECT_LE(w.bytes.size(), kConsoleChunkSize);
    out += w.bytes;
  }
  EXPECT_EQ(out.size(), kConsoleBufferSize * 3);
}

// A failed write of held bytes marks the screen failed for good, which
// keeps the caller's held bytes from going out (fossil_line.h).
TEST(ConsoleOutput, AFailedFlushMarksTheScreenFailed) {
  RecordingFiles inner;
  HeldConsoleFiles held(inner);
  WriteText(held, kStandardOutput, "ok");
  held.Flush();
  EXPECT_FALSE(held.Failed());
  WriteText(held, kStandardOutput, "lost");
  inner.failCode = 5;
  held.Flush();
  inner.failCode = 0;
  EXPECT_TRUE(held.Failed());
  WriteText(held, kStandardOutput, "x");
  WriteText(held, kStandardOutput, "y");
  held.Flush();
  EXPECT_TRUE(held.Failed());
}

}  // namespace
}  // namespace platform
