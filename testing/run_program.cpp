// RunProgram of run_program.h, over the one child launcher, and IsReport.
#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "platform/tools/child_process.h"
#include "testing/deadline.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The flags already set are read first and kept, since F_SETFL replaces the whole set.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

std::string ProgramPath(std::string_view name) {
  const char* bin = getenv("PELNIX_BIN");
  return std::string(bin != nullptr ? bin : "build/bin") + "/" + std::string(name);
}

// Tries the directories in PATH's order, so the first executable match wins. An unset PATH falls
// back to two usual directories.
std::string CommandPath(std::string_view name) {
  const char* path = getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    std::string_view dir = dirs.substr(0, dirs.find(':'));
    std::string candidate = std::string(dir) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    // Drops the directory and its colon: "/usr/bin:/bin" loses 9 characters and leaves "/bin". The
    // last entry has no colon, so the minimum keeps the cut within the view.
    dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
  }
  return "";
}

bool HaveCommand(std::string_view name) { return !CommandPath(name).empty(); }

RunResult RunProgram(const std::string& program, const RunOptions& options) {
  // A child that ends before taking all of its input must not end the test.
  signal(SIGPIPE, SIG_IGN);

  platform::ChildPlan plan;
  // With a prefix, its first word becomes the program started, and the program under test becomes
  // one of its arguments.
  std::vector<std::string> command = options.prefix;
  command.push_back(program);
  command.insert(command.end(), options.args.begin(), options.args.end());
  plan.program = command.front();
  plan.args.assign(command.begin() + 1, command.end());
  std::vector<std::string> drop = options.unsetEnv;
  // A name being set is also dropped from the inherited environment, so "TZ=UTC" drops "TZ" and no
  // old value stays beside the new one.
  for (const std::string& s : options.setEnv) drop.push_back(s.substr(0, s.find('=')));
  plan.environment = platform::InheritedEnvironment(drop, options.setEnv);
  plan.directory = options.workingDirectory;

  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  plan.descriptors = {{0, in[0]}, {1, out[1]}, {2, err[1]}};
  plan.descriptors.insert(plan.descriptors.end(), options.descriptors.begin(),
                          options.descriptors.end());
  pid_t pid = platform::StartChild(plan);
  if (pid < 0) throw std::runtime_error("fork failed");
  // The child's ends must be closed here: while this process held a write end, the reads below
  // would never see the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A blocking write of input larger than the pipe's free space could wait on a child that is
  // itself waiting for its output to be read.
  SetNonBlocking(in[1]);

  RunResult result;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  std::size_t written = 0;
  int inputEnd = in[1];
  if (options.input.empty() && !options.keepInputOpen) {
    close(inputEnd);
    inputEnd = -1;
  }
  bool signalled = false;
  platform::ChildEnd end;
  int outEnd = out[0], errEnd = err[0];
  // The streams are read to their ends first, so nothing said is lost.
  while (outEnd >= 0 || errEnd >= 0) {
    if (!signalled && options.signal != 0 && options.signalWhen && options.signalWhen()) {
      kill(pid, options.signal);
      signalled = true;
    }
    // After the kill the loop goes on, so output still in the pipes is collected.
    if (MsLeft(deadline) == 0 && !end.ended) {
      result.timedOut = true;
      end = platform::KillChild(pid);
    }
    pollfd fds[3] = {{outEnd, POLLIN, 0}, {errEnd, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (inputEnd >= 0 && written < options.input.size()) fds[2].fd = inputEnd;
    // The 10 ms limit lets the signal condition and the deadline be checked again while the child
    // is silent. Entries with descriptor -1 are ignored by poll.
    poll(fds, 3, 10);
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outEnd : errEnd;
      if (fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fd);
        fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      ssize_t n = write(inputEnd, options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Any other error, such as EPIPE from a child that closed its input, counts the rest as
      // written, so no more is tried.
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = options.input.size();
      if (written == options.input.size() && !options.keepInputOpen) {
        close(inputEnd);
        inputEnd = -1;
      }
    }
  }
  // A child can close both streams and still run, so its exit gets only what remains of the same
  // deadline.
  if (!end.ended) end = platform::WaitForChild(pid, MsLeft(deadline));
  if (!end.ended) {
    result.timedOut = true;
    end = platform::KillChild(pid);
  }
  if (inputEnd >= 0) close(inputEnd);
  result.exitCode = end.exitCode;
  result.termSignal = end.signal;
  return result;
}

bool IsReport(std::string_view output, std::string_view digits, std::string_view file) {
  std::string head = "Runtime error " + std::string(digits) + " at " + std::string(file) + ":";
  if (!output.starts_with(head) || !output.ends_with("\r\n")) return false;
  // The head ends in a colon, so it cannot overlap the CR LF and the length cannot go below zero.
  // For a file "a.pas", "a.pas:42" leaves "42", while nothing after the colon is refused below.
  std::string_view line = output.substr(head.size(), output.size() - head.size() - 2);
  return !line.empty() && line.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace e2e
