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

[[noreturn]] void RunChild(const ChildPlan& plan, char** argv, char** envp,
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
  if (plan.input != -1) ok = ok && dup2(plan.input, 0) == 0;
  if (plan.output != -1) ok = ok && dup2(plan.output, 1) == 1;
  if (plan.output != -1 && plan.errorToOutput) ok = ok && dup2(plan.output, 2) == 2;
  if (plan.line == kLineDescriptor) {
    ok = ok && fcntl(kLineDescriptor, F_SETFD, 0) == 0;  // dup2 onto itself keeps close-on-exec
  } else if (plan.line != -1) {
    ok = ok && dup2(plan.line, kLineDescriptor) == kLineDescriptor;
  }
  // Descriptors the host itself inherited, or opened without close-on-exec, stay with the host.
  const unsigned firstToClose = plan.line == -1 ? kLineDescriptor : kLineDescriptor + 1;
  close_range(firstToClose, ~0U, 0);
  if (ok && chdir(plan.directory.c_str()) == 0) execve(plan.program.c_str(), argv, envp);
  [[maybe_unused]] ssize_t said = write(2, failure.data(), failure.size());
  _exit(127);
}

}  // namespace

pid_t StartChild(const ChildPlan& plan) {
  std::vector<std::string> argTexts{plan.program};
  argTexts.insert(argTexts.end(), plan.args.begin(), plan.args.end());
  std::vector<std::string> envTexts = plan.environment;
  std::vector<char*> argv = Pointers(argTexts);
  std::vector<char*> envp = Pointers(envTexts);
  const std::string failure =
      "trialhost: cannot run " + plan.program + " in " + plan.directory + "\n";

  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) RunChild(plan, argv.data(), envp.data(), failure);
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
