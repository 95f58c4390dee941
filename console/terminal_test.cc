// The terminal drivers on a pseudo-terminal: raw mode on and off again
// (also when the process is killed after a termination signal), sequences decoded as they arrive, a
// lone ESC, and frames that redraw only what changed.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/break_key.h"
#include "console/display.h"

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

TEST(TerminalKeysTest, RawModeDecodesAndIsRestored) {
  Pty pty;
  const tcflag_t cooked = ICANON | ECHO | ISIG;
  ASSERT_EQ(pty.LocalFlags() & cooked, cooked);
  auto keys = NewTerminalKeys(pty.slave);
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
    auto keys = NewTerminalKeys(pty.slave);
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

}  // namespace
}  // namespace vellorin
