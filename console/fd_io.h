// Small POSIX helpers shared by the terminal and stream drivers and the
// program's entry: the standard streams made safe at start, waiting for
// input on a descriptor, writing a whole buffer, and writing a screen that
// an end signal may cut short.
#ifndef VELLORIN_CONSOLE_FD_IO_H_
#define VELLORIN_CONSOLE_FD_IO_H_

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "console/break_key.h"

namespace vellorin {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A
// program started with one of them closed (by a scheduler or a service
// manager) would otherwise give that descriptor to the first file it
// opens, and write its screens, or its final message, into a table.
// False when one stays closed. Call before any file is opened.
[[nodiscard]] inline bool OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Every lower descriptor is open by now, so this one is the lowest
    // free: open() gives it.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

// True when fd has input (or an end or error that read() will report)
// within timeout_ms, or when a signal has come (SignalPending()); -1 waits
// without limit. The signals are held off from the look at their flag to
// the wait, which lets them in: one that comes just before the wait still
// ends it.
inline bool WaitReadable(int fd, int timeout_ms) {
  const sigset_t signals = EndSignals();
  sigset_t open_mask;
  pthread_sigmask(SIG_BLOCK, &signals, &open_mask);
  pollfd p{fd, POLLIN, 0};
  const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  int n;
  do {
    n = SignalPending() ? 1 : ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &open_mask);
  } while (n < 0 && errno == EINTR);
  pthread_sigmask(SIG_SETMASK, &open_mask, nullptr);
  return n != 0;
}

// Writes every byte unless the descriptor fails. Returns 0, or the error
// of the write that failed (EPIPE when the reader has gone).
[[nodiscard]] inline int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by whoever started the program:
      // wait until it takes more (or reports its error to the write).
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return errno;
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

// A descriptor of its own on the pipe or terminal that fd writes to, made
// non-blocking, so that a write never waits inside the system where no
// signal can end it. fd's own flags are shared with whoever else holds it
// (the shell's terminal) and stay as they are. Where no such descriptor
// can be had (a regular file, which never holds a write; a socket; a
// system without /proc), fd itself is used.
class OwnWriter {
 public:
  explicit OwnWriter(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) return;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    own_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  ~OwnWriter() {
    if (own_ >= 0) close(own_);
  }
  OwnWriter(const OwnWriter&) = delete;
  OwnWriter& operator=(const OwnWriter&) = delete;

  int fd() const { return own_ >= 0 ? own_ : fd_; }

 private:
  int fd_;
  int own_ = -1;
};

// What WriteUnlessEnding returns when an end signal cut the bytes short.
inline constexpr int kCutByEnd = EINTR;

// Writes a screen: every byte unless the descriptor fails, waiting for a
// slow reader as long as it takes, until an end signal comes
// (SignalPending()). From then on only what the descriptor takes at once
// is written: a reader that has stopped reading must not hold a run that
// still has its tables to close, nor keep it from ending. Returns 0,
// kCutByEnd, or the error of the write that failed (EPIPE when the reader
// has gone). As in WaitReadable, the signals are held off but in the
// wait, which lets them in. Each write is at most PIPE_BUF bytes: on a
// descriptor that blocks (no OwnWriter could be had), a pipe that the wait
// found room in takes them without waiting.
[[nodiscard]] inline int WriteUnlessEnding(int fd, std::string_view bytes) {
  const sigset_t signals = EndSignals();
  sigset_t open_mask;
  pthread_sigmask(SIG_BLOCK, &signals, &open_mask);
  const timespec no_wait{0, 0};
  int error = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ppoll(&p, 1, SignalPending() ? &no_wait : nullptr, &open_mask);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      error = ready == 0 ? kCutByEnd : errno;
      break;
    }
    const size_t piece = std::min<size_t>(bytes.size() - done, PIPE_BUF);
    const ssize_t n = write(fd, bytes.data() + done, piece);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (SignalPending()) {
        error = kCutByEnd;
        break;
      }
    } else {
      error = n < 0 ? errno : EIO;
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &open_mask, nullptr);
  return error;
}

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_FD_IO_H_
