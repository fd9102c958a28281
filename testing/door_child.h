// The built door started as a board starts it, for the end-to-end tests and
// the benchmarks alike: the board's host files for a call, and the door as a
// child with the caller on a socketpair (descriptor 3 in the door, port 2)
// and the local console on a pseudo-terminal that is its standard input,
// standard output and controlling terminal. Also the reads that drain either
// side without waiting, and the deadlines of testing/deadline.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codec/host_records.h"
#include "testing/deadline.h"
#include "testing/temp_dir.h"

namespace e2e {

using platform::kConfigRecordSize;
using platform::kExitInfoRecordSize;

// CONFIG.RA and EXITINFO.BBS whose first word is the connect speed (0 for a
// local call), in the directory.
void WriteHostFiles(const platform::TempDir& dir, uint16_t connectSpeed);

// A started door. The descriptors are the test's ends, all close-on-exec,
// all non-blocking but the slave side, which the test may close or keep.
struct DoorChild {
  pid_t pid = -1;
  int caller = -1;         // the caller's end of the socketpair
  int consoleMaster = -1;  // the local screen and keyboard
  int consoleSlave = -1;   // the door's terminal
  int board = -1;          // the door's end of the socketpair, when kept: the board's hold on it
};

// The environment a door started in the directory gets: this process's,
// with RA naming the directory and the caller as FOSSIL_COM2=fd:3 unless
// the NAME=VALUE settings in env give them other values; each name has one
// value. The test's locale (LANG, LC_*) and PELNIX_LOCAL_CHARSET are not
// passed on, so the local screen shows the bytes as they are unless a test
// asks for a locale.
std::vector<std::string> DoorEnvironment(const platform::TempDir& dir,
                                         const std::vector<std::string>& env);

// Starts the program with the arguments, working in the directory, in the
// DoorEnvironment of env. The console is a
// raw terminal, or with rawConsole false one in the usual line mode (echo,
// line input, signals, output processing) as a sysop's shell leaves it.
// With keepBoardsEnd the test keeps the door's end of the socketpair open,
// as a board keeps its caller's socket, and can read what the door left on
// it. Throws when the door cannot be started.
DoorChild StartDoor(const std::string& program, const std::vector<std::string>& args,
                    const platform::TempDir& dir, const std::vector<std::string>& env,
                    bool rawConsole, bool keepBoardsEnd = false);

// Appends what the descriptor holds now, or drops it when into is null;
// false once its other side closed.
bool ReadAvailable(int fd, std::string* into);

}  // namespace e2e
