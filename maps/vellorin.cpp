// The program's entry: makes sure the standard streams are open, picks the
// console drivers (a terminal, or plain streams when input or output is
// redirected) and runs the process in the working directory. The program
// takes no arguments.
#include <unistd.h>

#include <memory>
#include <string_view>

#include "console/break_key.h"
#include "console/display.h"
#include "console/fd_io.h"
#include "maps/program.h"
#include "tables/clock.h"
#include "tables/file_system.h"

int main() {
  using namespace vellorin;
  // Without /dev/null a closed standard stream could only be a table.
  if (!OpenClosedStandardStreams()) return 1;
  InstallSignalHandlers();
  std::unique_ptr<Display> display =
      ::isatty(STDOUT_FILENO) ? NewTerminalDisplay(STDOUT_FILENO) : NewStreamDisplay(STDOUT_FILENO);
  std::unique_ptr<KeyInput> keys =
      ::isatty(STDIN_FILENO) ? NewTerminalKeys(STDIN_FILENO) : NewStreamKeys(STDIN_FILENO);
  std::unique_ptr<FileSystem> fs = NewPosixFileSystem();
  SystemClock clock;
  return RunProgram(*display, *keys, *fs, clock, [](std::string_view text) {
    // The last thing the run does: a standard error stream that fails
    // leaves nobody to tell, and the exit code is that of the run's end.
    (void)WriteAll(STDERR_FILENO, text);
  });
}
