// The newest lines of a text file on a disk, found from its end backwards
// so that the work and the memory stay the same whatever the file's size:
// the start of each of them, for ReadLine to read from. Lines are those
// ReadLine reads: a CR ends a line and an LF right behind it belongs to
// that line end, a lone LF is part of the line, and a 0x1A ends the text.
// A 0x1A met on the way back ends the text there, and the lines behind it
// are none; the bytes above the newest lines wanted are not read, so a
// 0x1A up there is not seen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/text_file.h"

// The starts of up to `most` newest lines of the disk file open for reading,
// newest first, into `starts`; gives how many. A failed read is left
// pending and gives 0. The file's reading position is left to the caller,
// who moves it with SeekText.
std::size_t FindNewestLines(TextFile& file, uint64_t* starts, std::size_t most);
