// The console facility: clear screen, positioned text, the cursor, the
// one-field input, key reading through the 49-key keyboard buffer, and the
// cancel key. Line output reaches the screen through Stream(); the
// channels that decide whether it does live in channels.h.
#ifndef VELLORIN_CONSOLE_CONSOLE_H_
#define VELLORIN_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.h"
#include "console/key.h"
#include "console/screen.h"
#include "tables/numbers.h"

namespace vellorin {

class Console {
 public:
  Console(Display& display, KeyInput& keys);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  int Rows() const { return screen_.rows(); }
  int Cols() const { return screen_.cols(); }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Every cell blank in the standard colour; cursor at 0, 0.
  void Clear();
  // Cells of row from col to the right edge blank; the cursor stays.
  void BlankRowPart(int row, int col);
  void SetPos(int row, int col);
  int Row() const { return screen_.cursor_row(); }
  int Col() const { return screen_.cursor_col(); }
  // Positioned text: bytes written as they are, no wrap, no scroll; the
  // cursor is left just after the text, also beyond the last column.
  void Say(int row, int col, std::string_view text);
  // One piece of line output at the cursor: CR to column 0, LF to the next
  // row, a byte in the last column moves to the next row, scrolling at the
  // bottom.
  void Stream(std::string_view piece);

  // One-field input: question at (row, col), the field one column after
  // it, for a variable holding `value` (a text gives a character field as
  // wide as the text, a number a numeric field in its own form). Returns
  // the variable's value afterwards. The insert mode lasts the whole run.
  Value Input(int row, int col, std::string_view question, const Value& value);

  // Reads one key: the keyboard buffer first, then the driver (blocking;
  // the screen is presented, Moment::kWaiting, before it waits).
  // Returns kKeyCancel and kKeyEof as they come; callers decide. A signal,
  // or an output that cannot be written, ends the run here, as in Poll().
  int ReadRawKey();
  // Reads one key for a key wait or an input: the cancel key, and the end
  // of input, cancel the run through the cancel handler (which does not
  // return).
  int ReadKey();
  // Looks at the keyboard without waiting: pending keys go to the buffer
  // (at most 49; further keys are lost), the cancel key cancels, and the
  // run ends the same way once something outside it has begun the end:
  // a break (SIGINT), another end signal (SIGTERM, SIGHUP and the rest
  // that break_key.h lists), or an output that cannot be written (its
  // reader gone), whichever came first. Called often while the stages
  // work; cheap when called in a tight loop.
  void Poll();
  // The handler gets the exit code of the run: 0 for the cancel key and a
  // break, 128 plus the signal's number for another end signal, 128 plus
  // SIGPIPE's for an output whose reader has gone, 1 for an output that
  // fails otherwise.
  void SetCancelHandler(std::function<void(int exit_code)> handler) {
    on_cancel_ = std::move(handler);
  }
  // Fires the cancel handler. The runtime always sets one, and it throws
  // (ProcessExit); should it return, or be missing, Cancel() throws
  // std::logic_error so the run still unwinds.
  [[noreturn]] void Cancel(int exit_code = 0);

  bool insert_mode() const { return insert_mode_; }

  // Shows the screen now (the program is about to wait, or ends).
  void Present(Moment moment);

 private:
  void PushKey(int key);  // dropped when the buffer is full
  // Ends the run (Cancel) when a signal or a failed output has begun the
  // end, with the code of the one that came first.
  void EndIfEnding();

  Display& display_;
  KeyInput& keys_;
  Screen screen_;
  std::deque<int> buffer_;  // at most kBufferKeys
  bool insert_mode_ = false;
  std::function<void(int)> on_cancel_;
  uint32_t poll_counter_ = 0;
  int64_t last_poll_ms_ = 0;
  uint64_t presented_version_ = ~uint64_t{0};
  int output_error_ = 0;  // the display's failed write, when it came first
};

inline constexpr size_t kBufferKeys = 49;

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_CONSOLE_H_
