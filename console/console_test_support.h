// Test drivers beyond those of display.h: a display that keeps a copy of
// the screen at every Present (so a test sees what was on screen while a
// key was awaited), keys that behave like a keyboard, and a console
// fixture whose cancel handler throws.
#ifndef VELLORIN_CONSOLE_CONSOLE_TEST_SUPPORT_H_
#define VELLORIN_CONSOLE_CONSOLE_TEST_SUPPORT_H_

#include <vector>

#include "console/console.h"
#include "console/display.h"

namespace vellorin {

class SnapshotDisplay : public MemoryDisplay {
 public:
  using MemoryDisplay::MemoryDisplay;
  void Present(const Screen& screen, Moment moment) override {
    MemoryDisplay::Present(screen, moment);
    frames.push_back(screen);
    moments.push_back(moment);
  }
  std::vector<Screen> frames;
  std::vector<Moment> moments;
};

// Loses keys beyond the keyboard buffer, as a real keyboard does.
class KeyboardKeys : public ScriptedKeys {
 public:
  using ScriptedKeys::ScriptedKeys;
  bool IsKeyboard() const override { return true; }
};

struct Cancelled {};

struct ConsoleFixture {
  ConsoleFixture() { console.SetCancelHandler([](int) { throw Cancelled{}; }); }
  SnapshotDisplay display;
  ScriptedKeys keys;
  Console console{display, keys};
};

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_CONSOLE_TEST_SUPPORT_H_
