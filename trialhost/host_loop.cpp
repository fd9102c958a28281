// The trial host's loop over poll(2); see host_loop.h. Each caller moves
// through its phases: greeting (the host reads the answers to its telnet
// offer, taking only telnet commands so typed keys stay for the door), door,
// and for a relayed call closing (the caller still gets the door's last
// bytes). The jobs after the calls run apart from the callers (see
// after_call.h). Only the loop reaps children, so every ended child is
// collected at once and none is left a zombie.
#include "trialhost/host_loop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/seam/platform.h"
#include "platform/tools/child_process.h"
#include "trialhost/after_call.h"
#include "trialhost/door_plan.h"
#include "trialhost/drop_file_writer.h"
#include "trialhost/host_log.h"
#include "trialhost/host_signals.h"
#include "trialhost/node_table.h"
#include "trialhost/relay_pump.h"
#include "trialhost/telnet_greeting.h"

namespace trialhost {
namespace {

using Clock = std::chrono::steady_clock;
using platform::ChildPlan;
using std::chrono::milliseconds;

// A client that never answers the offer (a raw socket tool) still gets the door.
constexpr milliseconds kGreetingWait{2000};
// How soon to look again at a command that arrived in part.
constexpr milliseconds kPartialRetry{20};
constexpr milliseconds kStopGrace{10000};
constexpr milliseconds kAcceptPause{1000};

enum class Phase { kGreeting, kDoor, kClosing };

struct Caller {
  int socket = -1;
  std::string peer;
  Phase phase = Phase::kGreeting;
  GreetingState greeting;
  Clock::time_point greetingEnds;
  Clock::time_point lookAgainAt;
  pid_t pid = -1;                    // the door's
  std::unique_ptr<RelayPump> relay;  // when the host stands between the caller and the door
};

std::string PeerText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    std::string peer = text;
    peer += ':';
    peer += std::to_string(ntohs(v4.sin_port));
    return peer;
  }
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
  inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
  std::string peer = "[";
  peer += text;
  peer += "]:";
  peer += std::to_string(ntohs(v6.sin6_port));
  return peer;
}

std::string EndText(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// "the call on node 3", "the calls on nodes 2, 5, 7"
std::string CallsText(const std::vector<uint8_t>& nodes) {
  std::string text = nodes.size() == 1 ? "the call on node " : "the calls on nodes ";
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(nodes[i]);
  }
  return text;
}

void SendQuietly(int socket, const void* bytes, std::size_t size) {
  // A caller who does not take these few bytes at once has left or will see the close.
  [[maybe_unused]] ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Starts a child; -1 with errno set when the start fails. A program that
// cannot be run ends its child with exit code 127 and says so on the
// child's standard error.
pid_t Start(ChildPlan plan) {
  plan.failureText = std::string(platform::ProgramName()) + ": cannot run " + plan.program +
                     " in " + plan.directory + "\n";
  return platform::StartChild(plan);
}

// Starts a child in its directory with standard input on /dev/null and
// standard output (and standard error too, when errorToOutput; else the
// host's) on `output`, which it closes; -1 with errno set when either is
// missing or the start fails.
pid_t StartWithOutput(ChildPlan plan, int output, bool errorToOutput) {
  const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  plan.descriptors.push_back({0, nothing});
  plan.descriptors.push_back({1, output});
  if (errorToOutput) plan.descriptors.push_back({2, output});
  const pid_t pid = output == -1 || nothing == -1 ? -1 : Start(std::move(plan));
  const int error = errno;
  if (output != -1) close(output);
  if (nothing != -1) close(nothing);
  errno = error;
  return pid;
}

class TrialHost {
 public:
  TrialHost(int listener, int signalPipe, const HostPaths& paths, const HostOptions& options)
      : listener_(listener),
        signalPipe_(signalPipe),
        paths_(paths),
        options_(options),
        afterCall_(AfterCallJobs()) {}

  int Run() {
    while (!stopping_ || !callers_.empty() || !afterCall_.Running().empty()) {
      PollOnce();
      if (stopping_ && Clock::now() >= killAt_) KillRemaining();
    }
    LogLine("stopped");
    return 0;
  }

 private:
  static std::string NodeText(uint8_t node) { return "node " + std::to_string(node) + ": "; }

  void PollOnce() {
    const Clock::time_point now = Clock::now();
    std::vector<pollfd> fds{{signalPipe_, POLLIN, 0}};
    const bool listening = listener_ != -1 && now >= acceptPausedUntil_;
    if (listening) fds.push_back({listener_, POLLIN, 0});
    std::vector<std::pair<uint8_t, std::size_t>> greeting;  // node, its entry in fds
    struct Relayed {
      uint8_t node;
      std::size_t first, count;  // its entries in fds
    };
    std::vector<Relayed> relayed;
    Clock::time_point wake = Clock::time_point::max();
    if (listener_ != -1 && !listening) wake = acceptPausedUntil_;
    if (stopping_) wake = std::min(wake, killAt_);
    for (auto& [node, caller] : callers_) {
      if (caller.relay) {
        const std::size_t first = fds.size();
        caller.relay->AddPollFds(fds);
        relayed.push_back({node, first, fds.size() - first});
        continue;
      }
      if (caller.phase != Phase::kGreeting) continue;
      wake = std::min(wake, caller.greetingEnds);
      if (now < caller.lookAgainAt) {
        wake = std::min(wake, caller.lookAgainAt);
        continue;
      }
      greeting.push_back({node, fds.size()});
      fds.push_back({caller.socket, POLLIN, 0});
    }
    int timeout = -1;
    if (wake != Clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<milliseconds>(wake - now).count() + 1;
      timeout = static_cast<int>(std::max<int64_t>(0, left));
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      LogLine(std::string("poll failed: ") + std::strerror(errno));
      return;
    }

    if (fds[0].revents != 0) TakeSignals();
    if (listening && fds[1].revents != 0 && listener_ != -1) AcceptCallers();
    for (const auto& [node, entry] : greeting) {
      if (fds[entry].revents != 0) ReadGreeting(node);
    }
    for (const Relayed& r : relayed) {
      const auto found = callers_.find(r.node);
      if (found == callers_.end() || !found->second.relay) continue;
      found->second.relay->Serve(std::span<const pollfd>(fds).subspan(r.first, r.count));
      if (found->second.phase == Phase::kClosing && found->second.relay->Drained()) {
        CloseCaller(r.node);
      }
    }
    const Clock::time_point after = Clock::now();
    std::vector<uint8_t> due;
    for (auto& [node, caller] : callers_) {
      if (caller.phase == Phase::kGreeting && after >= caller.greetingEnds) due.push_back(node);
    }
    for (uint8_t node : due) {
      LogLine(NodeText(node) + "the caller's client did not answer the telnet offer in time");
      StartDoor(node);
    }
  }

  void TakeSignals() {
    bool reap = false;
    while (const int signal = TakeSignal(signalPipe_)) {
      if (signal == SIGCHLD) {
        reap = true;
      } else if (!stopping_) {
        Stop(signal);
      } else {
        KillRemaining();  // asked twice: no more waiting
      }
    }
    if (reap) ReapChildren();
  }

  void AcceptCallers() {
    for (;;) {
      sockaddr_storage address{};
      socklen_t size = sizeof address;
      const int socket =
          accept4(listener_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
      if (socket < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR || errno == ECONNABORTED) continue;
        LogLine(std::string("cannot take a caller: ") + std::strerror(errno));
        acceptPausedUntil_ = Clock::now() + kAcceptPause;
        return;
      }
      Greet(socket, PeerText(address));
    }
  }

  void Greet(int socket, const std::string& peer) {
    const uint8_t node = nodes_.Take();
    if (node == 0) {
      static constexpr char kBusy[] = "\r\nAll nodes are busy, please call again later.\r\n";
      SendQuietly(socket, kBusy, sizeof kBusy - 1);
      close(socket);
      LogLine("caller " + peer + " turned away: all " + std::to_string(NodeTable::kNodes) +
              " nodes are busy");
      return;
    }
    Caller& caller = callers_[node];
    caller = Caller{};
    caller.socket = socket;
    caller.peer = peer;
    caller.greetingEnds = Clock::now() + kGreetingWait;
    LogLine(NodeText(node) + "caller " + peer + " connected");
    SendQuietly(socket, kCharacterModeOffer, sizeof kCharacterModeOffer);
  }

  void ReadGreeting(uint8_t node) {
    const auto found = callers_.find(node);
    if (found == callers_.end() || found->second.phase != Phase::kGreeting) return;
    Caller& caller = found->second;
    uint8_t bytes[4096];
    const ssize_t got = recv(caller.socket, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      LogLine(NodeText(node) + "the caller hung up before the door started");
      CloseCaller(node);
      return;
    }
    if (got < 0) return;
    const GreetingStep step = ReadGreetingReplies(
        std::span<const uint8_t>(bytes, static_cast<std::size_t>(got)), caller.greeting);
    if (step.consumed > 0) {
      // Only what was peeked and decoded is taken, so typed bytes stay for the door.
      [[maybe_unused]] ssize_t taken = recv(caller.socket, bytes, step.consumed, MSG_DONTWAIT);
    }
    if (!step.answers.empty()) SendQuietly(caller.socket, step.answers.data(), step.answers.size());
    const bool overlong = step.incomplete && step.consumed == 0 && got == sizeof bytes;
    if (step.dataAhead || overlong || GreetingAnswered(caller.greeting)) {
      StartDoor(node);
    } else if (step.incomplete) {
      caller.lookAgainAt = Clock::now() + kPartialRetry;
    }
  }

  void StartDoor(uint8_t node) {
    Caller& caller = callers_[node];
    const GreetingState& greeting = caller.greeting;
    if ((greeting.echoAnswered && !greeting.echoAccepted) ||
        (greeting.suppressGoAheadAnswered && !greeting.suppressGoAheadAccepted)) {
      LogLine(NodeText(node) + "the caller's client refused character mode");
    }
    DoorCall call;
    std::string problem;
    if (options_.dropFile) {
      call.dropFile = WriteDropFile(paths_.NodeDir(node), DropCallFor(node), problem);
    } else {
      problem = WriteNodeFiles(paths_, node);
    }
    if (!problem.empty()) {
      LogLine(NodeText(node) + problem);
      CloseCaller(node);
      return;
    }
    // The descriptor the door gets as its caller: the caller's own socket, or
    // the door's end of a socket pair when the host relays; none when the
    // door connects to the host.
    int line = caller.socket;
    int doorEnd = -1;
    if (const std::optional<RelayMode> mode = RelayFor(options_)) {
      caller.relay = std::make_unique<RelayPump>(caller.socket, *mode);
      int pair[2];
      if (DoorConnectsToHost(options_)) {
        const int listener = LoopbackListener(call.connectPort);
        if (listener == -1) {
          DoorNotStarted(node, "cannot listen for the door's connection");
          return;
        }
        caller.relay->AwaitDoorOn(listener);
        line = -1;
      } else if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        caller.relay->SetDoorSide(pair[0]);
        line = doorEnd = pair[1];
      } else {
        DoorNotStarted(node, "cannot make the door's line");
        return;
      }
    }
    ChildPlan plan = DoorPlan(paths_, options_, node, call);
    for (int descriptor : CallerDescriptors(options_)) {
      plan.descriptors.push_back({descriptor, line});
    }
    const std::string screenLog = paths_.ScreenLog(node);
    pid_t pid = -1;
    if (DoorConsoleIsCaller(options_)) {
      // No local screen to keep: the door's console is the caller's.
      unlink(screenLog.c_str());
      pid = Start(std::move(plan));
    } else {
      const int output = open(screenLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      pid = StartWithOutput(std::move(plan), output, false);
    }
    const int error = errno;
    if (doorEnd != -1) close(doorEnd);
    errno = error;
    if (pid < 0) {
      DoorNotStarted(node, "cannot start the door");
      return;
    }
    caller.phase = Phase::kDoor;
    caller.pid = pid;
    std::string started = NodeText(node) + "door started (pid " + std::to_string(pid) + ")";
    if (options_.dropFile) started += " through the bridge with " + call.dropFile;
    started += DoorConsoleIsCaller(options_) ? ", its local screen is the caller's"
                                             : ", local screen in " + screenLog;
    LogLine(started);
  }

  void DoorNotStarted(uint8_t node, const std::string& what) {
    LogLine(NodeText(node) + what + ": " + std::strerror(errno));
    CloseCaller(node);
  }

  // This call's drop file, as a board writes it for a telnet caller.
  DropCall DropCallFor(uint8_t node) const {
    DropCall call;
    call.kind = *options_.dropFile;
    call.node = node;
    call.speed = kConnectSpeed;
    // DOOR32.SYS's handle: the socket as the door inherits it, or its
    // standard input when that is the caller.
    call.handle = options_.handover == Handover::kSocket ? kLineDescriptor : 0;
    call.callerFrom = callers_.at(node).peer;
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &call.at);
    return call;
  }

  void ReapChildren() {
    for (;;) {
      int status = 0;
      const pid_t pid = waitpid(-1, &status, WNOHANG);
      if (pid <= 0) return;
      if (const std::string* job = afterCall_.ChildEnded(pid)) {
        LogLine(*job + " ended with " + EndText(status));
        continue;
      }
      for (auto& [node, caller] : callers_) {
        if (caller.pid != pid || caller.phase != Phase::kDoor) continue;
        caller.pid = -1;
        LogLine(NodeText(node) + "door ended with " + EndText(status));
        if (caller.relay) caller.relay->DoorEnded();
        // The caller goes first; the picker's run for this call follows,
        // merged with those of other calls that end while one runs.
        const uint8_t ended = node;
        if (stopping_) {
          CloseCaller(ended);
        } else {
          LetGo(ended);
          afterCall_.CallEnded(ended);
        }
        break;
      }
    }
  }

  // The picker's draw after every call, and with a template the recent
  // wall that the door's own screen shows.
  std::vector<AfterCallJob> AfterCallJobs() {
    std::vector<AfterCallJob> jobs = {{"picker", [this](const std::vector<uint8_t>& nodes) {
                                         return StartPicker(nodes, "picker", {});
                                       }}};
    if (!paths_.recentTemplate.empty()) {
      jobs.push_back({"recent wall", [this](const std::vector<uint8_t>& nodes) {
                        return StartPicker(nodes, "recent wall",
                                           {"--recent", paths_.recentTemplate, "pelnix.ans"});
                      }});
    }
    return jobs;
  }

  // One run of the picker in the door directory, after these calls; what it
  // reports is appended to picker.log under a line naming them.
  pid_t StartPicker(const std::vector<uint8_t>& nodes, const std::string& job,
                    std::vector<std::string> args) {
    const int log = open(paths_.pickerLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log != -1) {
      // The picker's report has no line end of its own.
      const std::string header = std::string(lseek(log, 0, SEEK_END) > 0 ? "\n" : "") + "--- " +
                                 (args.empty() ? "" : job + " ") + "after " + CallsText(nodes) +
                                 "\n";
      [[maybe_unused]] ssize_t written = write(log, header.data(), header.size());
    }
    ChildPlan plan;
    plan.program = paths_.pickerProgram;
    plan.args = std::move(args);
    plan.environment = DoorEnvironment({});
    plan.directory = paths_.doorDir;
    const pid_t pid = StartWithOutput(plan, log, true);
    if (pid < 0) {
      LogLine("cannot start the " + job + " after " + CallsText(nodes) + ": " +
              std::strerror(errno));
    } else {
      LogLine(job + " started (pid " + std::to_string(pid) + ") after " + CallsText(nodes));
    }
    return pid;
  }

  // Closes the caller after its call, once a relay has handed on what the
  // door wrote last.
  void LetGo(uint8_t node) {
    Caller& caller = callers_[node];
    if (caller.relay && !caller.relay->Drained()) {
      caller.phase = Phase::kClosing;
      return;
    }
    CloseCaller(node);
  }

  void CloseCaller(uint8_t node) {
    Caller& caller = callers_[node];
    // shutdown, not only close: the caller is let go even if a stray child of
    // the door still holds a copy of the socket.
    shutdown(caller.socket, SHUT_RDWR);
    close(caller.socket);
    LogLine(NodeText(node) + "caller " + caller.peer + " closed");
    callers_.erase(node);
    nodes_.Release(node);
  }

  void Stop(int signal) {
    stopping_ = true;
    killAt_ = Clock::now() + kStopGrace;
    close(listener_);
    listener_ = -1;
    int doors = 0;
    std::vector<uint8_t> idle;
    for (auto& [node, caller] : callers_) {
      if (caller.phase == Phase::kDoor) {
        kill(-caller.pid, SIGTERM);
        ++doors;
      } else {
        idle.push_back(node);
      }
    }
    // A picker already running is waited for; no new one starts.
    afterCall_.Stop();
    LogLine("stopping on " + std::string(strsignal(signal)) + ": no new callers, ending " +
            std::to_string(doors) + (doors == 1 ? " door" : " doors"));
    for (uint8_t node : idle) CloseCaller(node);
  }

  void KillRemaining() {
    for (auto& [node, caller] : callers_) {
      if (caller.pid > 0) {
        LogLine(NodeText(node) + "still running, killing it");
        kill(-caller.pid, SIGKILL);
      }
    }
    for (pid_t pid : afterCall_.Running()) {
      LogLine("the run after the calls (pid " + std::to_string(pid) +
              ") still running, killing it");
      kill(-pid, SIGKILL);
    }
    killAt_ = Clock::time_point::max();
  }

  int listener_;
  const int signalPipe_;
  const HostPaths& paths_;
  const HostOptions& options_;
  NodeTable nodes_;
  std::map<uint8_t, Caller> callers_;
  AfterCallRunner afterCall_;
  bool stopping_ = false;
  Clock::time_point killAt_ = Clock::time_point::max();
  Clock::time_point acceptPausedUntil_;
};

}  // namespace

int RunHost(int listener, int signalPipe, const HostPaths& paths, const HostOptions& options) {
  return TrialHost(listener, signalPipe, paths, options).Run();
}

}  // namespace trialhost
