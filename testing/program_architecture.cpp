// SameArchitectureAsThisProgram of program_architecture.h: the ELF header's
// class (32 or 64 bits) and machine field of both files, compared.
#include "testing/program_architecture.h"

#include <array>
#include <fstream>

namespace e2e {
namespace {

// The first 20 bytes of an ELF header hold its magic, class, byte order and
// machine; empty when the file is shorter or no ELF file.
std::string ElfKind(const std::string& path) {
  std::array<char, 20> header{};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(header.data(), header.size())) return "";
  const std::string bytes(header.data(), header.size());
  if (bytes.compare(0, 4,
                    "\x7f"
                    "ELF") != 0)
    return "";
  // Class and byte order (4, 5), then the machine (18, 19).
  return bytes.substr(4, 2) + bytes.substr(18, 2);
}

}  // namespace

bool RunsUnderEmulation() { return !SameArchitectureAsThisProgram("/bin/sh"); }

bool SameArchitectureAsThisProgram(const std::string& path) {
  const std::string kind = ElfKind(path);
  return !kind.empty() && kind == ElfKind("/proc/self/exe");
}

}  // namespace e2e
