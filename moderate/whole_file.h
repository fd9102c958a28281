// Reading a whole file through the platform's files, a file opened to be
// read without the doors' lock, as the picker reads, and what the DOS codes
// mean, for the moderating tool's messages.
#pragma once

#include <cstdint>
#include <string>

#include "moderate/moderate_failure.h"
#include "platform/seam/platform.h"

namespace moderate {

// Reads the open file from where it stands to its end; 0 or the DOS code.
uint16_t ReadToEnd(platform::Files& files, platform::FileHandle h, std::string& bytes);

// A descriptor that reads a file, closed with the object.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // kNotFound for a file that does not exist, else kFileFailure; the
  // message starts with the path.
  Failure Open(const std::string& path);

  int fd = -1;
};

// A DOS code in words: "access denied", "the disk is full", "error 36".
std::string CodeMeaning(uint16_t code);

}  // namespace moderate
