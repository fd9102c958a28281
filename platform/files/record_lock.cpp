// The record lock of record_lock.h and its wait on a helper thread. The
// helper and the asking thread share only an eventfd, by which the helper
// says it ended, and the answer it stores before it says so; each holds
// the pair, and its own handle of the file, until it is done with it, so either may finish first.
// The helper runs with every signal blocked: a signal that ends the run (the board's hang-up, the
// break key) is always taken on the program's own thread.
#include "platform/files/record_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace platform {

struct RecordLockWait::Shared {
  ~Shared() {
    for (int own : {fd, event}) {
      if (own >= 0) close(own);
    }
  }
  int fd = -1;  // the helper's own handle of the open file description
  int event = -1;
  std::atomic<int> err{0};
};

namespace {

struct HelperStart {
  std::shared_ptr<RecordLockWait::Shared> shared;
};

void* WaitForLock(void* arg) {
  std::shared_ptr<RecordLockWait::Shared> shared =
      std::move(static_cast<HelperStart*>(arg)->shared);
  delete static_cast<HelperStart*>(arg);
  shared->err.store(RequestRecordLock(shared->fd, RecordLockRequest::kWait),
                    std::memory_order_release);
  eventfd_write(shared->event, 1);
  return nullptr;
}

}  // namespace

int RequestRecordLock(int fd, RecordLockRequest request) {
  struct flock whole {};
  whole.l_type = request == RecordLockRequest::kUnlock ? F_UNLCK : F_WRLCK;
  whole.l_whence = SEEK_SET;
  const int command = request == RecordLockRequest::kWait ? F_OFD_SETLKW : F_OFD_SETLK;
  int r;
  do {
    r = fcntl(fd, command, &whole);
  } while (r < 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

std::unique_ptr<RecordLockWait> RecordLockWait::Start(int fd, int& err) {
  auto shared = std::make_shared<Shared>();
  // A handle of its own, so that the helper never locks a file that took
  // the number after the asker closed its handle; the lock it takes is the
  // same open file description's.
  shared->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  shared->event = shared->fd < 0 ? -1 : eventfd(0, EFD_CLOEXEC);
  if (shared->event < 0) {
    err = errno;
    return nullptr;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // A small stack: the helper makes one call.
  pthread_attr_setstacksize(&attr, 64 * 1024);
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  auto* start = new HelperStart{shared};
  pthread_t helper;
  err = pthread_create(&helper, &attr, WaitForLock, start);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    delete start;
    return nullptr;
  }
  return std::unique_ptr<RecordLockWait>(new RecordLockWait(std::move(shared)));
}

RecordLockWait::~RecordLockWait() = default;

bool RecordLockWait::Ended(uint32_t maxMs, int& err) {
  const int timeout =
      maxMs == UINT32_MAX ? -1 : (maxMs > INT_MAX ? INT_MAX : static_cast<int>(maxMs));
  pollfd ended = {shared_->event, POLLIN, 0};
  int r;
  do {
    r = poll(&ended, 1, timeout);
  } while (r < 0 && errno == EINTR && timeout < 0);
  if (r <= 0) return false;
  err = shared_->err.load(std::memory_order_acquire);
  return true;
}

}  // namespace platform
