// The signals a run answers. SIGINT is Ctrl-Break on this platform: it
// reaches the program when Ctrl-C is pressed while standard input is not
// the raw terminal (a pipe), or from kill -INT. SIGTERM and SIGHUP ask the
// run to end, and so does every other signal whose default is to end the
// process without a fault of its own: SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGSTKFLT, SIGXCPU (a processor time limit, which SIGKILL follows),
// SIGVTALRM, SIGPROF, SIGIO (SIGPOLL), SIGPWR (sent by some power-supply
// daemons) and the real-time signals SIGRTMIN to SIGRTMAX. An end signal
// that is ignored when the program starts stays ignored: that is how nohup
// keeps SIGHUP away, and how a shell without job control keeps SIGINT and
// SIGQUIT from its background commands. SIGPIPE is ignored: a reader of
// standard output that goes away makes the write fail, and the console
// ends the run on that failure as on a signal. SIGXFSZ is ignored too: the
// write past a file size limit fails, and its error box names the file.
// Each handler only notes its signal; the console ends the run at its next
// look at the keyboard, a break as the cancel key. The signals of a fault
// in the program (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS) keep their default: after one nothing the process holds can be
// trusted, its tables included.
#ifndef VELLORIN_CONSOLE_BREAK_KEY_H_
#define VELLORIN_CONSOLE_BREAK_KEY_H_

#include <signal.h>

namespace vellorin {

// Installs the handlers, on every end signal not ignored at start-up, with
// SA_RESTART: no call but a wait is cut short by a signal. Every wait for
// input goes through WaitReadable (fd_io.h), and every wait of a screen
// write for its reader through WriteUnlessEnding, which a signal always
// ends. Once a signal has come, the run is ending, and further signals
// only wait with it: a second SIGTERM, SIGHUP, break or any other end
// signal never cuts the closing of the tables short, and the run's message
// and exit code stay those of its first end.
void InstallSignalHandlers();
// The signal that ends the run: the first of the end signals (EndSignals())
// that came, 0 while none did. It stays: the run is ending.
int EndSignal();
// True after a SIGHUP, first or not: the terminal is gone, nothing more
// is drawn on it.
bool HungUp();
// True once a signal has come: a wait for input returns.
inline bool SignalPending() { return EndSignal() != 0; }
// The end signals above, for a wait that lets them in only while it waits.
// Those left ignored are in it too: one held off is dropped when let in.
sigset_t EndSignals();

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_BREAK_KEY_H_
