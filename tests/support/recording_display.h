// An in-memory display that keeps a copy of the screen each time the
// program waits for a key, so a test can look at every screen of a run.
#ifndef VELLORIN_TESTS_SUPPORT_RECORDING_DISPLAY_H_
#define VELLORIN_TESTS_SUPPORT_RECORDING_DISPLAY_H_

#include <string>
#include <vector>

#include "console/display.h"

namespace vellorin {

struct Frame24 {
  std::vector<std::string> rows;
  int cursor_row = 0;
  int cursor_col = 0;
  const std::string& Row(int r) const { return rows[static_cast<size_t>(r)]; }
};

class RecordingDisplay : public MemoryDisplay {
 public:
  using MemoryDisplay::MemoryDisplay;
  void Present(const Screen& screen, Moment moment) override {
    MemoryDisplay::Present(screen, moment);
    if (moment != Moment::kWaiting && moment != Moment::kEnd) return;
    Frame24 f;
    for (int r = 0; r < screen.rows(); ++r) f.rows.push_back(screen.RowText(r));
    f.cursor_row = screen.cursor_row();
    f.cursor_col = screen.cursor_col();
    if (!frames.empty() && frames.back().rows == f.rows &&
        frames.back().cursor_row == f.cursor_row && frames.back().cursor_col == f.cursor_col) {
      return;
    }
    frames.push_back(std::move(f));
  }
  std::vector<Frame24> frames;
};

}  // namespace vellorin

#endif  // VELLORIN_TESTS_SUPPORT_RECORDING_DISPLAY_H_
