// The scratch directory of bench_dir.h. The host files are those of a call
// at 38400 bps: CONFIG.RA of 6331 bytes, EXITINFO.BBS of 2363 bytes whose
// first word is the connect speed.
#include "bench/bench_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace bench {
namespace {

constexpr std::size_t kConfigSize = 6331;
constexpr std::size_t kExitInfoSize = 2363;

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

BenchDir::BenchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelnix_bench.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = pattern;
  Write("CONFIG.RA", std::string(kConfigSize, '\0'));
  std::string exitInfo(kExitInfoSize, '\0');
  exitInfo[0] = '\x00';  // 38400 = 0x9600, little-endian
  exitInfo[1] = '\x96';
  Write("EXITINFO.BBS", exitInfo);
}

BenchDir::~BenchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void BenchDir::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + PathOf(name));
}

}  // namespace bench
