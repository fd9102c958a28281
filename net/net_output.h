// What a run of the net program says and how it ends: lines for standard
// output (what was done) and for standard error (what went wrong or was
// left), and the exit code. main.cpp writes them; tests read them.
#pragma once

#include <string>
#include <vector>

enum class NetExit : int {
  kDone = 0,
  kBadCommandLine = 1,
  kBadConfig = 2,    // net check found faults; export and import do nothing
  kFileFailure = 3,  // the wall, the state, a spool directory could not be read or written
  kBadPackets = 4,   // import: a packet was moved aside (the others were imported)
};

struct NetOutput {
  std::vector<std::string> out;
  std::vector<std::string> err;
};
