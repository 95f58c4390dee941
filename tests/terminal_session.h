// Runs the built program in a real terminal emulator (a detached tmux
// session of 80 by 24 on its own server) so a test can type keys and read
// the screen as a user would see it.
#ifndef VELLORIN_TESTS_TERMINAL_SESSION_H_
#define VELLORIN_TESTS_TERMINAL_SESSION_H_

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shell.h"

namespace vellorin {

inline bool HaveTmux() { return Shell("command -v tmux >/dev/null 2>&1 && echo yes") == "yes\n"; }

class TerminalSession {
 public:
  // Starts `program` in `dir`; when it ends, its exit code goes to
  // dir/.exit and the terminal's settings (stty -a) to dir/.stty.
  TerminalSession(const std::string& dir, const std::string& program)
      : dir_(dir), socket_("vellorin-test-" + std::to_string(::getpid()) + "-" +
                           std::to_string(reinterpret_cast<uintptr_t>(this) % 100000)) {
    Tmux("new-session -d -x 80 -y 24 -s main \"cd '" + dir + "' && '" + program +
         "' 2>'" + dir + "/.stderr'; echo \\$? > '" + dir + "/.exit.tmp'; stty -a > '" + dir +
         "/.stty'; mv '" + dir + "/.exit.tmp' '" + dir + "/.exit'; sleep 30\"");
  }
  ~TerminalSession() { Tmux("kill-server"); }

  // Keys in tmux's send-keys syntax ("Enter", "Escape", "C-c", or literal
  // text with -l).
  void Keys(const std::string& keys) { Tmux("send-keys -t main " + keys); }
  void Text(const std::string& text) { Tmux("send-keys -t main -l '" + text + "'"); }

  std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    std::istringstream in(Tmux("capture-pane -p -N -t main"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    rows.resize(24);
    return rows;
  }
  std::string Row(int r) { return Screen()[static_cast<size_t>(r)]; }
  // The terminal's settings as they are now (stty -a), while the program runs.
  std::string Settings() {
    return Shell("stty -a -F \"$(tmux -L " + socket_ +
                 " display-message -p -t main '#{pane_tty}')\" 2>&1");
  }
  // Where the terminal's cursor is: "column,row".
  std::string Cursor() { return Tmux("display-message -p -t main '#{cursor_x},#{cursor_y}'"); }

  // Waits until some row contains text; false after the timeout.
  bool WaitForAnyRow(const std::string& text, int seconds = 20) {
    for (int i = 0; i < seconds * 20; ++i) {
      for (const std::string& row : Screen()) {
        if (row.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Waits until row r contains text; false after the timeout.
  bool WaitFor(int r, const std::string& text, int seconds = 20) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (Row(r).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits for the program to end; its exit code, or -1 after the timeout.
  int WaitExit(int seconds = 60) {
    for (int i = 0; i < seconds * 20; ++i) {
      std::ifstream in(dir_ + "/.exit");
      int code;
      if (in >> code) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
 private:
  std::string Tmux(const std::string& args) {
    return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }
  std::string dir_;
  std::string socket_;
};

}  // namespace vellorin

#endif  // VELLORIN_TESTS_TERMINAL_SESSION_H_
