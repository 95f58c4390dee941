// The signals a run answers. SIGINT is Ctrl-Break on this platform: it
// reaches the program when Ctrl-C is pressed while standard input is not
// the raw terminal (a pipe), or from kill -INT. SIGTERM and SIGHUP ask the
// run to end. SIGPIPE is ignored: a reader of standard output that goes
// away makes the write fail, and the console ends the run on that failure
// as on a signal. Each handler only notes its signal; the console ends the
// run at its next look at the keyboard, a break as the cancel key.
#ifndef VELLORIN_CONSOLE_BREAK_KEY_H_
#define VELLORIN_CONSOLE_BREAK_KEY_H_

#include <signal.h>

namespace vellorin {

// Installs the handlers, with SA_RESTART: no call but a wait for input is
// cut short by a signal, and every wait for input goes through
// WaitReadable (fd_io.h), which a signal always ends. Once a signal has
// come, the run is ending, and further signals only wait with it: a
// second SIGTERM, SIGHUP or break never cuts the closing of the tables
// short, and the run's message and exit code stay those of its first end.
void InstallSignalHandlers();
// The signal that ends the run: the first of SIGINT, SIGTERM and SIGHUP
// that came, 0 while none did. It stays: the run is ending.
int EndSignal();
// True after a SIGHUP, first or not: the terminal is gone, nothing more
// is drawn on it.
bool HungUp();
// True once a signal has come: a wait for input returns.
inline bool SignalPending() { return EndSignal() != 0; }
// The signals above, for a wait that lets them in only while it waits.
sigset_t EndSignals();

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_BREAK_KEY_H_
