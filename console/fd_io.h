// Small POSIX helpers shared by the terminal and stream drivers and the
// program's entry: the standard streams made safe at start, waiting for
// input on a descriptor, and writing a whole buffer.
#ifndef VELLORIN_CONSOLE_FD_IO_H_
#define VELLORIN_CONSOLE_FD_IO_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_FD_IO_H_
