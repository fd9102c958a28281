// Text files as both programs use them: lines end at CR or CR LF, a 0x1A byte
// ends the file (in the programs' settings files a lone LF also ends a line), writes are collected
// in a 128-byte buffer, and every failure is left in PendingIoError for the next CheckIo instead of
// being reported. An empty name is the standard input for reading and the standard output for
// writing. Disk files are read in large pieces, the standard input and
// devices in pieces of 128 bytes, so that a second reading of the standard
// input goes on close to where the first one stopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/io_error.h"
#include "common/short_text.h"
#include "platform/codec/dos_name.h"
#include "platform/seam/platform.h"

enum class FileMode : uint8_t { kClosed, kReading, kWriting };

struct TextFile {
  static constexpr std::size_t kWriteBufferSize = 128;
  static constexpr std::size_t kDeviceReadSize = 128;
  static constexpr std::size_t kReadBufferSize = 65536;
  static constexpr uint8_t kEndMarker = 0x1A;  // ends the file's text

  platform::DosName name;
  FileMode mode = FileMode::kClosed;
  int handle = -1;
  bool isDevice = false;          // decided when opened
  bool isStandardStream = false;  // never closed by CloseTextFile
  bool writeThrough = false;      // output handed over at the end of every write
  bool lfEndsLine = false;        // a settings file: a lone LF ends a line too
  bool replacing = false;         // written as a new file that the close puts in place
  std::size_t pieceSize = 0;      // bytes asked for per read
  uint8_t buffer[kReadBufferSize] = {};
  std::size_t fill = 0;       // bytes in the buffer
  std::size_t position = 0;   // next byte to read from the buffer
  uint64_t bufferOffset = 0;  // bytes read before the buffer's first, since the open or seek
  std::size_t marker = 0;     // the first 0x1A in the buffer at or after the position, or fill
  bool markerKnown = false;   // marker was searched for in this piece
  bool endOfData = false;     // the operating system has no more bytes
};

// Names a closed TextFile: a NUL ends the name and 79 characters count.
void NameTextFile(TextFile& file, const ShortText& name);
// Names a program's settings file (the door's pelnix.ctl, the picker's
// pelnix.set) as NameTextFile does; its lines also end at a lone LF, as
// Linux editors write them, and LF CR is two line ends.
void NameSettingsFile(TextFile& file, const ShortText& name);
void OpenForReading(TextFile& file);
// Creates the file, or empties an existing one.
void OpenForWriting(TextFile& file);
// Opens the file for writing its whole text anew: the text goes into a new
// file that CloseTextFile puts in the file's place, so a reader sees the old
// text or the new one, never a part, and a run that stops before the close
// leaves the old text whole. Refused as OpenForWriting would refuse, with
// the same code; where the platform cannot replace the file (a device, the
// standard output) it is emptied and written in place as OpenForWriting does.
void OpenForReplacing(TextFile& file);
// Writes out what is held, then closes; also while a failure is pending. A
// file opened for replacing takes the old one's place only when no failure
// is pending; otherwise its new text is dropped and the old file stays.
void CloseTextFile(TextFile& file);

// The next line without its CR or CR LF, cut to 255 characters.
ShortText ReadLine(TextFile& file);
// Drops up to `count` lines as a loop of AtEndOfFile and ReadLine would,
// failures included, stopping where AtEndOfFile turns true; gives how many.
uint32_t SkipLines(TextFile& file, uint32_t count);
// The same, but it also stops at the first line that starts at or after
// byte `offset` of the file (as TextPosition counts).
uint32_t SkipLinesBefore(TextFile& file, uint64_t offset, uint32_t count);
// Where the next byte to read lies: the bytes taken since the file was
// opened or sought, which for a disk file is the byte's offset in it.
uint64_t TextPosition(const TextFile& file);
// Moves a disk file open for reading to byte `offset`, as if it had been
// read up to there (an offset TextPosition gave, where a line starts).
void SeekText(TextFile& file, uint64_t offset);
// The next byte whatever it is; 0x1A at the end.
uint8_t ReadChar(TextFile& file);
// True at the end of the file or before a 0x1A byte.
bool AtEndOfFile(TextFile& file);
// The bytes ahead, as a loop of AtEndOfFile and ReadChar takes them, up to
// the next 0x1A or the end of what one read brought in, at most `most` of
// them: `run` points at them in the file's buffer, valid until the next
// call on the file. 0 where AtEndOfFile is true, also when a read failed
// (its code is then pending).
std::size_t ReadRun(TextFile& file, const uint8_t*& run, std::size_t most);

void WriteText(TextFile& file, const ShortText& text);
void WriteLineEnd(TextFile& file);
// The bytes as they are.
void WriteBytes(TextFile& file, const uint8_t* bytes, std::size_t count);
// One byte, as WriteText of a one-character text writes it.
inline void WriteChar(TextFile& file, uint8_t c) { WriteBytes(file, &c, 1); }

// The console: open for writing for the whole run, written out at the end of
// every write. The door's is standard output, the picker's standard error.
extern TextFile ConsoleFile;
inline TextFile& Console() { return ConsoleFile; }
void OpenConsole(int handle);
