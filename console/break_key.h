// Ctrl-Break on this platform: SIGINT, which reaches the program when
// Ctrl-C is pressed while standard input is not the raw terminal (a pipe),
// or from kill -INT. The handler only sets a flag; the keyboard readers
// turn it into the cancel key at their next look at the keyboard.
#ifndef VELLORIN_CONSOLE_BREAK_KEY_H_
#define VELLORIN_CONSOLE_BREAK_KEY_H_

namespace vellorin {

// Installs the handler (without SA_RESTART, so a blocked read returns).
void InstallBreakHandler();
// True while a break waits to be taken.
bool BreakPending();
// True once for each break; clears it.
bool TakeBreak();

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_BREAK_KEY_H_
