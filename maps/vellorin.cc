// The program's entry: makes sure the standard streams are open, picks the
// console drivers (a terminal, or plain streams when input or output is
// redirected) and runs the process in the working directory. The program
// takes no arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "console/break_key.h"
#include "console/display.h"
#include "console/fd_io.h"
#include "maps/program.h"
#include "tables/clock.h"
#include "tables/file_system.h"

namespace {

// Whether two descriptors write to the same pipe, terminal or file.
bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

int main() {
  using namespace vellorin;
  // Without /dev/null a closed standard stream could only be a table.
  if (!OpenClosedStandardStreams()) return 1;
  InstallSignalHandlers();
  std::unique_ptr<Display> display =
      ::isatty(STDOUT_FILENO) ? NewTerminalDisplay(STDOUT_FILENO) : NewStreamDisplay(STDOUT_FILENO);
  std::unique_ptr<KeyInput> keys =
      ::isatty(STDIN_FILENO)
          ? NewTerminalKeys(STDIN_FILENO,
                            ::isatty(STDOUT_FILENO) && SameFile(STDIN_FILENO, STDOUT_FILENO))
          : NewStreamKeys(STDIN_FILENO);
  std::unique_ptr<FileSystem> fs = NewPosixFileSystem();
  SystemClock clock;
  return RunProgram(*display, *keys, *fs, clock, [&display](std::string_view text) {
    // The last thing the run does: a standard error stream that fails
    // leaves nobody to tell, and the exit code is that of the run's end.
    // A slow reader gets the whole message, also when further signals
    // come. But where the screen's reader had stopped reading when the
    // end signal came, a message to the same place would wait for it
    // forever: it gets what is taken at once.
    if (display->WriteError() == kCutByEnd && SameFile(STDOUT_FILENO, STDERR_FILENO)) {
      const OwnWriter error(STDERR_FILENO);
      (void)WriteUnlessEnding(error.fd(), text);
    } else {
      (void)WriteAll(STDERR_FILENO, text);
    }
  });
}
