// End-to-end support: runs a built program (or any command) as a child with
// chosen arguments, environment changes, working directory, inherited
// descriptors and bytes on its standard input; captures its standard output,
// standard error and exit code, and kills it when it hangs; and the check of
// the run-time error report that a program's run can end with.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

struct RunOptions {
  std::vector<std::string> args;      // after the program's name
  std::vector<std::string> prefix;    // a command in front, e.g. {"faketime", "-f", "..."}
  std::vector<std::string> setEnv;    // NAME=VALUE, added or replacing
  std::vector<std::string> unsetEnv;  // NAMEs removed
  std::string workingDirectory;       // "" keeps the test's own
  std::string input;                  // standard input: these bytes, then its end
  bool keepInputOpen = false;         // or these bytes and no end until the child ends
  std::vector<std::pair<int, int>> descriptors;  // {child's number, the test's descriptor}
  int timeoutMs = 120000;                        // then the child and its group are killed
  // Polled while the child runs; once it answers true, `signal` is sent once.
  std::function<bool()> signalWhen;
  int signal = 0;
};

struct RunResult {
  std::string output;  // standard output
  std::string errors;  // standard error
  int exitCode = -1;   // -1 when a signal ended it
  int termSignal = 0;  // the signal that ended it, 0 when it exited
  bool timedOut = false;
};

// $PELNIX_BIN/name: where the build puts the programs.
std::string ProgramPath(std::string_view name);
// The path of the command of that name on PATH, or "" when none is found.
std::string CommandPath(std::string_view name);
// Whether a command of that name is found on PATH.
bool HaveCommand(std::string_view name);

// Runs the program (a path, or a name looked up on PATH) to its end.
RunResult RunProgram(const std::string& program, const RunOptions& options = {});

// Whether the output is the run-time error report alone: "Runtime error NNN
// at FILE:LINE" and CR LF, with NNN the digits given.
bool IsReport(std::string_view output, std::string_view digits, std::string_view file);

}  // namespace e2e
