// The two halves of a console driver: a Display that shows the screen
// model, and a KeyInput that gives keys. Each has a terminal driver, a
// stream driver (for pipes) and an in-memory one for tests.
#ifndef VELLORIN_CONSOLE_DISPLAY_H_
#define VELLORIN_CONSOLE_DISPLAY_H_

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/key.h"
#include "console/screen.h"

namespace vellorin {

// Why the screen is being shown: the program waits for a key, it is busy
// working (shown now and then so notices appear), or the run ends.
enum class Moment { kWaiting, kWorking, kEnd };

class Display {
 public:
  virtual ~Display() = default;
  // The size of the console when the program starts.
  virtual int Rows() const = 0;
  virtual int Cols() const = 0;
  virtual void Present(const Screen& screen, Moment moment) = 0;
  // Gives the terminal back as it was found; safe to call more than once.
  virtual void Restore() {}
  // The error of the first write to the output that failed (EPIPE when
  // its reader has gone), 0 while none did. Nothing is written after it.
  virtual int WriteError() const { return 0; }
};

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // The next key. With wait, blocks until one comes; without, returns
  // nullopt when none is pending. kKeyEof once input has ended; kKeyNone,
  // at once, once a signal has come (the console ends the run).
  virtual std::optional<int> Read(bool wait) = 0;
  virtual void Restore() {}
  // A keyboard loses the keys pressed while the keyboard buffer is full.
  // A stream (a pipe, a script) is read only while the buffer has room, so
  // none of its typed-ahead keys is lost.
  virtual bool IsKeyboard() const { return false; }
};

// Test drivers: the screen is inspected directly, keys come from a script.
class MemoryDisplay : public Display {
 public:
  MemoryDisplay(int rows = 24, int cols = 80) : rows_(rows), cols_(cols) {}
  int Rows() const override { return rows_; }
  int Cols() const override { return cols_; }
  void Present(const Screen&, Moment moment) override { ++presents_; last_ = moment; }
  int presents() const { return presents_; }

 private:
  int rows_, cols_;
  int presents_ = 0;
  Moment last_ = Moment::kWorking;
};

class ScriptedKeys : public KeyInput {
 public:
  ScriptedKeys() = default;
  // Each character of the text is one key ("\r" is Enter).
  explicit ScriptedKeys(const std::string& text) { Type(text); }
  void Type(const std::string& text) {
    for (unsigned char c : text) keys_.push_back(c);
  }
  void Press(int code) { keys_.push_back(code); }
  std::optional<int> Read(bool wait) override {
    if (keys_.empty()) return wait ? std::optional<int>(kKeyEof) : std::nullopt;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  size_t pending() const { return keys_.size(); }

 private:
  std::deque<int> keys_;
};

// Terminal and stream drivers, chosen by main from isatty.
std::unique_ptr<Display> NewTerminalDisplay(int fd);
std::unique_ptr<Display> NewStreamDisplay(int fd, int rows = 24, int cols = 80);
// `screen_here`: the terminal display draws on this same terminal.
std::unique_ptr<KeyInput> NewTerminalKeys(int fd, bool screen_here);
std::unique_ptr<KeyInput> NewStreamKeys(int fd);

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_DISPLAY_H_
