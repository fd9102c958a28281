// A file opened to be read without the doors' lock, as the picker reads it
// (the call log beside the wall), closed with the object.
#pragma once

#include <string>

#include "moderate/moderate_failure.h"

namespace moderate {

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

}  // namespace moderate
