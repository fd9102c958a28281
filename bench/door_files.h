// The files a benchmarked door starts with and the bytes it shows: the host
// files of a call, the control file of a 255-character entry field at
// column 1, row 5, a screen file of coloured block art, and the sequences
// the door sends before it waits for the first key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/temp_dir.h"

namespace bench {

inline constexpr int kFieldColumn = 1;
inline constexpr int kFieldRow = 5;
inline constexpr int kFieldLength = 255;

// The cursor sequence of the door's ANSI builder.
std::string GotoXY(int column, int row);

// Screen art of the given size: coloured rows of block characters, with no
// 0x1A (so all of it is shown) and no 0xFF (so a telnet line sends it as
// it is).
std::string ScreenArt(std::size_t size);

// The last bytes the door sends before it waits for the first key: the
// cursor at the field and the field's colour.
std::string FieldStart();

// The host files of a call at connectSpeed bps (0: a local call), the
// control file, the screen file and an empty entries file.
void WriteDoorFiles(const platform::TempDir& dir, const std::string& screen, uint16_t connectSpeed);

// The door's answer to a backspace that removes the character at the
// field's position `count` (0 is the first).
std::string BackspaceEcho(int count);

}  // namespace bench
