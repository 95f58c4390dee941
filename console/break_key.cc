// The signal flags. A signal handler takes no context, so the flags are
// the one piece of process-wide state it needs.
#include "console/break_key.h"

#include <signal.h>

namespace vellorin {
namespace {

volatile sig_atomic_t break_pending = 0;
volatile sig_atomic_t termination = 0;
volatile sig_atomic_t hung_up = 0;

extern "C" void OnBreak(int) { break_pending = 1; }

// A signal that comes while the run ends, the first one's end included,
// is not acted on: killing the process then would leave a table half
// closed, its header not yet counting the records on disk. A run that
// never gets to end is left to SIGKILL.
extern "C" void OnTermination(int sig) {
  if (sig == SIGHUP) hung_up = 1;
  if (termination == 0) termination = sig;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);  // one termination handler at a time
  sigaddset(&action.sa_mask, SIGHUP);
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Install(SIGINT, OnBreak);
  Install(SIGTERM, OnTermination);
  Install(SIGHUP, OnTermination);
}

bool BreakPending() { return break_pending != 0; }

bool TakeBreak() {
  if (break_pending == 0) return false;
  break_pending = 0;
  return true;
}

int TerminationSignal() { return termination; }

bool HungUp() { return hung_up != 0; }

}  // namespace vellorin
