// The error box: its exact layout on an 80x24 screen, the folding of long
// messages, its keys, and that it gives the screen back as it found it.
#include "console/error_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_test_support.h"

namespace vellorin {
namespace {

// Quit comes first. The end of input chooses index 0, so in every list here that index is the
// button that gives up.
const std::vector<std::string> kAllButtons = {"Quit", "Retry", "Default"};
// Its first line is 39 characters wide. The part after ";" is the second message line of the
// worked layout below.
constexpr char kOpenFailure[] = "Error DBFNTX/1001  Open error: core.dbf;(DOS Error 2)";

std::string Text(const Screen& s, int row, int col, int width) {
  return s.RowText(row).substr(static_cast<size_t>(col), static_cast<size_t>(width));
}

// The inner width is 41: the 39-character line plus one blank on each side. That makes the box 43
// wide, from column (80 - 43) / 2 = 18 to column 60. Rows 9 to 14 hold the top edge, the two
// message lines, a blank row, the buttons and the bottom edge.
TEST(ErrorBoxTest, WorkedLayoutOnEightyColumns) {
  ConsoleFixture f;
  f.keys.Press(kKeyEnter);
  EXPECT_EQ(ShowErrorBox(f.console, kOpenFailure, kAllButtons), 0);
  // The box is presented once, at the moment it waits for the key, and the frame checked is that
  // one.
  ASSERT_EQ(f.display.frames.size(), 1u);
  ASSERT_EQ(f.display.moments[0], Moment::kWaiting);
  const Screen& s = f.display.frames[0];
  const std::string inner(41, ' ');
  EXPECT_EQ(Text(s, 9, 18, 43), "\xda" + std::string(41, '\xc4') + "\xbf");
  EXPECT_EQ(Text(s, 10, 18, 43), "\xb3 Error DBFNTX/1001  Open error: core.dbf \xb3");
  // A shorter line is centred in the inner width: (41 - 13) / 2 = 14 blanks after the edge at
  // column 18 put it at column 33.
  EXPECT_EQ(Text(s, 11, 33, 13), "(DOS Error 2)");
  EXPECT_EQ(Text(s, 11, 18, 15), "\xb3" + std::string(14, ' '));
  EXPECT_EQ(Text(s, 12, 18, 43), "\xb3" + inner + "\xb3");
  // The labels are set apart by four blanks and form a 26-character row, centred in the 41 columns
  // with 7 blanks before it and 8 after.
  EXPECT_EQ(Text(s, 13, 18, 43),
            "\xb3" + std::string(7, ' ') + " Quit    Retry    Default " +
                std::string(8, ' ') + "\xb3");
  EXPECT_EQ(Text(s, 14, 18, 43), "\xc0" + std::string(41, '\xc4') + "\xd9");
  // Cells just above, to the left, to the right and below the frame keep the plain colour.
  EXPECT_EQ(s.At(8, 18).attr, kStandard);  // nothing outside the box
  EXPECT_EQ(s.At(9, 17).attr, kStandard);
  EXPECT_EQ(s.At(9, 61).attr, kStandard);
  EXPECT_EQ(s.At(15, 60).attr, kStandard);
  EXPECT_EQ(s.At(12, 40).attr, kBoxColour);
  // The selected button is highlighted with one blank on each side, so " Quit " spans columns 26
  // to 31.
  for (int c = 26; c <= 31; ++c) EXPECT_EQ(s.At(13, c).attr, kButtonSelected) << c;
  EXPECT_EQ(s.At(13, 32).attr, kBoxColour);
  EXPECT_EQ(s.At(13, 34).attr, kBoxColour);  // Retry is not selected
  EXPECT_FALSE(s.cursor_visible());
}

TEST(ErrorBoxTest, PutsTheScreenAndCursorBack) {
  ConsoleFixture f;
  // Each row gets its own letter, so any cell the box fails to put back shows up.
  for (int r = 0; r < 24; ++r) f.console.Say(r, 0, std::string(80, static_cast<char>('a' + r % 26)));
  f.console.SetPos(3, 7);
  const Screen before = f.console.screen();
  f.keys.Press(kKeyEsc);
  EXPECT_EQ(ShowErrorBox(f.console, kOpenFailure, kAllButtons), -1);
  for (int r = 0; r < 24; ++r) EXPECT_EQ(f.console.screen().RowText(r), before.RowText(r));
  // The row checks compare text only, so one cell inside the box is also compared whole, colour
  // included.
  EXPECT_EQ(f.console.screen().At(12, 40), before.At(12, 40));
  EXPECT_EQ(f.console.Row(), 3);
  EXPECT_EQ(f.console.Col(), 7);
  // The box hid the cursor (see the first test), and it is visible again at its old place.
  EXPECT_TRUE(f.console.screen().cursor_visible());
}

TEST(ErrorBoxTest, Keys) {
  // Tab and Right move to the next button and wrap from the last to the first; Left and Shift-Tab
  // wrap the other way. A letter chooses the button it starts, in either case, and is passed over
  // when no button starts with it. Enter and space choose the selected button.
  static const struct {
    std::vector<std::string> buttons;
    std::vector<int> keys;
    int choice;
  } kCases[] = {
      {kAllButtons, {kKeyEnter}, 0},
      {kAllButtons, {' '}, 0},
      {kAllButtons, {kKeyRight, kKeyEnter}, 1},
      {kAllButtons, {kKeyTab, kKeyTab, kKeyEnter}, 2},
      {kAllButtons, {kKeyTab, kKeyTab, kKeyTab, ' '}, 0},
      {kAllButtons, {kKeyLeft, kKeyEnter}, 2},
      {kAllButtons, {kKeyShiftTab, kKeyShiftTab, kKeyEnter}, 1},
      {kAllButtons, {'r'}, 1},
      {kAllButtons, {'D'}, 2},
      {kAllButtons, {'x', kKeyUp, kKeyF1, 'q'}, 0},
      {kAllButtons, {kKeyEsc}, -1},
      {kAllButtons, {kKeyRight, kKeyEof}, 0},  // nobody answers: Quit
      {{"Quit", "Default"}, {'r', 'd'}, 1},
  };
  for (const auto& c : kCases) {
    ConsoleFixture f;
    for (int k : c.keys) f.keys.Press(k);
    EXPECT_EQ(ShowErrorBox(f.console, "Error", c.buttons), c.choice)
        << testing::PrintToString(c.keys);
    // No key is left unread: every key before the choosing one was read and passed over.
    EXPECT_EQ(f.keys.pending(), 0u);
  }
}

// Only the letters of a label count. Retry spans columns 35 to 39 and Default starts at 44. The
// highlight blanks at 26 and 34, the gap at 40 and the row above all miss, and the queued Esc then
// ends the box with -1.
TEST(ErrorBoxTest, ClickOnALabelChoosesItsButton) {
  static const struct {
    int row, col;
    int choice;
  } kCases[] = {{13, 35, 1}, {13, 39, 1}, {13, 44, 2}, {13, 27, 0}, {13, 26, -1},
                {13, 34, -1}, {13, 40, -1}, {12, 35, -1}};  // -1: missed, then Esc
  for (const auto& c : kCases) {
    ConsoleFixture f;
    f.keys.Press(ClickKey(c.row, c.col));
    f.keys.Press(kKeyEsc);
    EXPECT_EQ(ShowErrorBox(f.console, kOpenFailure, kAllButtons), c.choice)
        << c.row << "," << c.col;
    // The box asks for the mouse while it is shown and gives it back when it closes.
    EXPECT_TRUE(f.display.frames.back().wants_mouse());
    EXPECT_FALSE(f.console.screen().wants_mouse());
  }
}

TEST(ErrorBoxTest, SelectionMovesTheHighlight) {
  ConsoleFixture f;
  f.keys.Press(kKeyRight);
  f.keys.Press(kKeyEnter);
  ShowErrorBox(f.console, kOpenFailure, kAllButtons);
  const Screen& s = f.display.frames.back();
  EXPECT_EQ(s.At(13, 26).attr, kBoxColour);
  // After Right, " Retry " at columns 34 to 40 carries the highlight, and Quit's leading blank at
  // 26 is back to the box colour.
  for (int c = 34; c <= 40; ++c) EXPECT_EQ(s.At(13, c).attr, kButtonSelected) << c;
}

TEST(ErrorBoxTest, CancelKeyRestoresTheScreenAndCancels) {
  ConsoleFixture f;
  f.keys.Press(kKeyCancel);
  EXPECT_THROW(ShowErrorBox(f.console, kOpenFailure, kAllButtons), Cancelled);
  // Row 9, the box's top edge, reads blank again: the screen is put back even when the cancel key
  // leaves by an exception.
  EXPECT_EQ(f.console.screen().RowText(9), std::string(80, ' '));
  EXPECT_TRUE(f.console.screen().cursor_visible());
}

TEST(ErrorBoxTest, OneShortLineIsWidenedByFour) {
  ConsoleFixture f;
  f.keys.Press(kKeyEnter);
  // "Error DBFNTX/1021  Data width error: V17" is 40 wide, W = 44.
  ShowErrorBox(f.console, "Error DBFNTX/1021  Data width error: V17", {"Quit", "Default"});
  const Screen& s = f.display.frames[0];
  // One line: rows 9..13; left (80 - 44 - 4) / 2 = 16, right 63.
  EXPECT_EQ(s.At(9, 16).ch, 0xDA);
  EXPECT_EQ(s.At(13, 63).ch, 0xD9);
  EXPECT_EQ(Text(s, 10, 18, 44), "  Error DBFNTX/1021  Data width error: V17  ");
  // 13 + 17 + 14 = 44. The two labels form a 17-character row, centred with the odd column going
  // to the right.
  EXPECT_EQ(Text(s, 12, 18, 44), std::string(13, ' ') + " Quit    Default " +
                                     std::string(14, ' '));
}

// On 80 columns a line can have 76 characters, and it is folded beyond 57, three quarters of that.
// Two semicolons in a row give an empty line between them.
TEST(ErrorBoxTest, FoldsLongLines) {
  const std::string word57(57, 'w');
  static const struct {
    std::string message;
    std::vector<std::string> lines;
  } kCases[] = {
      {"a;;b", {"a", "", "b"}},
      // Broken at the last blank within 57 columns.
      {std::string(50, 'a') + " " + std::string(10, 'b') + " c",
       {std::string(50, 'a'), std::string(10, 'b') + " c"}},
      // No blank within 57: grows up to 76 unbroken...
      {std::string(70, 'x'), {std::string(70, 'x')}},
      // ...is broken at the first blank beyond 57...
      {std::string(60, 'x') + " " + std::string(20, 'y'),
       {std::string(60, 'x'), std::string(20, 'y')}},
      // ...or cut after 76 characters.
      {std::string(90, 'z'), {std::string(76, 'z'), std::string(14, 'z')}},
  };
  for (const auto& c : kCases) EXPECT_EQ(FoldMessage(c.message, 80), c.lines) << c.message;
}

}  // namespace
}  // namespace vellorin
