// The stream drivers, for a standard input or output that is not a
// terminal: keys are the bytes of the input, and the display writes the
// screen as plain UTF-8 text lines whenever the program waits or ends,
// never an escape sequence, so the output can be read or compared as is.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/break_key.h"
#include "console/display.h"
#include "console/fd_io.h"
#include "console/glyphs.h"

namespace vellorin {

namespace {

class StreamDisplay : public Display {
 public:
  StreamDisplay(int fd, int rows, int cols) : writer_(fd), rows_(rows), cols_(cols) {}

  int Rows() const override { return rows_; }
  int Cols() const override { return cols_; }

  // Frames while working would flood the output: only what the user is
  // asked about, and the last screen, are written. A frame equal to the
  // one written before adds nothing and is skipped.
  void Present(const Screen& screen, Moment moment) override {
    if (moment == Moment::kWorking || write_error_ != 0) return;
    // Built cell by cell into a buffer kept from frame to frame: a run
    // that asks for thousands of keys (an error box each) prints as many.
    frame_.clear();
    for (int r = 0; r < screen.rows(); ++r) {
      const Cell* row = screen.RowCells(r);
      int end = screen.cols();
      while (end > 0 && row[end - 1].ch == ' ') --end;
      for (int c = 0; c < end; ++c) {
        const uint8_t ch = row[c].ch;
        if (ch >= 0x20 && ch < 0x7F) {
          frame_.push_back(static_cast<char>(ch));
        } else {
          frame_.append(GlyphUtf8(ch));
        }
      }
      frame_.push_back('\n');
    }
    if (frame_ == last_frame_) return;
    // A reader that has stopped reading holds the write until an end
    // signal comes; the frame is then left cut short, and nothing more
    // is written.
    write_error_ = WriteUnlessEnding(writer_.fd(), frame_);
    last_frame_.swap(frame_);
  }

  int WriteError() const override { return write_error_; }

 private:
  OwnWriter writer_;
  int rows_;
  int cols_;
  std::string frame_;
  std::string last_frame_;
  int write_error_ = 0;
};

class StreamKeys : public KeyInput {
 public:
  explicit StreamKeys(int fd) : fd_(fd) {}

  std::optional<int> Read(bool wait) override {
    for (;;) {
      if (SignalPending()) return kKeyNone;  // the console ends the run
      while (next_ < bytes_.size()) {
        const unsigned char b = bytes_[next_++];
        const bool after_cr = after_cr_;
        after_cr_ = b == '\r';
        if (b == '\n' && after_cr) continue;  // CR LF is one Enter
        if (b == '\r' || b == '\n') return kKeyEnter;
        if (b == 0x03) return kKeyCancel;
        return b;  // 0x1B is the Esc key's own code
      }
      if (eof_) return kKeyEof;
      if (!WaitReadable(fd_, wait ? -1 : 0)) return std::nullopt;
      if (SignalPending()) continue;
      Fill();
    }
  }

 private:
  // Reads what has come, once the wait said there is something.
  void Fill() {
    unsigned char chunk[512];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    bytes_.assign(chunk, chunk + (n > 0 ? n : 0));
    next_ = 0;
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) eof_ = true;
  }

  int fd_;
  std::vector<unsigned char> bytes_;
  size_t next_ = 0;
  bool after_cr_ = false;
  bool eof_ = false;
};

}  // namespace

std::unique_ptr<Display> NewStreamDisplay(int fd, int rows, int cols) {
  return std::make_unique<StreamDisplay>(fd, rows, cols);
}

std::unique_ptr<KeyInput> NewStreamKeys(int fd) {
  return std::make_unique<StreamKeys>(fd);
}

}  // namespace vellorin
