// fork and exec for the trial host's children; see child_process.h. Between
// fork and exec the child only makes async-signal-safe calls on data built
// before the fork.
#include "trialhost/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace trialhost {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

[[noreturn]] void RunChild(const ChildSpec& spec, char** argv, char** envp,
                           const std::string& failure) {
  // The host's handlers write to its own wake-up pipe; the child must not.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setpgid(0, 0);

  bool ok = true;
  if (spec.input != -1) ok = ok && dup2(spec.input, 0) == 0;
  if (spec.output != -1) ok = ok && dup2(spec.output, 1) == 1;
  if (spec.output != -1 && spec.errorToOutput) ok = ok && dup2(spec.output, 2) == 2;
  if (spec.line == kLineDescriptor) {
    ok = ok && fcntl(kLineDescriptor, F_SETFD, 0) == 0;  // dup2 onto itself keeps close-on-exec
  } else if (spec.line != -1) {
    ok = ok && dup2(spec.line, kLineDescriptor) == kLineDescriptor;
  }
  // Descriptors the host itself inherited, or opened without close-on-exec, stay with the host.
  const unsigned firstToClose = spec.line == -1 ? kLineDescriptor : kLineDescriptor + 1;
  close_range(firstToClose, ~0U, 0);
  if (ok && chdir(spec.directory.c_str()) == 0) execve(spec.program.c_str(), argv, envp);
  [[maybe_unused]] ssize_t said = write(2, failure.data(), failure.size());
  _exit(127);
}

}  // namespace

pid_t StartChild(const ChildSpec& spec) {
  std::vector<std::string> argTexts{spec.program};
  argTexts.insert(argTexts.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> envTexts = spec.environment;
  std::vector<char*> argv = Pointers(argTexts);
  std::vector<char*> envp = Pointers(envTexts);
  const std::string failure =
      "trialhost: cannot run " + spec.program + " in " + spec.directory + "\n";

  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) RunChild(spec, argv.data(), envp.data(), failure);
  const int forkError = errno;
  if (pid > 0) setpgid(pid, pid);  // also here, so a kill of the group never misses
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = forkError;
  return pid;
}

std::vector<std::string> DoorEnvironment(const std::vector<std::string>& add) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("RA=") || entry.starts_with("FOSSIL_COM")) continue;
    environment.emplace_back(entry);
  }
  environment.insert(environment.end(), add.begin(), add.end());
  return environment;
}

}  // namespace trialhost
