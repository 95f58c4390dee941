// The signals a run answers. SIGINT is Ctrl-Break on this platform: it
// reaches the program when Ctrl-C is pressed while standard input is not
// the raw terminal (a pipe), or from kill -INT. SIGTERM and SIGHUP ask the
// run to end. Each handler only sets a flag; the keyboard readers turn a
// break into the cancel key, and the console ends the run on a
// termination at its next look at the keyboard, as the cancel key does.
#ifndef VELLORIN_CONSOLE_BREAK_KEY_H_
#define VELLORIN_CONSOLE_BREAK_KEY_H_

namespace vellorin {

// Installs the handlers (without SA_RESTART, so a blocked read returns).
// Once the run has begun to end, further signals only wait with it: a
// second SIGTERM or SIGHUP, like a second break, never cuts the closing
// of the tables short, and the run's exit code stays that of its first
// end.
void InstallSignalHandlers();
// True while a break waits to be taken.
bool BreakPending();
// True once for each break; clears it.
bool TakeBreak();
// The first termination signal (SIGTERM or SIGHUP) that came, 0 while
// none did. It stays: the run is ending.
int TerminationSignal();
// True after a SIGHUP, first or not: the terminal is gone, nothing more
// is drawn on it.
bool HungUp();
// True while a break or a termination waits: a wait for input returns.
inline bool SignalPending() { return BreakPending() || TerminationSignal() != 0; }

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_BREAK_KEY_H_
