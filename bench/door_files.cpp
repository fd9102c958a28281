// The door's files and screen bytes of door_files.h.
#include "bench/door_files.h"

#include "testing/door_child.h"

namespace bench {
namespace {

// Column, row, length and colour (yellow) of the entry field.
constexpr char kControl[] = "1\r\n5\r\n255\r\n14\r\n";
constexpr char kFieldColour[] = "\x1B[1;33;40m";

}  // namespace

std::string GotoXY(int column, int row) {
  // ANSI puts the row first, so GotoXY(1, 5) yields ESC[5;1H.
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string ScreenArt(std::size_t size) {
  static const char* const kColours[] = {"\x1B[1;31m", "\x1B[0;32m", "\x1B[1;34m", "\x1B[0;36m"};
  static const char kBlocks[] = "\xDB\xB2\xB1\xB0 ";
  std::string art;
  for (int line = 0; art.size() < size; ++line) {
    art += kColours[line % 4];
    // Modulo 5 keeps the index off the literal's terminating NUL.
    for (int i = 0; i < 78; ++i) art += kBlocks[(i + line) % 5];
    art += "\r\n";
  }
  // Rows are 87 bytes, so the loop overshoots: for 2000 it builds 23 rows, 2001 bytes, and the cut
  // drops the final newline.
  art.resize(size);
  return art;
}

// Echoer compares this with the tail of the received bytes, so order and bytes must match exactly.
std::string FieldStart() { return GotoXY(kFieldColumn, kFieldRow) + kFieldColour; }

void WriteDoorFiles(const platform::TempDir& dir, const std::string& screen,
                    uint16_t connectSpeed) {
  e2e::WriteHostFiles(dir, connectSpeed);
  dir.Write("pelnix.ctl", kControl);
  dir.Write("pelnix.ans", screen);
  dir.Write("pelnix.dat", "");
}

std::string BackspaceEcho(int count) {
  const std::string at = GotoXY(kFieldColumn + count, kFieldRow);
  // The space blanks the character but advances the cursor, hence the second move.
  return at + " " + at;
}

}  // namespace bench
