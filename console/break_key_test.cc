// Which signals the handlers take, over every signal the system has: each
// case runs in a child process of its own, since a handler and the flag it
// sets belong to the whole process, and the first signal is the end.
#include "console/break_key.h"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellorin {
namespace {

// What the system's default would do with a signal, written out from its
// table of signals rather than taken from the code under test.
enum class Default {
  kEnd,     // ends the process, not for a fault of its own
  kFault,   // a fault of the program: ends it, mostly with a core dump
  kNoEnd,   // ignored, stops or continues the process, or cannot be caught
  kIgnored  // ends the process, but the run ignores it
};

Default DefaultOf(int sig) {
  switch (sig) {
    case SIGSEGV:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGBUS:
    case SIGTRAP:
    case SIGSYS:
      return Default::kFault;
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGCONT:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGKILL:
      return Default::kNoEnd;
    case SIGPIPE:  // a failed write instead
    case SIGXFSZ:
      return Default::kIgnored;
    default:
      return Default::kEnd;
  }
}

// Every signal a program may handle: the C library keeps a few real-time
// signals below SIGRTMIN for itself, and refuses to tell about them.
std::vector<int> HandleableSignals() {
  std::vector<int> all;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0) all.push_back(sig);
  }
  return all;
}

std::string Name(int sig) { return std::to_string(sig) + " (" + strsignal(sig) + ")"; }

using Handler = void (*)(int);

Handler HandlerOf(int sig) {
  struct sigaction now {};
  return sigaction(sig, nullptr, &now) == 0 ? now.sa_handler : nullptr;
}

// Runs `check` in a child process that starts with every signal let in;
// its exit code, or 128 plus the number of the signal that ended it.
template <typename Check>
int InChild(Check check) {
  const pid_t child = fork();
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    _exit(check());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A signal that would end the process without a fault of its own ends the
// run instead: its handler notes it, and the waits let it in. The others
// keep what they had: the fault signals their default (or the sanitizers'
// handlers), those that do not end a process theirs. A case that fails
// gives its child's code: 2 not let in by the waits, 3 not noted, 4 not
// ignored, 5 changed, 128 plus the signal's number the child ended by it.
TEST(EndSignalsTest, EverySignalThatWouldEndTheProcessWithoutAFaultIsTheRunsEnd) {
  std::vector<std::string> faults;
  const std::vector<int> all = HandleableSignals();
  ASSERT_GE(all.size(), 31u + 2u);  // the numbered and some real-time ones
  for (int sig : all) {
    const Default d = DefaultOf(sig);
    const int code = InChild([sig, d] {
      if (d == Default::kEnd) signal(sig, SIG_DFL);  // whatever this process inherited
      const Handler before = HandlerOf(sig);
      InstallSignalHandlers();
      const sigset_t waits_let_in = EndSignals();
      const bool in_set = sigismember(&waits_let_in, sig) == 1;
      switch (d) {
        case Default::kEnd:
          if (!in_set) return 2;
          raise(sig);
          return EndSignal() == sig ? 0 : 3;
        case Default::kIgnored:
          return HandlerOf(sig) == SIG_IGN && !in_set ? 0 : 4;
        case Default::kFault:
        case Default::kNoEnd:
          return HandlerOf(sig) == before && !in_set ? 0 : 5;
      }
      return 6;
    });
    if (code != 0) faults.push_back(Name(sig) + ": " + std::to_string(code));
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// An end signal that is ignored when the program starts stays ignored, as
// nohup and a shell's background commands expect: it changes nothing. A
// case that fails gives its child's code: 2 caught, 3 noted.
TEST(EndSignalsTest, AnEndSignalIgnoredAtStartUpStaysIgnored) {
  std::vector<std::string> faults;
  for (int sig : HandleableSignals()) {
    if (DefaultOf(sig) != Default::kEnd) continue;
    const int code = InChild([sig] {
      signal(sig, SIG_IGN);
      InstallSignalHandlers();
      if (HandlerOf(sig) != SIG_IGN) return 2;
      raise(sig);
      return EndSignal() == 0 && !HungUp() ? 0 : 3;
    });
    if (code != 0) faults.push_back(Name(sig) + ": " + std::to_string(code));
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace vellorin
