// Key decoding: the sequences terminals send, control bytes, UTF-8, and
// what happens to a sequence that is cut short.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "console/key.h"

namespace vellorin {
namespace {

// Passes the string's bytes as unsigned bytes, so escapes above 0x7F reach the decoder as values
// 128 to 255.
DecodeResult Decode(const std::string& bytes, bool more) {
  return DecodeKey({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                   more);
}

TEST(KeyDecoderTest, CompleteSequences) {
  // Each case holds a complete key, so none waits even with more bytes possible. In
  // "\x1b[<0;35;14M" the 1-based column 35 and row 14 become ClickKey(13, 34). Modifier 3 in
  // "\x1b[1;3C" is neither plain nor Ctrl, giving kKeyCtrlOther. "\xc3\xa9" packs 0x03 << 6 | 0x29
  // into 0xE9, while "\xe9x" is not UTF-8 and yields the lead byte alone.
  static const struct {
    const char* bytes;
    int key;
    size_t consumed;
  } kCases[] = {
      {"\x1b[A", kKeyUp, 3},          {"\x1b[B", kKeyDown, 3},
      {"\x1b[C", kKeyRight, 3},       {"\x1b[D", kKeyLeft, 3},
      {"\x1bOA", kKeyUp, 3},          {"\x1b[H", kKeyHome, 3},
      {"\x1b[F", kKeyEnd, 3},         {"\x1bOH", kKeyHome, 3},
      {"\x1b[1~", kKeyHome, 4},       {"\x1b[4~", kKeyEnd, 4},
      {"\x1b[2~", kKeyInsert, 4},     {"\x1b[3~", kKeyDelete, 4},
      {"\x1b[5~", kKeyPgUp, 4},       {"\x1b[6~", kKeyPgDn, 4},
      {"\x1bOP", kKeyF1, 3},          {"\x1bOS", kKeyF1 + 3, 3},
      {"\x1b[15~", kKeyF1 + 4, 5},    {"\x1b[17~", kKeyF1 + 5, 5},
      {"\x1b[21~", kKeyF1 + 9, 5},    {"\x1b[24~", kKeyF12, 5},
      {"\x1b[[A", kKeyF1, 4},         {"\x1b[Z", kKeyShiftTab, 3},
      {"\x1b[1;5C", kKeyCtrlRight, 6}, {"\x1b[1;5D", kKeyCtrlLeft, 6},
      {"\x1b[1;5H", kKeyCtrlHome, 6}, {"\x1b[1;5F", kKeyCtrlEnd, 6},
      {"\x1b[1;5A", kKeyCtrlOther, 6}, {"\x1b[1;3C", kKeyCtrlOther, 6},
      {"\x1b[3;5~", kKeyCtrlOther, 6}, {"\x1b[99~", kKeyNone, 5},
      {"\x1b" "c", kKeyCancel, 2},    {"\x1b" "C", kKeyCancel, 2},
      {"\x1b[<0;35;14M", ClickKey(13, 34), 11},  // left press, 1-based
      {"\x1b[<0;35;14m", kKeyNone, 11},          // its release
      {"\x1b[<2;1;1M", kKeyNone, 9},             // another button
      {"\x1b" "x", kKeyAltA + 23, 2}, {"\x1b" "Q", kKeyAltA + 16, 2},
      {"\x03", kKeyCancel, 1},        {"\x7f", kKeyBackspace, 1},
      {"\x08", kKeyCtrlBackspace, 1}, {"\t", kKeyTab, 1},
      {"\r", kKeyEnter, 1},           {"\x14", kKeyCtrlT, 1},
      {"\x15", kKeyCtrlU, 1},         {"\x17", kKeyCtrlW, 1},
      {"\x19", kKeyCtrlY, 1},         {"a", 'a', 1},
      {"\xc3\xa9", 0xE9, 2},          {"\xc2\xa0", 0xA0, 2},
      {"\xe2\x82\xac", kKeyNone, 3},  {"\xe9x", 0xE9, 1},
      {"\x1b[Ax", kKeyUp, 3},  // only the first key is taken
  };
  for (const auto& c : kCases) {
    // Decoded with more bytes possible, as the terminal driver does before it stops waiting for
    // the rest of a sequence.
    const DecodeResult r = Decode(c.bytes, true);
    EXPECT_FALSE(r.need_more) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(r.key, c.key) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(r.consumed, c.consumed) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoderTest, UnfinishedSequencesWaitOrSettle) {
  // Each prefix could still grow, so with more possible it waits and consumes nothing. Settled,
  // "\x1b[1;5" drops all 5 bytes, "\x1bO" becomes Alt-O ('o' - 'a' = 14), and a cut UTF-8 sequence
  // yields only its lead byte.
  static const struct {
    const char* bytes;
    int settled_key;  // when nothing more may come
    size_t settled_consumed;
  } kCases[] = {
      {"\x1b", kKeyEsc, 1},
      {"\x1b[", kKeyCtrlOther, 2},
      {"\x1b[1;5", kKeyNone, 5},
      {"\x1bO", kKeyAltA + 14, 2},
      {"\xc3", 0xC3, 1},
      {"\xe2\x82", 0xE2, 1},
  };
  for (const auto& c : kCases) {
    const DecodeResult waiting = Decode(c.bytes, true);
    EXPECT_TRUE(waiting.need_more) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(waiting.consumed, 0u);
    const DecodeResult settled = Decode(c.bytes, false);
    EXPECT_FALSE(settled.need_more);
    EXPECT_EQ(settled.key, c.settled_key) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(settled.consumed, c.settled_consumed);
  }
  // Esc pressed twice: the first is a key of its own at once.
  EXPECT_EQ(Decode("\x1b\x1b", true).key, kKeyEsc);
  // Only the first ESC is consumed. A second ESC cannot continue a sequence, so the first needs no
  // waiting, and the second starts the next decode.
  EXPECT_EQ(Decode("\x1b\x1b", true).consumed, 1u);
}

}  // namespace
}  // namespace vellorin
