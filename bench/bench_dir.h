// A scratch directory for one benchmark: the board's host files for a
// remote call and whatever door or picker files the benchmark writes. It
// is removed when the benchmark is done with it.
#pragma once

#include <string>
#include <string_view>

namespace bench {

class BenchDir {
 public:
  BenchDir();
  ~BenchDir();
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;

  // The directory with its closing separator, as the programs take it.
  std::string Prefix() const { return path_ + "/"; }
  std::string PathOf(std::string_view name) const { return Prefix() + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

// Stops the benchmark with a message on standard error.
[[noreturn]] void Fail(const std::string& what);

}  // namespace bench
