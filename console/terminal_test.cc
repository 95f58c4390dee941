// The terminal drivers on a pseudo-terminal: raw mode on and off again
// (also when the process is killed after a termination signal), sequences decoded as they arrive, a
// lone ESC, and frames that redraw only what changed; and a display, on a
// terminal or a pipe, whose reader has stopped reading.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "console/break_key.h"
#include "console/display.h"
#include "console/fd_io.h"

namespace vellorin {
namespace {

// A pseudo-terminal: the program's side is `slave`, the user's `master`.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  tcflag_t LocalFlags() const {
    termios t{};
    tcgetattr(slave, &t);
    return t.c_lflag;
  }
  std::string Drain() const {
    std::string out;
    char buf[8192];
    fcntl(master, F_SETFL, O_NONBLOCK);
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  int master = -1;
  int slave = -1;
};

// The wait status of a child once it has ended, or, when it has not ended
// within `seconds`, the status of its end by SIGKILL.
int WaitAtMost(pid_t child, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return status;
}

// Whether a process sleeps (in a write that waits), within 5 s.
bool WaitAsleep(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 5000; ++i) {
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    const size_t state = line.rfind(") ");
    if (state != std::string::npos && line.compare(state + 2, 1, "S") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(TerminalKeysTest, RawModeDecodesAndIsRestored) {
  Pty pty;
  const tcflag_t cooked = ICANON | ECHO | ISIG;
  ASSERT_EQ(pty.LocalFlags() & cooked, cooked);
  auto keys = NewTerminalKeys(pty.slave, true);
  EXPECT_EQ(pty.LocalFlags() & cooked, 0u);
  EXPECT_TRUE(keys->IsKeyboard());
  EXPECT_EQ(keys->Read(false), std::nullopt);
  pty.Type("x\x1b[A\x1b[1;5C\x03\x7f\r\xc3\xa9");
  const int want[] = {'x', kKeyUp, kKeyCtrlRight, kKeyCancel, kKeyBackspace,
                      kKeyEnter, 0xE9};
  for (int k : want) EXPECT_EQ(keys->Read(true), k);
  pty.Type("\x1b");  // a lone Esc is known after a short wait
  EXPECT_EQ(keys->Read(true), kKeyEsc);
  keys->Restore();
  EXPECT_EQ(pty.LocalFlags() & cooked, cooked);
}

// The keys' raw mode switches output processing off only for a screen
// drawn on the same terminal; lines that another program writes there
// (the reader of a screen sent to a pipe) keep their new lines.
TEST(TerminalKeysTest, OutputProcessingGoesOffOnlyForAScreenDrawnThere) {
  for (const bool screen_here : {true, false}) {
    SCOPED_TRACE(screen_here ? "screen here" : "screen elsewhere");
    Pty pty;
    auto output_flags = [&] {
      termios t{};
      tcgetattr(pty.slave, &t);
      return t.c_oflag & static_cast<tcflag_t>(OPOST | ONLCR);
    };
    const tcflag_t cooked = output_flags();
    ASSERT_EQ(cooked, static_cast<tcflag_t>(OPOST | ONLCR));
    auto keys = NewTerminalKeys(pty.slave, screen_here);
    EXPECT_EQ(output_flags(), screen_here ? ONLCR : cooked);
    EXPECT_EQ(pty.LocalFlags() & static_cast<tcflag_t>(ICANON | ECHO), 0u);
    keys->Restore();
    EXPECT_EQ(output_flags(), cooked);
  }
}

// SIGTERM while the program waits for a key: the wait returns so the run
// can end; a second SIGTERM, or a break, while it ends changes nothing:
// the run ends by itself and gives the terminal back.
TEST(TerminalKeysTest, TerminationEndsTheWaitAndFurtherSignalsWaitForTheEnd) {
  Pty pty;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallSignalHandlers();
    auto keys = NewTerminalKeys(pty.slave, true);
    auto display = NewTerminalDisplay(pty.slave);
    if (write(ready[1], "r", 1) != 1) _exit(2);
    if (keys->Read(true) != kKeyNone) _exit(3);
    raise(SIGTERM);
    raise(SIGINT);
    if (EndSignal() != SIGTERM) _exit(4);
    display->Restore();
    keys->Restore();
    _exit(7);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(kill(child, SIGTERM), 0);
  const int status = WaitAtMost(child, 5);  // a wait that never returns
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(pty.LocalFlags() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_NE(pty.Drain().find("\x1b[?25h"), std::string::npos);  // cursor shown
}

TEST(TerminalDisplayTest, DrawsAllOnceThenOnlyChangedRows) {
  Pty pty;
  winsize ws{};
  ws.ws_row = 5;
  ws.ws_col = 12;
  ASSERT_EQ(ioctl(pty.slave, TIOCSWINSZ, &ws), 0);
  auto display = NewTerminalDisplay(pty.slave);
  ASSERT_EQ(display->Rows(), 5);
  ASSERT_EQ(display->Cols(), 12);
  Screen screen(5, 12);
  screen.Put(1, 0, 'A', kStandard);
  screen.Put(1, 1, 0xDA, kBoxColour);
  screen.SetCursor(2, 40);  // beyond the edge: clamped
  display->Present(screen, Moment::kWaiting);
  std::string frame = pty.Drain();
  for (int r = 1; r <= 5; ++r) {
    EXPECT_NE(frame.find("\x1b[" + std::to_string(r) + ";1H"), std::string::npos) << r;
  }
  EXPECT_NE(frame.find("\x1b[0;37;40mA\x1b[0;97;41m\xe2\x94\x8c\x1b[0;37;40m "),
            std::string::npos);
  EXPECT_EQ(frame.substr(frame.size() - 13), "\x1b[3;12H\x1b[?25h");

  display->Present(screen, Moment::kWaiting);
  EXPECT_EQ(pty.Drain(), "");  // nothing changed, nothing written

  screen.Put(3, 5, 'z', kStandard);
  screen.ShowCursor(false);
  display->Present(screen, Moment::kWorking);
  frame = pty.Drain();
  EXPECT_NE(frame.find("\x1b[4;1H"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[2;1H"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[?25h"), std::string::npos);  // stays hidden

  display->Restore();
  EXPECT_EQ(pty.Drain(), "\x1b[0m\x1b[5;1H\x1b[?25h");
  display->Restore();
  EXPECT_EQ(pty.Drain(), "");
}

// A terminal or a pipe whose reader has stopped reading: the display's
// write waits until SIGTERM comes, which ends it; the display writes
// nothing more (giving the terminal back included) and reports the cut.
TEST(BlockedOutputTest, AnEndSignalEndsAWriteThatWaits) {
  for (const bool terminal : {true, false}) {
    Pty pty;
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const int out = terminal ? pty.slave : pipe_fds[1];
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallSignalHandlers();
      auto display = terminal ? NewTerminalDisplay(out) : NewStreamDisplay(out);
      Screen screen(display->Rows(), display->Cols());
      // Every frame differs from the one before in every cell.
      for (int frame = 0; display->WriteError() == 0; ++frame) {
        for (int r = 0; r < screen.rows(); ++r) {
          for (int c = 0; c < screen.cols(); ++c) {
            screen.Put(r, c, static_cast<uint8_t>('a' + (frame + r) % 26), kStandard);
          }
        }
        display->Present(screen, Moment::kWaiting);
      }
      display->Restore();
      _exit(display->WriteError() == kCutByEnd && EndSignal() == SIGTERM ? 7 : 3);
    }
    // Nothing is ever read from the pipe or the terminal.
    EXPECT_TRUE(WaitAsleep(child)) << (terminal ? "terminal" : "pipe");
    ASSERT_EQ(kill(child, SIGTERM), 0);
    const char* const name = terminal ? "terminal" : "pipe";
    const int status = WaitAtMost(child, 5);
    EXPECT_TRUE(WIFEXITED(status)) << name << ": killed by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 7) << name;
    }
    close(pipe_fds[0]);
    close(pipe_fds[1]);
  }
}

}  // namespace
}  // namespace vellorin
