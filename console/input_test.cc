// The one-field input on the two fields the system asks for: the
// threshold (a number 0.0 with 10 integer positions and 1 decimal) and
// the one-character retry answer, plus the editing keys on a wider text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_test_support.h"

namespace vellorin {
namespace {

// The question takes 55 characters, columns 10 to 64 of row 16. The tests find the field at column
// 66 and expect column 65 to keep the standard attribute.
constexpr char kThresholdQuestion[] =
    "Specify threshold as a percentage level to be included ";
// The question takes 14 characters: asked at column 10 it ends at column 23, and the one-character
// answer is checked at column 25.
constexpr char kRetryQuestion[] = " Retry? (Y/N) ";

// The starting value and its form. Ten integer positions, a point and one decimal make the 12-cell
// field that FieldAt reads, shown at first as nine blanks and "0.0".
Number Threshold() { return Number::WithForm(0.0, 10, 1); }

class InputTest : public testing::Test, protected ConsoleFixture {
 protected:
  // Types the keys: a string is typed, a code pressed.
  void Script(const std::vector<int>& codes) {
    // The keys are only queued here. The next Input call reads them in order, and any it does not
    // read stay pending.
    for (int c : codes) keys.Press(c);
  }
  Number AskThreshold() {
    return std::get<Number>(console.Input(16, 10, kThresholdQuestion, Threshold()));
  }
  std::string FieldAt(const Screen& s, int row, int col, int width) const {
    return s.RowText(row).substr(static_cast<size_t>(col), static_cast<size_t>(width));
  }
};

TEST_F(InputTest, ThresholdAnswers) {
  // An untouched field (rejected, empty, Esc or Ctrl-U) comes back as 0 with 1 decimal, its
  // starting form, while a typed integer ends with 0 decimals. In {'1', ',', '5'} the comma acts
  // as the point and the one decimal digit ends the input, so nothing is left.
  static const struct {
    std::vector<int> keys;
    double value;
    int decimals;
    size_t left_over;  // keys the input must not read
  } kCases[] = {
      {{'1', kKeyEnter}, 1, 0, 0},
      {{'.', '5', 'x'}, 0.5, 1, 1},  // the decimal digit ends the input
      {{'1', '.', '5', 'x'}, 1.5, 1, 1},
      {{'1', ',', '5'}, 1.5, 1, 0},
      {{'2', '5', kKeyEnter}, 25, 0, 0},
      {{'-', '3', kKeyEnter}, -3, 0, 0},
      {{'7', kKeyUp, kKeyDown, kKeyTab, kKeyShiftTab, kKeyCtrlHome, kKeyEnter}, 7, 0, 0},
      {{'1', '2', kKeyBackspace, kKeyEnter}, 1, 0, 0},
      {{'1', '2', kKeyHome, kKeyDelete, kKeyEnter}, 2, 0, 0},
      {{'9', kKeyPgDn}, 9, 0, 0},
      {{'9', kKeyCtrlW}, 9, 0, 0},
      {{'a', 'b', kKeyEnter}, 0, 1, 0},  // rejected: the field is untouched
      {{kKeyEnter}, 0, 1, 0},
      {{'1', '2', kKeyEsc}, 0, 1, 0},
      {{'1', '2', kKeyCtrlU, kKeyEnter}, 0, 1, 0},
      {{'1', '2', kKeyCtrlU, '4', kKeyEnter}, 4, 0, 0},  // cleared again
      {{'.', kKeyEnter}, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    // Each case builds a new fixture, so it starts with only its own keys queued and a fresh
    // console.
    ConsoleFixture f;
    for (int k : c.keys) f.keys.Press(k);
    const Number n =
        std::get<Number>(f.console.Input(16, 10, kThresholdQuestion, Threshold()));
    const std::string label = testing::PrintToString(c.keys);
    EXPECT_DOUBLE_EQ(n.value(), c.value) << label;
    EXPECT_EQ(n.int_pos, 10) << label;
    EXPECT_EQ(n.decimals, c.decimals) << label;
    EXPECT_EQ(f.keys.pending(), c.left_over) << label;
  }
}

TEST_F(InputTest, ThresholdFieldOnScreen) {
  Script({'1', kKeyEnter});
  const Number n = AskThreshold();
  ASSERT_EQ(display.frames.size(), 2u);  // one frame before each key
  const Screen& before = display.frames[0];
  EXPECT_EQ(FieldAt(before, 16, 66, 12), "         0.0");
  EXPECT_EQ(before.At(16, 66).attr, kEnhanced);
  EXPECT_EQ(before.cursor_col(), 66);
  const Screen& typed = display.frames[1];
  // While typing, the digits run from the left and the point keeps its place at column 76, with
  // the decimal cell at 77 blank. The cursor follows the '1' to column 67.
  EXPECT_EQ(FieldAt(typed, 16, 66, 12), "1         . ");
  EXPECT_EQ(typed.cursor_col(), 67);
  EXPECT_EQ(n.value(), 1);
  // Afterwards: the value in the field's form, unselected; cursor at R-2.
  EXPECT_EQ(FieldAt(console.screen(), 16, 66, 12), "         1.0");
  EXPECT_EQ(console.screen().At(16, 77).attr, kUnselected);
  EXPECT_EQ(console.screen().At(16, 65).attr, kStandard);
  EXPECT_EQ(console.Row(), 22);
  EXPECT_EQ(console.Col(), 0);
}

TEST_F(InputTest, PointRightAlignsTheDigitsTyped) {
  Script({'-', '4', '2', '.', kKeyEnter});
  AskThreshold();
  // The point right-aligns what came before it: 7 blanks and "-42" fill the 10 integer cells, and
  // the cursor waits on the decimal cell.
  EXPECT_EQ(FieldAt(display.frames.back(), 16, 66, 12), "       -42. ");
  EXPECT_EQ(display.frames.back().cursor_col(), 77);
}

TEST_F(InputTest, InsertKeyTogglesTheModeAndShowsIt) {
  // Home, Insert, '3' puts the 3 before "12", giving 312. The mode outlives the input, and row 0,
  // columns 60 to 62, show it.
  Script({'1', '2', kKeyHome, kKeyInsert, '3', kKeyEnter});
  EXPECT_EQ(AskThreshold().value(), 312);
  EXPECT_TRUE(console.insert_mode());
  EXPECT_EQ(console.screen().RowText(0).substr(60, 3), "Ins");
  Script({kKeyInsert, kKeyEnter});
  AskThreshold();
  EXPECT_FALSE(console.insert_mode());
  EXPECT_EQ(console.screen().RowText(0).substr(60, 3), "   ");
}

TEST_F(InputTest, RetryFieldEndsOnTheFirstPrintableKey) {
  // Movement keys are passed over, and Enter and Esc keep the starting answer. Any printable key,
  // 0xE9 among them, becomes the answer and ends the input, so the trailing 'x' is left unread in
  // every case.
  static const struct {
    const char* start;
    std::vector<int> keys;
    const char* answer;
  } kCases[] = {
      {" ", {'y', 'x'}, "y"},
      {" ", {kKeyUp, kKeyDown, kKeyTab, kKeyShiftTab, 'N', 'x'}, "N"},
      {" ", {kKeyEnter, 'x'}, " "},
      {"y", {kKeyEnter, 'x'}, "y"},
      {"y", {kKeyEsc, 'x'}, "y"},
      {" ", {0xE9, 'x'}, "\xe9"},
  };
  for (const auto& c : kCases) {
    ConsoleFixture f;
    for (int k : c.keys) f.keys.Press(k);
    const Value v = f.console.Input(11, 10, kRetryQuestion, std::string(c.start));
    EXPECT_EQ(std::get<std::string>(v), c.answer) << c.start << testing::PrintToString(c.keys);
    EXPECT_EQ(f.keys.pending(), 1u);
    // The answer's byte is cast to uint8_t so that a byte above 127 matches the cell whether char
    // is signed or not.
    EXPECT_EQ(f.console.screen().At(11, 25).ch, static_cast<uint8_t>(c.answer[0]));
    EXPECT_EQ(f.console.screen().At(11, 25).attr, kUnselected);
  }
}

TEST_F(InputTest, TheEndOfInputCancels) {
  // No key is queued, so Input is expected to throw Cancelled rather than return a value.
  EXPECT_THROW(console.Input(11, 10, kRetryQuestion, std::string(" ")), Cancelled);
}

TEST_F(InputTest, EditingKeysOnATextField) {
  // Each case edits "abc def" from its first cell, and Enter follows its keys. The field keeps 7
  // cells, so deletions pad with blanks on the right and an insert pushes the last character out,
  // as in "aXbc de". Ctrl-U brings back the starting text.
  static const struct {
    std::vector<int> keys;
    const char* text;
  } kCases[] = {
      {{kKeyDelete}, "bc def "},
      {{kKeyEnd, kKeyBackspace}, "abc df "},
      {{kKeyCtrlT}, "def    "},
      {{kKeyRight, kKeyRight, kKeyCtrlY}, "ab     "},
      {{kKeyCtrlRight, kKeyCtrlBackspace}, "def    "},
      {{kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlLeft, 'X'}, "Xbc def"},
      {{kKeyRight, kKeyInsert, 'X', kKeyInsert}, "aXbc de"},
      {{'x', 'y'}, "xyc def"},
      {{'x', kKeyCtrlU}, "abc def"},
      {{kKeyLeft, kKeyHome, kKeyEnd, kKeyRight, 'Z'}, "abc deZ"},  // Z ends it
  };
  for (const auto& c : kCases) {
    ConsoleFixture f;
    for (int k : c.keys) f.keys.Press(k);
    f.keys.Press(kKeyEnter);
    const Value v = f.console.Input(5, 0, "Name:", std::string("abc def"));
    EXPECT_EQ(std::get<std::string>(v), c.text) << testing::PrintToString(c.keys);
  }
}

}  // namespace
}  // namespace vellorin
