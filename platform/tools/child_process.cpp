// fork and exec of child_process.h, and the waits for a child. Everything
// the child needs is built before the fork; between fork and exec the child
// only makes async-signal-safe calls.
#include "platform/tools/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace platform {
namespace {

// The argument and environment vectors exec takes: pointers into texts
// that outlive the exec, ended by a null pointer.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Puts each descriptor in its place. Every one is first lifted above all
// the places, so that placing one never overwrites another still to be
// placed, and a descriptor already in its place loses its close-on-exec.
// Then every descriptor that is neither a standard stream nor placed goes.
bool PlaceDescriptors(const std::vector<std::pair<int, int>>& descriptors, int* lifted) {
  int top = 2;
  for (const auto& [to, from] : descriptors) top = std::max(top, to);
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    lifted[i] = fcntl(descriptors[i].second, F_DUPFD_CLOEXEC, top + 1);
    if (lifted[i] < 0) return false;
  }
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    if (dup2(lifted[i], descriptors[i].first) != descriptors[i].first) return false;
  }
  for (int fd = 3; fd <= top; ++fd) {
    bool placed = false;
    for (const auto& [to, from] : descriptors) placed = placed || to == fd;
    if (!placed) close(fd);
  }
  close_range(static_cast<unsigned>(top) + 1, ~0U, 0);
  return true;
}

[[noreturn]] void RunChild(const ChildPlan& plan, const char* path, char** argv, char** envp,
                           int* lifted) {
  // The starter's handlers (a trial host's write to its wake-up pipe) must
  // not run in the child.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (plan.controllingTerminal >= 0) {
    setsid();
  } else {
    setpgid(0, 0);
  }

  bool ok = PlaceDescriptors(plan.descriptors, lifted);
  if (ok && plan.controllingTerminal >= 0) ioctl(plan.controllingTerminal, TIOCSCTTY, 0);
  if (ok && (plan.directory.empty() || chdir(plan.directory.c_str()) == 0)) {
    execvpe(path, argv, envp);
  }
  [[maybe_unused]] ssize_t said = write(2, plan.failureText.data(), plan.failureText.size());
  _exit(127);
}

}  // namespace

pid_t StartChild(const ChildPlan& plan) {
  // The path is taken before the child changes its directory.
  std::string path = plan.program;
  if (path.find('/') != std::string::npos && !path.starts_with('/')) {
    path = std::filesystem::absolute(path).string();
  }
  std::vector<std::string> argTexts{plan.program};
  argTexts.insert(argTexts.end(), plan.args.begin(), plan.args.end());
  std::vector<std::string> envTexts = plan.environment;
  std::vector<char*> argv = Pointers(argTexts);
  std::vector<char*> envp = Pointers(envTexts);
  std::vector<int> lifted(plan.descriptors.size());

  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) RunChild(plan, path.c_str(), argv.data(), envp.data(), lifted.data());
  const int forkError = errno;
  // Also here, so that a kill of the group never misses; a child that
  // leads a session makes its group itself.
  if (pid > 0 && plan.controllingTerminal < 0) setpgid(pid, pid);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = forkError;
  return pid;
}

std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& drop,
                                              const std::vector<std::string>& add) {
  auto dropped = [&](std::string_view name) {
    for (std::string_view d : drop) {
      if (d.ends_with('*') ? name.starts_with(d.substr(0, d.size() - 1)) : name == d) return true;
    }
    return false;
  };
  auto name = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!dropped(name(entry))) environment.emplace_back(entry);
  }
  for (const std::string& entry : add) {
    auto same = std::find_if(environment.begin(), environment.end(),
                             [&](const std::string& e) { return name(e) == name(entry); });
    if (same != environment.end()) {
      *same = entry;
    } else {
      environment.push_back(entry);
    }
  }
  return environment;
}

ChildEnd WaitForChild(pid_t pid, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const int options = timeoutMs == kWaitWithoutLimit ? 0 : WNOHANG;
  for (;;) {
    ChildEnd end;
    int status = 0;
    const pid_t r = wait4(pid, &status, options, &end.usage);
    if (r == pid) {
      end.ended = true;
      if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
      return end;
    }
    // A pid that is no child (any more) has nothing left to wait for.
    if (r < 0 && errno != EINTR) return {.ended = true};
    if (r == 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return {};
      // A child's end wakes no descriptor, so the wait looks again soon.
      poll(nullptr, 0, static_cast<int>(std::min<long long>(left, 5)));
    }
  }
}

ChildEnd KillChild(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  return WaitForChild(pid, kWaitWithoutLimit);
}

}  // namespace platform
