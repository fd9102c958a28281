// The count of syscall_count.h. strace says on its standard error when it
// has attached; its summary goes to a file, whose "total" row holds the
// number of calls in its fourth column.
#include "bench/syscall_count.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "platform/tools/child_process.h"
#include "testing/deadline.h"
#include "testing/run_program.h"

namespace bench {
namespace {

constexpr auto kAttachTime = std::chrono::seconds(10);

}  // namespace

SyscallCount::SyscallCount(pid_t pid) {
  if (!e2e::HaveCommand("strace")) {
    why_ = "strace not found";
    return;
  }
  int messages[2];
  if (pipe2(messages, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return;
  }
  platform::ChildPlan plan;
  plan.program = "strace";
  plan.args = {"-c", "-o", dir_.PathOf("summary"), "-p", std::to_string(pid)};
  plan.environment = platform::InheritedEnvironment({}, {});
  plan.descriptors = {{2, messages[1]}};
  strace_ = platform::StartChild(plan);
  close(messages[1]);

  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + kAttachTime;
  while (strace_ > 0 && said.find("attached") == std::string::npos) {
    pollfd p = {messages[0], POLLIN, 0};
    char buffer[512];
    ssize_t n =
        poll(&p, 1, e2e::MsLeft(deadline)) > 0 ? read(messages[0], buffer, sizeof buffer) : 0;
    if (n <= 0) {
      // strace ended (it may not trace here) or did not attach in time.
      why_ =
          "strace could not attach" + (said.empty() ? "" : ": " + said.substr(0, said.find('\n')));
      platform::KillChild(strace_);
      strace_ = -1;
    } else {
      said.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(messages[0]);
}

SyscallCount::~SyscallCount() {
  if (strace_ > 0) platform::KillChild(strace_);
}

std::optional<long long> SyscallCount::Finish() {
  if (strace_ <= 0) return std::nullopt;
  kill(strace_, SIGINT);
  platform::WaitForChild(strace_, platform::kWaitWithoutLimit);
  strace_ = -1;
  std::istringstream summary(dir_.Read("summary"));
  std::string line;
  while (std::getline(summary, line)) {
    std::istringstream row(line);
    std::vector<std::string> columns;
    for (std::string column; row >> column;) columns.push_back(column);
    if (columns.size() >= 5 && columns.back() == "total") return std::stoll(columns[3]);
  }
  return std::nullopt;
}

}  // namespace bench
