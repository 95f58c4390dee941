// The signal flags. A signal handler takes no context, so the flags are
// the one piece of process-wide state it needs.
#include "console/break_key.h"

#include <signal.h>

#include "console/display.h"

namespace vellorin {
namespace {

volatile sig_atomic_t break_pending = 0;
volatile sig_atomic_t termination = 0;

extern "C" void OnBreak(int) { break_pending = 1; }

extern "C" void OnTermination(int sig) {
  if (termination == 0) {
    termination = sig;
    return;
  }
  // Asked again before the run got to end: the default action, with the
  // terminal given back first (drawing nothing after a hangup).
  RestoreTerminalInHandler(termination != SIGHUP && sig != SIGHUP);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  raise(sig);  // blocked until this handler returns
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

bool HungUp() { return termination == SIGHUP; }

}  // namespace vellorin
