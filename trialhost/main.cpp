// trialhost: a small stand-in for a bulletin-board system, for trying the
// door with a telnet client and for the end-to-end tests. It listens on a
// TCP port (127.0.0.1:2323 unless told otherwise) and runs the door for each
// caller on a node of its own, then the picker; see host_loop.h.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/error_line.h"
#include "platform/posix/standard_streams.h"
#include "platform/tools/program_info.h"
#include "platform/tools/tool_failure.h"
#include "trialhost/host_failure.h"
#include "trialhost/host_log.h"
#include "trialhost/host_loop.h"
#include "trialhost/host_options.h"
#include "trialhost/host_paths.h"
#include "trialhost/host_signals.h"

namespace {

using namespace trialhost;

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
  return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
}

// Listens on the first form of the address (IPv6, IPv4) that takes it and
// gives its socket in `listener`. Each form that does not is said on
// standard error as the next is tried; the failure is the last one's.
Failure Listen(const HostOptions& options, int& listener) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(options.port);
  if (const int error = getaddrinfo(options.address.c_str(), port.c_str(), &hints, &found)) {
    return Fail(ExitCode::kCannotStart,
                "no address " + options.address + ": " + gai_strerror(error));
  }
  Failure failure;
  listener = -1;
  for (addrinfo* a = found; a != nullptr && listener == -1; a = a->ai_next) {
    if (failure.Failed()) platform::WriteErrorLine(std::exchange(failure, {}).message);
    listener = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener == -1) {
      failure = Fail(ExitCode::kCannotStart,
                     "cannot make a socket for " + options.address + ": " + std::strerror(errno));
      continue;
    }
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, a->ai_addr, a->ai_addrlen) != 0 || listen(listener, 64) != 0) {
      failure = Fail(ExitCode::kCannotStart, "cannot listen on " + options.address + " port " +
                                                 port + ": " + std::strerror(errno));
      close(listener);
      listener = -1;
      continue;
    }
    if (!IsLoopback(a->ai_addr)) {
      LogLine("warning: " + options.address +
              " is reachable from other machines, and so is the door");
    }
  }
  freeaddrinfo(found);
  return failure;
}

uint16_t BoundPort(int listener) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

const platform::ProgramInfo kTrialHostInfo = {
    "pelnix-trialhost",
    "a loopback telnet host that starts the door for each caller, for trying it",
    kHostUsage,
};

}  // namespace

int main(int argc, char** argv) {
  // So that no socket or log file of ours is mistaken for a standard stream
  // by a child.
  platform::KeepStandardStreamsOpen();
  if (platform::StartProgram(argc, argv, kTrialHostInfo)) return 0;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const OptionsResult parsed = ParseHostOptions(args);
  if (parsed.help) {
    std::fputs(platform::ProgramHelp(kTrialHostInfo).c_str(), stdout);
    return 0;
  }
  if (parsed.failure.Failed()) {
    return platform::ReportFailure(parsed.failure, platform::ProgramHelp(kTrialHostInfo));
  }
  const HostOptions& options = parsed.options;

  HostPaths paths;
  std::vector<std::string> warnings;
  if (Failure f = PrepareHostPaths(options, paths, warnings); f.Failed()) {
    return platform::ReportFailure(f);
  }
  for (const std::string& warning : warnings) LogLine("warning: " + warning);

  const int signalPipe = InstallHostSignals();
  if (signalPipe == -1) {
    return platform::ReportFailure(
        Fail(ExitCode::kCannotStart,
             std::string("cannot make the signal pipe: ") + std::strerror(errno)));
  }
  int listener = -1;
  if (Failure f = Listen(options, listener); f.Failed()) return platform::ReportFailure(f);
  LogLine("listening on " + options.address + " port " + std::to_string(BoundPort(listener)) +
          ", door directory " + paths.doorDir + ", nodes in " + paths.workDir);
  return RunHost(listener, signalPipe, paths, options);
}
