// The break flag. A signal handler takes no context, so the flag is the
// one piece of process-wide state it needs.
#include "console/break_key.h"

#include <signal.h>

namespace vellorin {
namespace {

volatile sig_atomic_t break_pending = 0;

extern "C" void OnBreak(int) { break_pending = 1; }

}  // namespace

void InstallBreakHandler() {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool BreakPending() { return break_pending != 0; }

bool TakeBreak() {
  if (break_pending == 0) return false;
  break_pending = 0;
  return true;
}

}  // namespace vellorin
