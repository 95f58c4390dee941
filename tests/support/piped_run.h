// The built program run in a folder with its standard streams on pipes
// that a test holds: keys typed while it runs, a standard output that is
// read, left unread or closed, a standard error stream that is filled
// before it is drained, and signals sent once the program is ready for
// them. For end-to-end tests of how a run ends.
#ifndef VELLORIN_TESTS_SUPPORT_PIPED_RUN_H_
#define VELLORIN_TESTS_SUPPORT_PIPED_RUN_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace vellorin {

// Its standard output goes to /dev/null, or through a pipe that the test
// reads and may fill or close; its standard error to .stderr, through a
// pipe that the test may fill before it drains it, or where the standard
// output goes (2>&1). A file size limit (RLIMIT_FSIZE, in bytes) is set
// for the program when one is given. It starts with the signals named
// ignored, as nohup or a shell's background command starts it, and with
// every other signal at its default and let in, whatever the test's own
// process inherited.
struct PipedStreams {
  bool read_output = false;
  bool error_through_pipe = false;
  bool error_to_output = false;
  rlim_t file_size_limit = 0;
  std::vector<int> ignored_signals = {};
};

// The built program running in `dir`, its keys through a pipe that stays
// open, so the run never ends by itself.
class PipedRun {
 public:
  PipedRun(const std::string& dir, const std::string& keys, PipedStreams streams = {}) {
    const std::string error_file = dir + "/.stderr";
    const std::string binary = VELLORIN_BINARY;
    int in[2];
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe(in) != 0 || (streams.read_output && ::pipe(out) != 0) ||
        (streams.error_through_pipe && ::pipe(err) != 0)) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      const int screen = streams.read_output ? out[1] : ::open("/dev/null", O_WRONLY);
      const int error = streams.error_through_pipe
                            ? err[1]
                            : ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (::chdir(dir.c_str()) != 0 || screen < 0 || error < 0) ::_exit(127);
      if (streams.file_size_limit != 0) {
        const rlimit limit{streams.file_size_limit, streams.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
      }
      StartSignalsAsAsked(streams.ignored_signals);
      ::dup2(in[0], 0);
      ::dup2(screen, 1);
      ::dup2(streams.error_to_output ? screen : error, 2);
      for (int fd : {in[1], out[0], err[0]}) {
        if (fd >= 0) ::close(fd);
      }
      ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    keys_ = in[1];
    if (streams.read_output) {
      ::close(out[1]);
      output_ = out[0];
    }
    error_ = err[0];
    error_filler_ = err[1];
    Type(keys);
  }
  ~PipedRun() {
    if (pid_ > 0) Kill();
    for (int fd : {keys_, output_, error_, error_filler_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  void Type(const std::string& keys) {
    if (::write(keys_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) Kill();
  }
  // Reads the standard output until it holds `text`; false when the
  // program ends or a minute passes first.
  bool ReadOutputUntil(const std::string& text) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (seen.find(text) == std::string::npos) {
      pollfd p{output_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready < 0 || std::chrono::steady_clock::now() > deadline) return false;
      if (ready == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) return false;  // the program has ended
      seen.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }
  // The reader goes away: the program's next write to its standard output
  // fails.
  void CloseOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
  }
  // Fills the standard output pipe until it takes no more byte, through
  // a write end of the test's own: the reader has stopped reading, and the
  // program's next screen waits in its write. How many bytes it took.
  size_t FillOutputPipe() const {
    const std::string end = "/proc/" + std::to_string(pid_) + "/fd/1";
    const int filler = ::open(end.c_str(), O_WRONLY | O_NONBLOCK);
    const size_t filled = Fill(filler);
    if (filler >= 0) ::close(filler);
    return filled;
  }
  // Fills the standard error pipe until it takes no more byte; how many
  // it took. The program's end of the pipe shares its flags: it is
  // blocking again afterwards.
  size_t FillErrorPipe() {
    const int flags = ::fcntl(error_filler_, F_GETFL);
    ::fcntl(error_filler_, F_SETFL, flags | O_NONBLOCK);
    const size_t filled = Fill(error_filler_);
    ::fcntl(error_filler_, F_SETFL, flags);
    ::close(error_filler_);
    error_filler_ = -1;
    return filled;
  }
  // Everything the standard error pipe holds, up to the program's end.
  std::string DrainError() {
    std::string all;
    char chunk[4096];
    for (ssize_t n; (n = ::read(error_, chunk, sizeof chunk)) > 0;) {
      all.append(chunk, static_cast<size_t>(n));
    }
    return all;
  }
  // Whether the program waits in a write to a full pipe, within 5 s.
  bool WaitBlockedInPipeWrite() const { return WaitAsleepIn({"pipe_write"}, 5000); }
  // Whether the program sleeps, within `ms`, in a kernel function whose
  // name holds one of `places` (its wait channel).
  bool WaitAsleepIn(const std::vector<std::string>& places, int ms) const {
    const std::string wchan = "/proc/" + std::to_string(pid_) + "/wchan";
    for (int i = 0; i < ms; ++i) {
      std::ifstream in(wchan);
      std::string where;
      std::getline(in, where);
      for (const std::string& place : places) {
        if (where.find(place) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Whether the program has put its handler on SIGTERM, within 5 s.
  bool WaitForHandlers() const {
    return WaitFor([](const Masks& m) { return (m.caught >> (SIGTERM - 1) & 1) != 0; });
  }
  // Whether `sig` has reached the program's handler, within 5 s. Two
  // signals pending at once reach it lowest number first, whatever order
  // they were sent in.
  bool WaitDelivered(int sig) const {
    return WaitFor([sig](const Masks& m) { return (m.pending >> (sig - 1) & 1) == 0; });
  }
  void Signal(int sig) const { ::kill(pid_, sig); }
  // The wait status once the program has ended.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
  }
  // The wait status once the program has ended, or, when it has not ended
  // within `limit`, the status of its end by SIGKILL.
  int WaitAtMost(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) ::kill(pid_, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = 0;
    return status;
  }

 private:
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }

  // In the child, before the program is started: a handler does not
  // outlive exec, an ignored signal and the mask do.
  static void StartSignalsAsAsked(const std::vector<int>& ignored) {
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
    }
    for (int sig : ignored) ::signal(sig, SIG_IGN);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
  }

  // Writes to a pipe through a non-blocking write end until it is full.
  static size_t Fill(int filler) {
    const std::string chunk(4096, '.');
    size_t filled = 0;
    for (ssize_t n; (n = ::write(filler, chunk.data(), chunk.size())) > 0;) {
      filled += static_cast<size_t>(n);
    }
    return filled;
  }

  // The signal masks of /proc/PID/status.
  struct Masks {
    uint64_t caught = 0;
    uint64_t pending = 0;  // to the thread or the process
  };
  template <typename Ready>
  bool WaitFor(Ready ready) const {
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    for (int i = 0; i < 5000 && pid_ > 0; ++i) {
      std::ifstream in(status);
      Masks m;
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("State:\tZ", 0) == 0) return true;  // ended: nothing more comes
        const auto mask = [&line] { return std::stoull(line.substr(7), nullptr, 16); };
        if (line.rfind("SigCgt:", 0) == 0) m.caught = mask();
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) m.pending |= mask();
      }
      if (ready(m)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  pid_t pid_ = -1;
  int keys_ = -1;
  int output_ = -1;
  int error_ = -1;
  int error_filler_ = -1;
};

}  // namespace vellorin

#endif  // VELLORIN_TESTS_SUPPORT_PIPED_RUN_H_
