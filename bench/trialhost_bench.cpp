// Calls through the trial host with the real door and picker: how long a
// caller waits from the door's saving message to the host's close, when 100
// callers save at the same moment, against one caller alone on the same
// host in the same round, on a wall of a million entries. Each caller is a plain socket that
// answers the telnet offer, waits for the demo's entry field, types one line and Enter. Usage:
// trialhost_bench BIN_DIR [--quick] [--head]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/measure.h"
#include "bench/report.h"
#include "bench/rounds.h"
#include "platform/tools/child_process.h"
#include "testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kBurst = 100;
// A busy board's wall, so that a draw takes the picker a while as it does
// there: each draw counts every entry.
constexpr int kWallEntries = 1000000;
constexpr double kGoal = 1.05;  // the burst's median call against one caller alone
constexpr auto kRoundLimit = std::chrono::seconds(120);

// The client's answers to the host's offer of echo and suppress-go-ahead.
constexpr std::string_view kTelnetAnswers = "\xFF\xFD\x01\xFF\xFD\x03";
// The demo's entry field (column 10, row 5, bright yellow), the last the
// door sends before it waits for the first key.
constexpr std::string_view kFieldStart = "\x1B[5;10H\x1B[1;33;40m";
constexpr std::string_view kSaving = "SaViNG";

// The trial host on a free loopback port, serving a copy of the demo door
// directory, its log drained by a thread of its own so it never blocks.
class Host {
 public:
  explicit Host(const std::string& bin) {
    std::filesystem::copy(PELNIX_DEMO_DIR, dir_.PathOf("door"),
                          std::filesystem::copy_options::recursive);
    std::string wall;
    for (int n = 1; n <= kWallEntries; ++n) {
      wall += "entry " + std::to_string(n) + " of a busy board's wall\r\n";
    }
    dir_.Write("door/pelnix.dat", wall);
    int log[2];
    if (pipe2(log, O_CLOEXEC) != 0) bench::Fail("pipe");
    platform::ChildPlan plan;
    plan.program = bin + "/trialhost";
    plan.args = {"--port",     "0",
                 "--door-dir", dir_.PathOf("door"),
                 "--work-dir", dir_.PathOf("work"),
                 "--door",     bin + "/door",
                 "--picker",   bin + "/picker"};
    plan.environment = platform::InheritedEnvironment({}, {});
    plan.descriptors = {{1, log[1]}, {2, log[1]}};
    pid_ = platform::StartChild(plan);
    close(log[1]);
    log_ = log[0];
    if (pid_ < 0) bench::Fail("cannot start the trial host");
    port_ = ReadPort();
    drain_ = std::thread([fd = log_] {
      char bytes[4096];
      while (read(fd, bytes, sizeof bytes) > 0) {
      }
    });
  }
  ~Host() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      platform::WaitForChild(pid_, platform::kWaitWithoutLimit);
    }
    if (drain_.joinable()) drain_.join();
    close(log_);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int Port() const { return port_; }

 private:
  // The port from the host's first line, "... listening on ADDR port N, ...".
  int ReadPort() {
    std::string seen;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (seen.find('\n') == std::string::npos) {
      pollfd fd{log_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      char bytes[512];
      const ssize_t got = poll(&fd, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) > 0
                              ? read(log_, bytes, sizeof bytes)
                              : 0;
      if (got <= 0) bench::Fail("the trial host did not start: " + seen);
      seen.append(bytes, static_cast<std::size_t>(got));
    }
    const std::size_t at = seen.find(" port ");
    if (at == std::string::npos) bench::Fail("the trial host did not start: " + seen);
    return std::stoi(seen.substr(at + 6));
  }

  platform::TempDir dir_;
  pid_t pid_ = -1;
  int log_ = -1;
  int port_ = 0;
  std::thread drain_;
};

struct Caller {
  int socket = -1;
  std::string seen;
  bool typed = false;
  std::optional<Clock::time_point> saving, closed;
};

int Connect(int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    bench::Fail("cannot call the trial host");
  }
  if (send(s, kTelnetAnswers.data(), kTelnetAnswers.size(), MSG_NOSIGNAL) < 0) {
    bench::Fail("cannot answer the telnet offer");
  }
  return s;
}

// Reads every caller's side until each one's `done` holds.
template <typename Done>
void Serve(std::vector<Caller>& callers, Done done, Clock::time_point deadline) {
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Caller*> open;
    for (Caller& c : callers) {
      if (done(c)) continue;
      fds.push_back({c.socket, POLLIN, 0});
      open.push_back(&c);
    }
    if (fds.empty()) return;
    if (Clock::now() > deadline) bench::Fail("a call through the trial host did not go through");
    if (poll(fds.data(), fds.size(), 1000) < 0) bench::Fail("poll");
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Caller& c = *open[i];
      char bytes[4096];
      const ssize_t got = recv(c.socket, bytes, sizeof bytes, MSG_DONTWAIT);
      if (got > 0) {
        c.seen.append(bytes, static_cast<std::size_t>(got));
        if (!c.saving && c.typed && c.seen.find(kSaving) != std::string::npos) c.saving = now;
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        c.closed = now;
        if (!c.typed) bench::Fail("the trial host closed a caller before its entry field");
      }
    }
  }
}

// One round of `count` callers at once: the seconds from each one's saving
// message to its close.
std::vector<double> CallTimes(int port, int count) {
  const auto deadline = Clock::now() + kRoundLimit;
  std::vector<Caller> callers(static_cast<std::size_t>(count));
  for (Caller& c : callers) c.socket = Connect(port);
  Serve(
      callers, [](const Caller& c) { return c.seen.ends_with(kFieldStart); }, deadline);
  // Every door waits in its field: all save at the same moment.
  int n = 0;
  for (Caller& c : callers) {
    c.typed = true;
    c.seen.clear();
    const std::string line = "bench caller " + std::to_string(++n) + "\r";
    if (send(c.socket, line.data(), line.size(), MSG_NOSIGNAL) < 0) bench::Fail("send");
  }
  Serve(
      callers, [](const Caller& c) { return c.closed.has_value(); }, deadline);
  std::vector<double> times;
  for (Caller& c : callers) {
    close(c.socket);
    if (!c.saving) bench::Fail("a caller never saw the saving message");
    times.push_back(Seconds(*c.closed - *c.saving).count());
  }
  return times;
}

void BurstRows(const std::string& bin, int rounds) {
  Host host(bin);
  std::vector<double> alone, median, worst;
  for (int round = 0; round < rounds; ++round) {
    alone.push_back(CallTimes(host.Port(), 1).front());
    std::vector<double> times = CallTimes(host.Port(), kBurst);
    median.push_back(bench::SpreadOf(times).median);
    worst.push_back(bench::SpreadOf(times).max);
  }
  const std::string baseline = bench::Fixed(bench::SpreadOf(alone).median, 3) + " s, one alone";
  const bench::Spread ratio = bench::SpreadOf(bench::Ratios(median, alone));
  bench::PrintRow({"Trial host, 100 callers at once, median call",
                   bench::Fixed(bench::SpreadOf(median).median, 3) + " s", baseline,
                   bench::RatioText(ratio), "at most " + bench::Fixed(kGoal, 2) + "x",
                   bench::Judge(ratio.median <= kGoal)});
  bench::PrintRow({"Trial host, 100 callers at once, longest call",
                   bench::Fixed(bench::SpreadOf(worst).median, 3) + " s", baseline,
                   bench::RatioText(bench::SpreadOf(bench::Ratios(worst, alone))), "",
                   bench::Verdict::kNoGoal});
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark([&] {
    const bench::Options options =
        bench::ParseOptions(argc, argv, "trialhost_bench BIN_DIR [--quick] [--head]");
    BurstRows(options.bin, options.quick ? 3 : 7);
  });
}
