// A capture of standard error, for tests of what the code says there when
// something fails: everything written to descriptor 2 while it lives.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace platform {

// Everything written to descriptor 2 while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    file_ = std::tmpfile();
    fflush(stderr);
    saved_ = dup(2);
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() {
    Stop();
    std::fclose(file_);
  }
  // Stops capturing and gives what was written.
  std::string Stop() {
    if (saved_ >= 0) {
      fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
      std::string text;
      std::rewind(file_);
      for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
      text_ = text;
    }
    return text_;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
  std::string text_;
};

}  // namespace platform
