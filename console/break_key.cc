// The signal flags. A signal handler takes no context, so the flags are
// the one piece of process-wide state it needs.
#include "console/break_key.h"

namespace vellorin {
namespace {

volatile sig_atomic_t end_signal = 0;
volatile sig_atomic_t hung_up = 0;

// Whichever signal comes first is the end: a SIGTERM a moment after a
// break, before the console has looked at the keyboard, does not make the
// cancelled run a terminated one. Each handler holds the others off while
// it runs, so the first to run is the first that came. A signal that comes
// while the run ends, the first one's end included, is not acted on:
// killing the process then would leave a table half closed, its header
// not yet counting the records on disk. A run that never gets to end is
// left to SIGKILL.
extern "C" void OnEndSignal(int sig) {
  if (sig == SIGHUP) hung_up = 1;
  if (end_signal == 0) end_signal = sig;
}

// The end signals with a number of their own, in number order. The
// real-time signals follow them: their numbers are the C library's to
// fix, at run time (it keeps the lowest few for itself).
constexpr int kNumberedEndSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU, SIGVTALRM, SIGPROF,
#if defined(SIGIO)
    SIGIO,  // SIGPOLL where both are named
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

template <typename Visit>
void ForEachEndSignal(Visit visit) {
  for (int sig : kNumberedEndSignals) visit(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) visit(sig);
}

// Whoever started the program asked it not to be ended by `sig`: nohup
// ignores SIGHUP, a shell without job control ignores SIGINT and SIGQUIT
// in the commands it starts in the background.
bool IgnoredAtStart(int sig) {
  struct sigaction now {};
  return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = handler == SIG_IGN ? 0 : SA_RESTART;
  action.sa_mask = EndSignals();  // one handler at a time
  // Reports nothing: every signal here is one the system has, and the
  // handler of one that could not be set would never run anyway.
  (void)sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Install(SIGPIPE, SIG_IGN);
  Install(SIGXFSZ, SIG_IGN);
  ForEachEndSignal([](int sig) {
    if (!IgnoredAtStart(sig)) Install(sig, OnEndSignal);
  });
}

int EndSignal() { return end_signal; }

bool HungUp() { return hung_up != 0; }

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndSignal([&set](int sig) { sigaddset(&set, sig); });
  return set;
}

}  // namespace vellorin
