// Shared by the FossilLine tests: a fixture that gives each test an
// environment of its own, empty but for the FOSSIL_COM variables it sets,
// and releases the line afterwards, and byte helpers
// for descriptors and for the line; with the capture of standard error of
// stderr_capture.h, where a line says why it did not open.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/devices/fossil_line.h"
#include "testing/fake_platform.h"
#include "testing/stderr_capture.h"

namespace platform {

class FossilLineTest : public testing::Test {
 protected:
  void TearDown() override {
    RestoreFossilLine();
    for (int fd : descriptors_) close(fd);
  }
  void SetLine(const std::string& name, const std::string& value) {
    environment_.values[name] = value;
  }
  void UnsetLine(const std::string& name) { environment_.values.erase(name); }
  // Closed when the test ends.
  int Keep(int fd) {
    descriptors_.push_back(fd);
    return fd;
  }

  Line& line = FossilLine();

 private:
  BoundEnvironment environment_;
  std::vector<int> descriptors_;
};

inline void WriteBytes(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads until `count` bytes came or nothing more comes for a while.
inline std::string ReadBytes(int fd, std::size_t count, int quietMs = 5000) {
  std::string got;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) break;
    char buffer[4096];
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// What is waiting right now, without waiting.
inline std::string ReadWaitingBytes(int fd) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return got;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// Takes `count` bytes from the line, waiting for each with Peek first as
// the kit does.
inline std::string ReceiveBytes(Line& line, uint16_t port, std::size_t count) {
  std::string got;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.size() < count && std::chrono::steady_clock::now() < giveUp) {
    if (line.Peek(port) == 0xFFFF) {
      pollfd p{FossilLineWatch().WaitHandle(), POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    got += static_cast<char>(line.Receive(port));
  }
  return got;
}

inline void SendBytes(Line& line, uint16_t port, const std::string& bytes) {
  for (char c : bytes) line.Send(port, static_cast<uint8_t>(c));
}

}  // namespace platform
