// The architecture check against headers made from this program's own: the
// same header counts, one that differs in word size, byte order or machine
// does not, and neither does a file that is no ELF file or is missing.
#include "testing/program_architecture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testing/temp_dir.h"

namespace e2e {
namespace {

std::string OwnHeader() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::string bytes(64, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

TEST(ProgramArchitecture, ComparesWordSizeByteOrderAndMachine) {
  const std::string own = OwnHeader();
  auto changed = [&](std::size_t at) {
    std::string header = own;
    header[at] = static_cast<char>(header[at] ^ 0x03);
    return header;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool same;
  };
  const Case kCases[] = {
      {"this program's own header", own, true},
      {"another word size", changed(4), false},
      {"another byte order", changed(5), false},
      {"another machine", changed(18), false},
      {"another machine, high byte", changed(19), false},
      {"a script", "#!/bin/sh\necho this is no ELF file at all\n", false},
      {"a header cut short", own.substr(0, 19), false},
  };
  platform::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dir.Write("program", c.bytes);
    EXPECT_EQ(SameArchitectureAsThisProgram(dir.PathOf("program")), c.same);
  }
  EXPECT_FALSE(SameArchitectureAsThisProgram(dir.PathOf("missing")));
}

}  // namespace
}  // namespace e2e
