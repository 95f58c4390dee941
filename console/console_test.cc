// The console's screen operations and its keyboard: positioned text at the
// edge, line output with wrapping and scrolling, the 49-key buffer, the
// poll and the cancel key.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_test_support.h"

namespace vellorin {
namespace {

// Each test gets a 24 by 80 screen, scripted keys, a display that keeps a copy of every presented
// screen, and a cancel handler that throws Cancelled.
class ConsoleTest : public testing::Test, protected ConsoleFixture {
 protected:
  std::string Row(int r) const { return console.screen().RowText(r); }
  static std::string Blank(int n) { return std::string(static_cast<size_t>(n), ' '); }
};

// Say writes all ten bytes, but only cells 75 to 79 exist, so the row shows "01234" and the cursor
// lands at 75 + 10 = 85.
TEST_F(ConsoleTest, SayNeverWrapsAndLeavesTheCursorBeyondTheEdge) {
  console.Say(3, 75, "0123456789");
  EXPECT_EQ(Row(3), Blank(75) + "01234");
  EXPECT_EQ(Row(4), Blank(80));
  EXPECT_EQ(console.Row(), 3);
  EXPECT_EQ(console.Col(), 85);

  // 70 + 10 = 80: the cursor sits one past the last column, not on the next row.
  console.Say(5, 70, "0123456789");  // ends exactly at the last column
  EXPECT_EQ(console.Col(), 80);
  // Row 30 is below the 24 rows: Put shows nothing and nothing throws, yet the cursor still takes
  // row 30.
  console.Say(30, 0, "off screen");  // not an error, not shown
  EXPECT_EQ(console.Row(), 30);
}

TEST_F(ConsoleTest, ClearAndBlankRowPart) {
  console.Say(16, 0, "0123456789");
  console.SetPos(2, 2);
  console.BlankRowPart(16, 5);
  EXPECT_EQ(Row(16), "01234" + Blank(75));
  EXPECT_EQ(console.Row(), 2);  // the cursor did not move
  EXPECT_EQ(console.Col(), 2);
  console.Clear();
  EXPECT_EQ(Row(16), Blank(80));
  EXPECT_EQ(console.Row(), 0);
  EXPECT_EQ(console.Col(), 0);
}

// From 0, 0 the first "\r\n" moves to row 1, so row 0 stays blank and each later piece starts one
// row down.
TEST_F(ConsoleTest, StreamStartsEachLineOutputOnTheNextRow) {
  console.Clear();
  console.Stream("\r\n");
  console.Stream("first");
  console.Stream("\r\n");
  console.Stream("second");
  EXPECT_EQ(Row(0), Blank(80));
  EXPECT_EQ(Row(1), "first" + Blank(75));
  EXPECT_EQ(Row(2), "second" + Blank(74));
  EXPECT_EQ(console.Row(), 2);
  EXPECT_EQ(console.Col(), 6);
}

// From column 78, "a" and "b" fill 78 and 79; the column then reaches 80, the next row begins, and
// "c" goes to 6, 0.
TEST_F(ConsoleTest, StreamWrapsAfterTheLastColumnAndScrollsAtTheBottom) {
  console.SetPos(5, 78);
  console.Stream("abc");
  EXPECT_EQ(Row(5).substr(78), "ab");
  EXPECT_EQ(Row(6).substr(0, 2), "c ");
  EXPECT_EQ(console.Col(), 1);

  console.Clear();
  // The first piece starts on row 1, so L23 reaches row 23 and L24 needs a scroll, which drops the
  // blank top row and leaves L1 on row 0.
  for (int k = 1; k <= 24; ++k) console.Stream("\r\nL" + std::to_string(k));
  EXPECT_EQ(Row(0), "L1" + Blank(78));  // the empty top row scrolled away
  EXPECT_EQ(Row(23), "L24" + Blank(77));
  EXPECT_EQ(console.Row(), 23);
  EXPECT_EQ(console.Col(), 3);

  // Writing the last cell moves the column to 80, which scrolls at once: row 22 holds L24 with the
  // x, and row 23 is blank.
  console.SetPos(23, 79);  // the bottom right cell scrolls too
  console.Stream("x");
  EXPECT_EQ(Row(22), "L24" + Blank(76) + "x");
  EXPECT_EQ(Row(23), Blank(80));
  EXPECT_EQ(console.Row(), 23);
  EXPECT_EQ(console.Col(), 0);
}

// Once the script is empty, a waiting Read gives kKeyEof, so the second ReadKey throws at the
// cancel key and the last one throws at the end of input.
TEST_F(ConsoleTest, ReadKeyCancelsOnTheCancelKeyAndAtTheEndOfInput) {
  keys.Type("a");
  keys.Press(kKeyCancel);
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_THROW(console.ReadKey(), Cancelled);
  EXPECT_EQ(console.ReadRawKey(), kKeyEof);  // raw reading leaves it to the caller
  EXPECT_THROW(console.ReadKey(), Cancelled);
}

// Two keys are waiting in the driver, yet the screen is still presented once, as kWaiting, before
// the first key is read.
TEST_F(ConsoleTest, ReadingPresentsTheScreenBeforeWaiting) {
  keys.Type("ab");
  console.Say(0, 0, "x");
  console.ReadKey();
  ASSERT_EQ(display.frames.size(), 1u);
  EXPECT_EQ(display.moments[0], Moment::kWaiting);
  EXPECT_EQ(display.frames[0].RowText(0)[0], 'x');
}

// A keyboard driver is drained whole in one Poll; PushKey keeps the first 49 keys and drops the
// other 11, so the 50th ReadKey meets the end of input.
TEST(ConsolePollTest, AKeyboardLosesKeysBeyondFortyNine) {
  MemoryDisplay display;
  KeyboardKeys keys;
  Console console(display, keys);
  console.SetCancelHandler([](int) { throw Cancelled{}; });
  std::string typed;
  // The 60 keys are bytes 33 to 92, each different, so the order of the keys read back can be
  // checked.
  for (int i = 0; i < 60; ++i) typed.push_back(static_cast<char>('!' + i));
  keys.Type(typed);
  console.Poll();
  EXPECT_EQ(keys.pending(), 0u);
  for (int i = 0; i < 49; ++i) ASSERT_EQ(console.ReadKey(), typed[static_cast<size_t>(i)]);
  EXPECT_THROW(console.ReadKey(), Cancelled);  // the other 11 are gone
}

// A stream driver is read only while the buffer has room, so 11 keys stay in it; ReadKey gives the
// 49 buffered keys first and then the 11 from the driver, in typed order.
TEST(ConsolePollTest, AStreamKeepsItsKeysWaitingWhileTheBufferIsFull) {
  ConsoleFixture f;
  std::string typed;
  for (int i = 0; i < 60; ++i) typed.push_back(static_cast<char>('!' + i));
  f.keys.Type(typed);
  f.console.Poll();
  EXPECT_EQ(f.keys.pending(), 11u);
  for (char c : typed) ASSERT_EQ(f.console.ReadKey(), c);
}

// Poll buffers "a" and "b" first; the cancel key then throws before the poll ends.
TEST(ConsolePollTest, ACancelKeyAmongPendingKeysCancels) {
  ConsoleFixture f;
  f.keys.Type("ab");
  f.keys.Press(kKeyCancel);
  EXPECT_THROW(f.console.Poll(), Cancelled);
}

// The first Poll gets past both the stride and the interval checks, and the changed screen is
// presented once as kWorking.
TEST(ConsolePollTest, PresentsAChangedScreenAsWork) {
  ConsoleFixture f;
  f.console.Say(2, 2, "notice");
  f.console.Poll();
  ASSERT_EQ(f.display.moments.size(), 1u);
  EXPECT_EQ(f.display.moments[0], Moment::kWorking);
  EXPECT_EQ(f.display.frames[0].RowText(2).substr(2, 6), "notice");
}

// Without a handler, Cancel still throws std::logic_error instead of returning.
TEST(ConsoleCancelTest, CancelWithoutAHandlerStillDoesNotReturn) {
  MemoryDisplay display;
  ScriptedKeys keys;
  Console console(display, keys);
  EXPECT_THROW(console.Cancel(), std::logic_error);
}

}  // namespace
}  // namespace vellorin
