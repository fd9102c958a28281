// RunProgram of run_program.h, over fork and exec, and IsReport.
#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "testing/exec_texts.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> ChildEnvironment(const RunOptions& options) {
  auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view name = nameOf(*e);
    bool dropped = false;
    for (const std::string& u : options.unsetEnv) dropped = dropped || name == u;
    for (const std::string& s : options.setEnv) dropped = dropped || name == nameOf(s);
    if (!dropped) env.emplace_back(*e);
  }
  for (const std::string& s : options.setEnv) env.push_back(s);
  return env;
}

// In the child, after fork: only async-signal-safe calls up to exec.
[[noreturn]] void StartChild(const RunOptions& options, int in, int out, int err, char** argv,
                             char** envp) {
  setpgid(0, 0);
  // First lift every descriptor to be passed above the low numbers, so that
  // placing one cannot overwrite another still to be placed.
  int lifted[64];
  std::size_t count = std::min<std::size_t>(options.descriptors.size(), 64);
  int streams[3] = {fcntl(in, F_DUPFD, 200), fcntl(out, F_DUPFD, 200), fcntl(err, F_DUPFD, 200)};
  for (std::size_t i = 0; i < count; ++i) {
    lifted[i] = fcntl(options.descriptors[i].second, F_DUPFD, 200);
  }
  for (int fd = 0; fd < 3; ++fd) dup2(streams[fd], fd);
  for (std::size_t i = 0; i < count; ++i) dup2(lifted[i], options.descriptors[i].first);
  for (int fd = 3; fd < 1024; ++fd) {
    bool keep = false;
    for (std::size_t i = 0; i < count; ++i) keep = keep || options.descriptors[i].first == fd;
    if (!keep) close(fd);
  }
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
  execvpe(argv[0], argv, envp);
  _exit(127);
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

std::string ProgramPath(std::string_view name) {
  const char* bin = getenv("PELNIX_BIN");
  return std::string(bin != nullptr ? bin : "build/bin") + "/" + std::string(name);
}

bool HaveCommand(std::string_view name) {
  const char* path = getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    std::string_view dir = dirs.substr(0, dirs.find(':'));
    std::string candidate = std::string(dir) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return true;
    dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
  }
  return false;
}

RunResult RunProgram(const std::string& program, const RunOptions& options) {
  // A child that ends before taking all of its input must not end the test.
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args = options.prefix;
  args.push_back(program);
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> argv = ExecTexts(args);
  std::vector<char*> envp = ExecTexts(env);

  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) StartChild(options, in[0], out[1], err[1], argv.data(), envp.data());
  close(in[0]);
  close(out[1]);
  close(err[1]);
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
  int status = 0;
  bool ended = false;
  int outEnd = out[0], errEnd = err[0];
  while (!ended) {
    if (!signalled && options.signal != 0 && options.signalWhen && options.signalWhen()) {
      kill(pid, options.signal);
      signalled = true;
    }
    if (Clock::now() >= deadline && !result.timedOut) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
    }
    pollfd fds[3] = {{outEnd, POLLIN, 0}, {errEnd, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (inputEnd >= 0 && written < options.input.size()) fds[2].fd = inputEnd;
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
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = options.input.size();
      if (written == options.input.size() && !options.keepInputOpen) {
        close(inputEnd);
        inputEnd = -1;
      }
    }
    // The streams are read to their ends first, so nothing said is lost.
    if (outEnd < 0 && errEnd < 0) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (inputEnd >= 0) close(inputEnd);
  if (outEnd >= 0) close(outEnd);
  if (errEnd >= 0) close(errEnd);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  return result;
}

bool IsReport(std::string_view output, std::string_view digits, std::string_view file) {
  std::string head = "Runtime error " + std::string(digits) + " at " + std::string(file) + ":";
  if (!output.starts_with(head) || !output.ends_with("\r\n")) return false;
  std::string_view line = output.substr(head.size(), output.size() - head.size() - 2);
  return !line.empty() && line.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace e2e
