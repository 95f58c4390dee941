// The stream drivers over a pipe: bytes to keys with CR LF counted once,
// the end of input, and the plain-text frames of the display.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "console/display.h"

namespace vellorin {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    CloseWrite();
    close(fds[0]);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  // Marks the write end -1 after closing it, so the destructor's second call closes nothing.
  void CloseWrite() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  std::string ReadAvailable() {
    // Non-blocking, so the loop stops once the pipe is empty instead of waiting for a writer.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  int fds[2] = {-1, -1};
};

TEST(StreamKeysTest, BytesBecomeKeys) {
  Pipe p;
  auto keys = NewStreamKeys(p.fds[0]);
  // A zero wait on an empty pipe gives no key rather than end of input.
  EXPECT_EQ(keys->Read(false), std::nullopt);  // nothing typed yet
  p.Write("a\r\nb\rc\n\n\x1b\x03\xe9");
  p.CloseWrite();
  // CR LF is one Enter but LF LF is two, since only an LF right after CR is dropped; after the
  // write end closes, end of input repeats.
  const int want[] = {'a', kKeyEnter, 'b', kKeyEnter, 'c', kKeyEnter, kKeyEnter,
                      kKeyEsc, kKeyCancel, 0xE9, kKeyEof, kKeyEof};
  for (int k : want) EXPECT_EQ(keys->Read(true), k);
  EXPECT_EQ(keys->Read(false), kKeyEof);
  EXPECT_FALSE(keys->IsKeyboard());
}

TEST(StreamDisplayTest, WritesPlainFramesWhenWaitingOrEnding) {
  Pipe p;
  auto display = NewStreamDisplay(p.fds[1], 3, 10);
  EXPECT_EQ(display->Rows(), 3);
  EXPECT_EQ(display->Cols(), 10);
  Screen screen(3, 10);
  screen.Put(0, 1, 'A', kStandard);
  screen.Put(1, 0, 0xC4, kBoxColour);
  screen.Put(1, 2, 0x82, kBoxColour);
  // Working frames are never written.
  display->Present(screen, Moment::kWorking);
  EXPECT_EQ(p.ReadAvailable(), "");
  display->Present(screen, Moment::kWaiting);
  // Trailing blanks are trimmed per row, the blank between the two glyphs stays, and the empty
  // last row still ends with a line feed.
  EXPECT_EQ(p.ReadAvailable(), " A\n\xe2\x94\x80 \xc3\xa9\n\n");
  display->Present(screen, Moment::kEnd);  // the same frame again: skipped
  EXPECT_EQ(p.ReadAvailable(), "");
  screen.Put(2, 0, 'z', kStandard);
  display->Present(screen, Moment::kEnd);
  EXPECT_EQ(p.ReadAvailable(), " A\n\xe2\x94\x80 \xc3\xa9\nz\n");
}

}  // namespace
}  // namespace vellorin
