// The picker's one-pass baseline: reads an entries file once, counts its
// lines and draws one of them at random in the same pass, following the
// text files' rules (common/text_file.cpp): a CR ends a line, and an LF
// right behind it belongs to that line end; an LF anywhere else is a byte of
// the line; a 0x1A ends the file; a line is cut to 255 characters; bytes
// after the last line end make one more line. The draw is reservoir
// sampling that jumps from one replacement to the next, so the random
// generator is used a few dozen times, not once per line.
// Usage: one_pass_count FILE. Prints "CHOSEN COUNT" (CHOSEN counts from 1,
// 0 for an empty file), then the chosen line.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kEndMarker = 0x1A;
constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kBlockSize = 1 << 16;  // the picker's own read size

// CRs among n bytes, 16 at a time in byte lanes (the vector types of GCC
// and Clang, one SSE2 or NEON register), as fast as wc counts LFs: a lane
// counts down by one for each CR, so it is summed before 255 rounds can
// wrap it.
typedef unsigned char Lanes __attribute__((vector_size(16)));
typedef signed char LaneMask __attribute__((vector_size(16)));

uint64_t CountCr(const unsigned char* p, std::size_t n) {
  uint64_t count = 0;
  std::size_t i = 0;
  while (n - i >= sizeof(Lanes)) {
    Lanes sum = {};
    const std::size_t rounds = std::min<std::size_t>((n - i) / sizeof(Lanes), 255);
    for (std::size_t r = 0; r < rounds; ++r, i += sizeof(Lanes)) {
      Lanes bytes;
      std::memcpy(&bytes, p + i, sizeof bytes);
      sum -= reinterpret_cast<Lanes>(static_cast<LaneMask>(bytes == kCr));
    }
    for (std::size_t lane = 0; lane < sizeof(Lanes); ++lane) count += sum[lane];
  }
  for (; i < n; ++i) count += p[i] == kCr;
  return count;
}

class OnePass {
 public:
  explicit OnePass(uint64_t seed) : random_(seed | 1) { w_ = Uniform(); }

  // The next n bytes of the file, none of them the end marker.
  void Feed(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      if (lfPending_) {
        lfPending_ = false;
        if (p[i] == kLf) {
          ++i;
          continue;
        }
      }
      if (atLineStart_) {
        // A byte of line number lineEnds_: that line is there.
        atLineStart_ = false;
        lineHasBytes_ = true;
        if (lineEnds_ == next_) Take();
      }
      if (capturing_) {
        i = Capture(p, i, n);
        continue;
      }
      i = SkipTowardsNext(p, i, n);
    }
  }

  uint64_t Count() const { return lineEnds_ + (lineHasBytes_ ? 1 : 0); }
  uint64_t ChosenIndex() const { return chosenIndex_; }
  const std::string& Chosen() const { return chosen_; }

 private:
  // xorshift64*, a uniform double in (0, 1).
  double Uniform() {
    random_ ^= random_ >> 12;
    random_ ^= random_ << 25;
    random_ ^= random_ >> 27;
    uint64_t bits = (random_ * 0x2545F4914F6CDD1DULL) >> 11;
    return (static_cast<double>(bits) + 0.5) / 9007199254740992.0;
  }

  // The reservoir keeps line lineEnds_ and picks the next line to replace it.
  void Take() {
    chosenIndex_ = lineEnds_;
    chosen_.clear();
    capturing_ = true;
    const double jump = std::floor(std::log(Uniform()) / std::log1p(-w_)) + 1;
    const double limit = static_cast<double>(std::numeric_limits<uint64_t>::max() / 2);
    next_ = jump < limit - static_cast<double>(lineEnds_) ? lineEnds_ + static_cast<uint64_t>(jump)
                                                          : std::numeric_limits<uint64_t>::max();
    w_ *= Uniform();
  }

  // Copies the chosen line's bytes from i up to its CR or its 255th byte.
  std::size_t Capture(const unsigned char* p, std::size_t i, std::size_t n) {
    const std::size_t room = kMaxLine - chosen_.size();
    const std::size_t span = std::min(room, n - i);
    const void* cr = std::memchr(p + i, kCr, span);
    const std::size_t taken =
        cr != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - (p + i))
                      : span;
    chosen_.append(reinterpret_cast<const char*>(p + i), taken);
    if (cr != nullptr || chosen_.size() == kMaxLine) capturing_ = false;
    return i + taken;
  }

  // Counts the line ends from i on, stopping behind the one in front of the
  // line the reservoir takes next; gives where it stopped.
  std::size_t SkipTowardsNext(const unsigned char* p, std::size_t i, std::size_t n) {
    const uint64_t wanted = next_ - lineEnds_;
    const uint64_t found = CountCr(p + i, n - i);
    if (found < wanted) {
      lineEnds_ += found;
      if (found > 0) {
        const void* last = memrchr(p + i, kCr, n - i);
        i = static_cast<std::size_t>(static_cast<const unsigned char*>(last) - p);
        return AfterLineEnd(i);
      }
      return n;
    }
    // The wanted line end is in this block: find it.
    for (uint64_t k = 0;; ++k) {
      const void* cr = std::memchr(p + i, kCr, n - i);
      i = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - p);
      if (k + 1 == wanted) break;
      ++i;
    }
    lineEnds_ += wanted;
    return AfterLineEnd(i);
  }

  // The CR at i ended a line: the next line starts behind it (and behind
  // an LF right after it, which Feed skips).
  std::size_t AfterLineEnd(std::size_t i) {
    lineHasBytes_ = false;
    atLineStart_ = true;
    lfPending_ = true;
    return i + 1;
  }

  uint64_t random_;
  double w_ = 0;
  uint64_t lineEnds_ = 0;      // CRs so far: the number of the current line
  bool lineHasBytes_ = false;  // the current line has a byte
  bool atLineStart_ = true;    // nothing of the current line was seen yet
  bool lfPending_ = false;     // the last byte seen was a CR
  uint64_t next_ = 0;          // the line the reservoir takes next
  bool capturing_ = false;
  uint64_t chosenIndex_ = 0;
  std::string chosen_;
};

unsigned char block[kBlockSize];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: one_pass_count FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "one_pass_count: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  OnePass pass(static_cast<uint64_t>(now.tv_sec) * 1000000007ULL +
               static_cast<uint64_t>(now.tv_nsec));
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "one_pass_count: %s: %s\n", argv[1], std::strerror(errno));
      return 1;
    }
    if (n == 0) break;
    const void* marker = std::memchr(block, kEndMarker, static_cast<std::size_t>(n));
    const std::size_t usable =
        marker != nullptr
            ? static_cast<std::size_t>(static_cast<const unsigned char*>(marker) - block)
            : static_cast<std::size_t>(n);
    pass.Feed(block, usable);
    if (marker != nullptr) break;
  }
  close(fd);
  const uint64_t count = pass.Count();
  std::printf("%llu %llu\n",
              static_cast<unsigned long long>(count == 0 ? 0 : pass.ChosenIndex() + 1),
              static_cast<unsigned long long>(count));
  std::fwrite(pass.Chosen().data(), 1, pass.Chosen().size(), stdout);
  std::printf("\n");
  return 0;
}
