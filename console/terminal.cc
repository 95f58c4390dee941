// The terminal drivers: raw keyboard input through termios, decoded by
// key_decoder, and a display that renders the screen model with ANSI
// sequences, one write() per frame, only the rows that changed. The
// terminal is given back on every way out: Restore(), and an atexit
// fallback. After a hangup the terminal is gone: nothing more is drawn,
// only its settings are put back.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/fd_io.h"
#include "console/break_key.h"
#include "console/glyphs.h"
#include "console/key_decoder.h"

namespace vellorin {

namespace {

// ---------------------------------------------------------------------
// Emergency restore. An atexit function takes no context, so what it
// needs lives here, the one piece of process-wide state of the console:
// the settings to put back and the bytes that show the cursor again.
// ---------------------------------------------------------------------
struct EmergencyState {
  volatile sig_atomic_t termios_armed = 0;
  int in_fd = -1;
  termios saved{};
  volatile sig_atomic_t display_armed = 0;
  int out_fd = -1;
  char tail[48] = {};
  size_t tail_len = 0;
  bool exit_fallback = false;
};
EmergencyState emergency;

void EmergencyRestore(bool draw) {
  if (emergency.display_armed) {
    emergency.display_armed = 0;
    if (draw) {
      ssize_t ignored = write(emergency.out_fd, emergency.tail, emergency.tail_len);
      (void)ignored;
    }
  }
  if (emergency.termios_armed) {
    emergency.termios_armed = 0;
    tcsetattr(emergency.in_fd, TCSANOW, &emergency.saved);
  }
}

extern "C" void OnExit() { EmergencyRestore(!HungUp()); }

void InstallExitFallback() {
  if (emergency.exit_fallback) return;
  emergency.exit_fallback = true;
  std::atexit(OnExit);
}

// ---------------------------------------------------------------------
// Raw mode and keys
// ---------------------------------------------------------------------

// Raw mode for the life of the object: no echo, no line editing, no
// signals from the keyboard (Ctrl-C arrives as a byte). Output processing
// goes off only where the screen is drawn on this terminal: when the
// screen goes to a pipe, what the pipe's reader (tee) writes to the
// terminal needs its line feeds turned into new lines.
class RawMode {
 public:
  RawMode(int fd, bool screen_here) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    if (screen_here) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;  // read() only after poll() said there is input
    raw.c_cc[VTIME] = 0;
    emergency.in_fd = fd_;
    emergency.saved = saved_;
    emergency.termios_armed = 1;
    InstallExitFallback();
    active_ = tcsetattr(fd_, TCSAFLUSH, &raw) == 0;
    if (!active_) emergency.termios_armed = 0;
  }
  ~RawMode() { Restore(); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  void Restore() {
    if (!active_) return;
    active_ = false;
    emergency.termios_armed = 0;
    tcsetattr(fd_, TCSAFLUSH, &saved_);
  }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// How long a lone ESC may wait for the rest of a sequence: a terminal
// sends a sequence at once, a person cannot type the next key this fast.
constexpr int kEscapeWaitMs = 50;

class TerminalKeys : public KeyInput {
 public:
  TerminalKeys(int fd, bool screen_here) : fd_(fd), raw_(fd, screen_here) {}

  std::optional<int> Read(bool wait) override {
    for (;;) {
      if (SignalPending()) return kKeyNone;  // the console ends the run
      if (!pending_.empty()) {
        DecodeResult r = DecodeKey(pending_, !eof_);
        if (r.need_more) {
          if (WaitReadable(fd_, kEscapeWaitMs) && Fill()) continue;
          r = DecodeKey(pending_, false);
        }
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(r.consumed));
        if (r.key == kKeyNone) continue;
        return r.key;
      }
      if (eof_) return kKeyEof;
      if (!WaitReadable(fd_, wait ? -1 : 0)) return std::nullopt;
      if (SignalPending()) continue;
      Fill();
    }
  }

  void Restore() override { raw_.Restore(); }
  bool IsKeyboard() const override { return true; }

 private:
  // Reads what is there; false (and eof_) when the terminal has gone.
  bool Fill() {
    unsigned char bytes[256];
    for (;;) {
      const ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n > 0) {
        pending_.insert(pending_.end(), bytes, bytes + n);
        return true;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
      eof_ = true;
      return false;
    }
  }

  int fd_;
  RawMode raw_;
  std::vector<unsigned char> pending_;
  bool eof_ = false;
};

// ---------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------

// PC colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey) in ANSI order.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(Attr attr) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 15;
  const int fg_code = (fg >= 8 ? 90 : 30) + kAnsiColour[fg & 7];
  const int bg_code = (bg >= 8 ? 100 : 40) + kAnsiColour[bg & 7];
  return "\x1b[0;" + std::to_string(fg_code) + ";" + std::to_string(bg_code) + "m";
}

std::string MoveTo(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";
constexpr const char* kResetColours = "\x1b[0m";
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1000l\x1b[?1006l";

class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(int fd) : fd_(fd), writer_(fd) {
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows_ = ws.ws_row;
      cols_ = ws.ws_col;
    }
    const std::string tail = kResetColours + MoveTo(rows_ - 1, 0) + kShowCursor;
    const size_t n = std::min(tail.size(), sizeof emergency.tail);
    std::memcpy(emergency.tail, tail.data(), n);
    emergency.tail_len = n;
    emergency.out_fd = fd_;
    emergency.display_armed = 1;
    InstallExitFallback();
  }
  ~TerminalDisplay() override { Restore(); }

  int Rows() const override { return rows_; }
  int Cols() const override { return cols_; }

  void Present(const Screen& screen, Moment) override {
    if (restored_ || write_error_ != 0 || GoneAfterHangup()) return;
    std::string out;
    const bool full = shown_.empty();
    if (full) shown_.resize(static_cast<size_t>(rows_ * cols_));
    for (int r = 0; r < rows_; ++r) AppendRowIfChanged(screen, r, full, out);
    const int row = std::clamp(screen.cursor_row(), 0, rows_ - 1);
    const int col = std::clamp(screen.cursor_col(), 0, cols_ - 1);
    const bool visible = screen.cursor_visible();
    if (screen.wants_mouse() != mouse_) {
      mouse_ = screen.wants_mouse();
      out += mouse_ ? kMouseOn : kMouseOff;
    }
    if (out.empty() && !full && row == cursor_row_ && col == cursor_col_ &&
        visible == cursor_visible_) {
      return;
    }
    cursor_row_ = row;
    cursor_col_ = col;
    cursor_visible_ = visible;
    // A terminal that stops taking output (its window or connection
    // stalled) holds the write until an end signal comes; nothing more is
    // drawn after that.
    write_error_ = WriteUnlessEnding(writer_.fd(), kHideCursor + out + MoveTo(row, col) +
                                                       (visible ? kShowCursor : ""));
  }

  void Restore() override {
    if (restored_ || GoneAfterHangup()) return;
    restored_ = true;
    emergency.display_armed = 0;
    if (write_error_ != 0) return;  // the terminal takes nothing more
    // The last write: the run has ended, whatever it meets.
    (void)WriteUnlessEnding(writer_.fd(), std::string(mouse_ ? kMouseOff : "") +
                                              kResetColours + MoveTo(rows_ - 1, 0) +
                                              kShowCursor);
  }

  int WriteError() const override { return write_error_; }

 private:
  bool GoneAfterHangup() {
    if (!HungUp()) return false;
    restored_ = true;
    emergency.display_armed = 0;
    return true;
  }

  // The first frame draws every row: what the terminal shows is unknown.
  void AppendRowIfChanged(const Screen& screen, int r, bool force, std::string& out) {
    Cell* shown = &shown_[static_cast<size_t>(r * cols_)];
    bool same = !force;
    for (int c = 0; c < cols_ && same; ++c) same = shown[c] == screen.At(r, c);
    if (same) return;
    out += MoveTo(r, 0);
    int attr = -1;  // forces the colours of the row's first cell
    for (int c = 0; c < cols_; ++c) {
      const Cell& cell = screen.At(r, c);
      if (cell.attr != attr) {
        out += Sgr(cell.attr);
        attr = cell.attr;
      }
      out += GlyphUtf8(cell.ch);
      shown[c] = cell;
    }
  }

  int fd_;
  OwnWriter writer_;
  int rows_ = 24;
  int cols_ = 80;
  std::vector<Cell> shown_;  // what the terminal shows; empty before frame 1
  int cursor_row_ = -1;
  int cursor_col_ = -1;
  bool cursor_visible_ = true;
  bool mouse_ = false;
  bool restored_ = false;
  int write_error_ = 0;
};

}  // namespace

std::unique_ptr<Display> NewTerminalDisplay(int fd) {
  return std::make_unique<TerminalDisplay>(fd);
}

std::unique_ptr<KeyInput> NewTerminalKeys(int fd, bool screen_here) {
  return std::make_unique<TerminalKeys>(fd, screen_here);
}

}  // namespace vellorin
