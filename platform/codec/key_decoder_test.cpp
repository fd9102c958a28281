// Tests of the terminal key decoder: the sequence table, the lone-Escape
// time-out, sequences cut short or unknown, and streams of random keys.
#include "platform/codec/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace platform {
namespace {

using namespace std::string_literals;

// Every key the decoder has ready, in order.
std::string Drain(KeyDecoder& d) {
  // TakeKey counts down without looking, so HasKey has to be asked before each take.
  std::string keys;
  while (d.HasKey()) keys += static_cast<char>(d.TakeKey());
  return keys;
}

// Feeds all bytes at one moment, as one read from the terminal, then ends
// the input so that a pending fragment is ended too.
std::string Decode(std::string_view bytes) {
  KeyDecoder d;
  std::string keys;
  for (char c : bytes) {
    // Every byte carries the same time, so the deadline of 1050 is never reached; a sequence ends
    // here by its bytes or by Finish.
    d.Feed(static_cast<uint8_t>(c), 1000);
    // Emptying the queue after each byte keeps the whole room of 64 free for the next Feed, which
    // needs 4, so long inputs lose no keys.
    keys += Drain(d);
  }
  d.Finish();
  return keys + Drain(d);
}

// The s suffix keeps the NUL as a character; a plain "\0" literal would turn into an empty string
// and the pair would lose its first half. Up is 0, then 72.
std::string Extended(uint8_t scan) { return "\0"s + static_cast<char>(scan); }

TEST(KeyDecoder, TranslatesTheTerminalsKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  };
  // F10 shows the numbering: 21 lies in the run from 17, so its scan code is 64 + (21 - 17) = 68.
  // "ESC [ 2 A" gives nothing because a letter key takes no number but 1, and "ESC [ 1 ; 5 R"
  // passes that test yet is refused as R names a key after "ESC O" alone. Where a digit follows
  // ESC the literal is split, since a hex escape would swallow the digit.
  const Case kCases[] = {
      {"plain text", "abc 1\r", "abc 1\r"},
      {"control bytes pass", "\x03\x08\x7f\t", "\x03\x08\x7f\t"},
      {"high bytes pass", "\xe9\xff", "\xe9\xff"},
      {"up", "\x1b[A", Extended(72)},
      {"down", "\x1b[B", Extended(80)},
      {"right", "\x1b[C", Extended(77)},
      {"left", "\x1b[D", Extended(75)},
      {"up, application mode", "\x1bOA", Extended(72)},
      {"down, application mode", "\x1bOB", Extended(80)},
      {"right, application mode", "\x1bOC", Extended(77)},
      {"left, application mode", "\x1bOD", Extended(75)},
      {"home", "\x1b[H", Extended(71)},
      {"home, application mode", "\x1bOH", Extended(71)},
      {"home, vt", "\x1b[1~", Extended(71)},
      {"home, rxvt", "\x1b[7~", Extended(71)},
      {"end", "\x1b[F", Extended(79)},
      {"end, application mode", "\x1bOF", Extended(79)},
      {"end, vt", "\x1b[4~", Extended(79)},
      {"end, rxvt", "\x1b[8~", Extended(79)},
      {"insert", "\x1b[2~", Extended(82)},
      {"delete", "\x1b[3~", Extended(83)},
      {"page up", "\x1b[5~", Extended(73)},
      {"page down", "\x1b[6~", Extended(81)},
      {"F1", "\x1bOP", Extended(59)},
      {"F2", "\x1bOQ", Extended(60)},
      {"F3", "\x1bOR", Extended(61)},
      {"F4", "\x1bOS", Extended(62)},
      {"F1, vt", "\x1b[11~", Extended(59)},
      {"F4, vt", "\x1b[14~", Extended(62)},
      {"F5", "\x1b[15~", Extended(63)},
      {"F6", "\x1b[17~", Extended(64)},
      {"F7", "\x1b[18~", Extended(65)},
      {"F8", "\x1b[19~", Extended(66)},
      {"F9", "\x1b[20~", Extended(67)},
      {"F10", "\x1b[21~", Extended(68)},
      {"F11", "\x1b[23~", Extended(133)},
      {"F12", "\x1b[24~", Extended(134)},
      {"F1, linux console", "\x1b[[A", Extended(59)},
      {"F5, linux console", "\x1b[[E", Extended(63)},
      {"shift-tab", "\x1b[Z", Extended(15)},
      {"ctrl-up is up", "\x1b[1;5A", Extended(72)},
      {"shift-delete is delete", "\x1b[3;2~", Extended(83)},
      {"shift-F1 is F1", "\x1b[1;2P", Extended(59)},
      {"ctrl-F5 is F5", "\x1b[15;5~", Extended(63)},
      {"shift-F1, old xterm", "\x1bO2P", Extended(59)},
      {"ctrl-up, rxvt", "\x1bOa", Extended(72)},
      {"shift-left, rxvt", "\x1b[d", Extended(75)},
      {"shift-insert, rxvt", "\x1b[2$", Extended(82)},
      {"ctrl-delete, rxvt", "\x1b[3^", Extended(83)},
      {"ctrl-@ is the pair 0, 3", "\0"s, Extended(3)},
      {"keys in a row", "a\x1b[Ab\x1bOPc", "a"s + Extended(72) + "b" + Extended(59) + "c"},
      {"lone escape", "\x1b", "\x1b"},
      {"two escapes", "\x1b\x1b", "\x1b\x1b"},
      {"escape then a letter is Alt with it", "\x1bx", Extended(45)},
      {"Alt-T, then a letter", "\x1btx", Extended(20) + "x"},
      {"escape then a digit", "\x1b"s + "5", "\x1b"s + "5"},
      {"escape then enter", "\x1b\r", "\x1b\r"},
      {"escape then a high byte", "\x1b\xe9", "\x1b\xe9"},
      {"escape then NUL", "\x1b\0"s, "\x1b"s + Extended(3)},
      {"escape and bracket, nothing more", "\x1b[", "\x1b["},
      {"escape and O, nothing more, is Alt-O", "\x1bO", Extended(24)},
      {"escape and O, cut by enter", "\x1bO\r", Extended(24) + "\r"},
      {"escape and bracket, cut by enter", "\x1b[\r", "\x1b[\r"},
      {"fragment cut by enter is dropped", "\x1b[1;5\r", "\r"},
      {"fragment cut by a new sequence", "\x1b[1\x1b[A", Extended(72)},
      {"fragment at the end is dropped", "\x1b[1;5", ""},
      {"unknown number", "\x1b[99~x", "x"},
      {"no number", "\x1b[~", ""},
      {"keypad 5", "\x1b[E", ""},
      {"counted cursor move", "\x1b[2A", ""},
      {"three parameters", "\x1b[1;2;3A", ""},
      {"cursor position report", "\x1b[24;80R", ""},
      {"row 1 position report", "\x1b[1;5R", ""},
      {"device attributes answer", "\x1b[?1;2c", ""},
      {"intermediate byte", "\x1b[1 q", ""},
      {"bracketed paste", "\x1b[200~hi\x1b[201~", "hi"},
      {"overlong parameters", "\x1b[" + std::string(40, '1') + "Ax", "x"},
      {"overlong number", "\x1b[1000~x", "x"},
      {"unknown linux console key", "\x1b[[Zx", "x"},
      {"unknown application key", "\x1bOxy", "y"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
}

// Alt with a letter arrives from a terminal as ESC and the letter, of either
// case; it leaves as the PC's extended pair with the letter key's scan code.
TEST(KeyDecoder, AltWithEveryLetterIsItsScanCode) {
  struct Row {
    const char* letters;
    uint8_t firstScan;
  };
  // The rows are spelled out again here, in lower case, so the decoder's own table is checked
  // against a second one. T is at index 4 of the first row: 16 + 4 = 20.
  const Row kRows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  int letters = 0;
  for (const Row& row : kRows) {
    for (std::size_t i = 0; row.letters[i] != '\0'; ++i) {
      const char lower = row.letters[i];
      const char upper = static_cast<char>(lower - 'a' + 'A');
      const std::string scan = Extended(static_cast<uint8_t>(row.firstScan + i));
      SCOPED_TRACE(std::string(1, upper));
      EXPECT_EQ(Decode("\x1b"s + lower), scan);
      // ESC "O" begins a sequence: Alt-Shift-O is known once nothing
      // continues it, here at the end of the input.
      EXPECT_EQ(Decode("\x1b"s + upper), scan);
      ++letters;
    }
  }
  // 10 + 9 + 7 letters; a letter left out of the rows above would otherwise go unnoticed.
  EXPECT_EQ(letters, 26);
}

TEST(KeyDecoder, LoneEscapeWaitsForItsTimeOut) {
  KeyDecoder d;
  d.Feed(27, 1000);
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.DeadlineMs(), 1000 + kLoneEscapeMs);
  // The deadline itself counts as passed: at 1049 the ESC still waits, at 1050 it becomes the key
  // 27.
  d.Expire(1000 + kLoneEscapeMs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Expire(1000 + kLoneEscapeMs);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(Drain(d), "\x1b");
}

TEST(KeyDecoder, TimeOutCountsFromTheLastByte) {
  KeyDecoder d;
  d.Feed(27, 0);
  // Each byte that leaves a sequence pending moves the deadline: ESC at 0 sets 50, the bracket at
  // 40 sets 90. The Expire at 80 therefore finds time left, and the A still completes the cursor
  // key.
  d.Feed('[', 40);
  d.Expire(80);
  EXPECT_FALSE(d.HasKey());
  d.Feed('A', 80);
  EXPECT_EQ(Drain(d), Extended(72));
}

TEST(KeyDecoder, LateByteAfterEscapeIsAKeyOfItsOwn) {
  KeyDecoder d;
  d.Feed(27, 0);
  // Feed expires before it looks at the byte, so at 50 the ESC has already gone out as 27 and the
  // bracket arrives in the ground state. The result is three separate keys, not Up.
  d.Feed('[', kLoneEscapeMs);
  d.Feed('A', kLoneEscapeMs);
  EXPECT_EQ(Drain(d), "\x1b[A");
}

// Any stream of known keys, read in one go, comes back key for key.
TEST(KeyDecoder, RandomStreamsOfKnownKeys) {
  struct Key {
    std::string bytes;
    std::string keys;
  };
  // Each entry is complete in itself, so whatever follows cannot change its keys. A lone ESC or a
  // fragment has no place here, because its meaning hangs on the next byte.
  const Key kKeys[] = {
      {"\x1b[A", Extended(72)},  {"\x1bOB", Extended(80)},    {"\x1b[1;5C", Extended(77)},
      {"\x1b[3~", Extended(83)}, {"\x1b[24~", Extended(134)}, {"\x1b[[B", Extended(60)},
      {"\x1bOS", Extended(62)},  {"\x1b[5;3~", Extended(73)}, {"\x1b[99~", ""},
      {"\x1b[?62c", ""},         {"\0"s, Extended(3)},
  };
  // The fixed seed gives the same streams on every run, so a failing round can be repeated.
  std::mt19937 random(4);
  for (int round = 0; round < 200; ++round) {
    std::string bytes, expected;
    for (int i = 0; i < 30; ++i) {
      if (random() % 2 == 0) {
        const Key& k = kKeys[random() % std::size(kKeys)];
        bytes += k.bytes;
        expected += k.keys;
      } else {
        // The range is 0x20 to 0x7E, printable characters that stand for themselves in the ground
        // state; ESC and NUL stay outside it.
        char c = static_cast<char>(0x20 + random() % 0x5F);
        bytes += c;
        expected += c;
      }
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    ASSERT_EQ(Decode(bytes), expected);
  }
}

// Whatever arrives, a 0 never leaves without its scan code, so the kit
// never takes the next key for one, and nothing stays pending at the end.
TEST(KeyDecoder, ArbitraryBytesKeepPairsWhole) {
  std::mt19937 random(7);
  // The length is given because the NUL inside the literal would otherwise end the view after 11
  // characters, losing the NUL, CR, 0x7F, 0xE9 and z.
  const std::string_view kAlphabet("\x1b[O;0123~AP\x00\r\x7f\xe9z", 16);
  for (int round = 0; round < 500; ++round) {
    KeyDecoder d;
    std::string keys;
    uint64_t now = 0;
    for (int i = 0; i < 40; ++i) {
      // About one step in three jumps by the full time-out, which ends whatever is pending before
      // the new byte is taken; the other bytes arrive at the same moment as the one before.
      now += random() % 3 == 0 ? kLoneEscapeMs : 0;
      d.Feed(static_cast<uint8_t>(kAlphabet[random() % kAlphabet.size()]), now);
      keys += Drain(d);
    }
    d.Finish();
    keys += Drain(d);
    // Finish returns the decoder to the ground state from every other state, whether the fragment
    // gave keys or was dropped.
    EXPECT_FALSE(d.Pending());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != 0) continue;
      // The 0 must have a partner before the next line reads it; the ASSERT leaves the test
      // instead of reading past the last key.
      ASSERT_LT(i + 1, keys.size());
      // A plain char may be signed, and F11's 133 would then compare as a negative number.
      uint8_t scan = static_cast<uint8_t>(keys[i + 1]);
      // Ctrl-@, Shift-Tab, the letters' rows (Alt), the function and the
      // editing keys.
      bool known = scan == 3 || scan == 15 || (scan >= 16 && scan <= 25) ||
                   (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50) ||
                   (scan >= 59 && scan <= 68) ||
                   (scan >= 71 && scan <= 83 && scan != 74 && scan != 76 && scan != 78) ||
                   scan == 133 || scan == 134;
      ASSERT_TRUE(known) << int(scan);
      // Steps over the scan code, so the walk goes on at the next key and not at the second half
      // of this pair.
      ++i;
    }
  }
}

}  // namespace
}  // namespace platform
