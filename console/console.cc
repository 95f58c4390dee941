// The console's operations on the screen model, the one-field input and
// the keyboard: the 49-key buffer, the poll while the stages work and the
// cancel key. The screen reaches the user only through Present().
#include "console/console.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "console/break_key.h"
#include "console/field_editor.h"

namespace vellorin {

namespace {

// Poll() looks at the clock only every kPollStride calls and at the
// keyboard at most every kPollIntervalMs, so a tight loop pays for an
// increment and a compare.
constexpr uint32_t kPollStride = 32;
constexpr int64_t kPollIntervalMs = 20;

constexpr int kInsertRow = 0;
constexpr int kInsertCol = 60;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Console::Console(Display& display, KeyInput& keys)
    : display_(display), keys_(keys), screen_(display.Rows(), display.Cols()) {}

void Console::Clear() { screen_.Clear(); }

void Console::BlankRowPart(int row, int col) { screen_.BlankRowPart(row, col); }

void Console::SetPos(int row, int col) { screen_.SetCursor(row, col); }

void Console::Say(int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    screen_.Put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), kStandard);
  }
  screen_.SetCursor(row, col + static_cast<int>(text.size()));
}

void Console::Stream(std::string_view piece) {
  int row = screen_.cursor_row();
  int col = screen_.cursor_col();
  const auto next_row = [&] {
    col = 0;
    if (row + 1 >= screen_.rows()) {
      screen_.ScrollUp();
      row = screen_.rows() - 1;
    } else {
      ++row;
    }
  };
  for (char c : piece) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      next_row();
    } else {
      // Positioned text may have left the cursor beyond the edge; the
      // byte then goes where the next row begins.
      if (col >= screen_.cols()) next_row();
      screen_.Put(row, col, static_cast<uint8_t>(c), kStandard);
      if (++col >= screen_.cols()) next_row();
    }
  }
  screen_.SetCursor(row, col);
}

Value Console::Input(int row, int col, std::string_view question, const Value& value) {
  Say(row, col, question);
  const int field_row = Row();
  const int field_col = Col() + 1;
  FieldEditor editor(value);
  const auto draw = [&](const std::string& text, Attr attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      screen_.Put(field_row, field_col + static_cast<int>(i),
                  static_cast<uint8_t>(text[i]), attr);
    }
  };
  draw(editor.text(), kUnselected);
  FieldEditor::Outcome outcome = FieldEditor::Outcome::kGoesOn;
  while (outcome == FieldEditor::Outcome::kGoesOn) {
    draw(editor.text(), kEnhanced);
    screen_.SetCursor(field_row, field_col + editor.cursor());
    const int key = ReadKey();
    if (key == kKeyInsert) {
      insert_mode_ = !insert_mode_;
      Say(kInsertRow, kInsertCol, insert_mode_ ? "Ins" : "   ");
      continue;
    }
    outcome = editor.Apply(key, insert_mode_);
  }
  Value result = editor.Result(outcome);
  draw(editor.Shown(result), kUnselected);
  screen_.SetCursor(Rows() - 2, 0);
  return result;
}

int Console::ReadRawKey() {
  EndIfEnding();
  // Shown before every key is taken, also one typed ahead: a scripted run
  // prints each screen that asks for a key.
  Present(Moment::kWaiting);
  EndIfEnding();  // a screen that cannot be written is the end too
  if (!buffer_.empty()) {
    const int key = buffer_.front();
    buffer_.pop_front();
    return key;
  }
  for (;;) {
    const std::optional<int> key = keys_.Read(true);
    // The driver's wait returns for a signal; a cancel key that it read
    // before any signal came is the first end, and its caller ends with it.
    if (key != kKeyCancel) EndIfEnding();
    if (!key) return kKeyEof;  // a driver that cannot wait has nothing more
    if (*key != kKeyNone) return *key;
  }
}

int Console::ReadKey() {
  const int key = ReadRawKey();
  if (key == kKeyCancel || key == kKeyEof) Cancel();
  return key;
}

void Console::Poll() {
  if (poll_counter_++ % kPollStride != 0) return;
  const int64_t now = NowMs();
  if (last_poll_ms_ != 0 && now - last_poll_ms_ < kPollIntervalMs) return;
  last_poll_ms_ = now;
  const bool keyboard = keys_.IsKeyboard();
  for (;;) {
    EndIfEnding();
    if (!keyboard && buffer_.size() >= kBufferKeys) break;
    const std::optional<int> key = keys_.Read(false);
    if (!key || *key == kKeyEof) break;  // the next key read meets the end
    if (*key == kKeyCancel) Cancel();
    if (*key != kKeyNone) PushKey(*key);
  }
  if (screen_.version() != presented_version_) {
    Present(Moment::kWorking);
    EndIfEnding();
  }
}

void Console::PushKey(int key) {
  if (buffer_.size() < kBufferKeys) buffer_.push_back(key);
}

void Console::EndIfEnding() {
  if (output_error_ != 0) Cancel(output_error_ == EPIPE ? 128 + SIGPIPE : 1);
  if (const int sig = EndSignal()) Cancel(sig == SIGINT ? 0 : 128 + sig);
}

void Console::Cancel(int exit_code) {
  if (on_cancel_) on_cancel_(exit_code);
  // The runtime always installs a handler, and it throws. Getting here
  // means it did not; unwinding still closes files and restores the
  // terminal, which terminating would not.
  throw std::logic_error("cancel key with no cancel handler that ends the run");
}

void Console::Present(Moment moment) {
  display_.Present(screen_, moment);
  presented_version_ = screen_.version();
  // A failed write is the run's end unless a signal began one before it.
  if (output_error_ == 0 && EndSignal() == 0) output_error_ = display_.WriteError();
}

}  // namespace vellorin
