// Case tables for the byte-level text rules: letter case, the trim of
// trailing blanks, and cuts and starts that keep a UTF-8 character whole.
#include "tables/text_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace vellorin {
namespace {


TEST(TextFunctionsTest, AsciiCaseChangesOnlyLetters) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
    EXPECT_EQ(AsciiUpper(ch), lower ? static_cast<char>(c - 32) : ch) << c;
    EXPECT_EQ(AsciiLower(ch), upper ? static_cast<char>(c + 32) : ch) << c;
  }
}

// "ab" then é (2 bytes), 中 (3), 😀 (4), then "z": a cut or a start at
// each byte position.
const std::string kMixed = "ab\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z";

TEST(WholeCharacterTest, CutsInsideACharacterMoveBackBeforeItsLead) {
  static const struct {
    size_t n;
    size_t kept;  // bytes LeftWhole keeps
  } kCases[] = {
      {0, 0},  {1, 1},  {2, 2},   {3, 2},   // inside the 2-byte character
      {4, 4},  {5, 4},  {6, 4},             // inside the 3-byte one
      {7, 7},  {8, 7},  {9, 7},   {10, 7},  // inside the 4-byte one
      {11, 11}, {12, 12}, {99, 12},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LeftWhole(kMixed, c.n), kMixed.substr(0, c.kept)) << c.n;
  }
}

TEST(WholeCharacterTest, StartsInsideACharacterMovePastIt) {
  static const struct {
    size_t pos;
    size_t from;  // where FromWhole begins
  } kCases[] = {
      {0, 0}, {2, 2}, {3, 4}, {4, 4}, {5, 7}, {6, 7}, {7, 7},
      {8, 11}, {9, 11}, {10, 11}, {11, 11}, {12, 12}, {99, 12},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FromWhole(kMixed, c.pos), kMixed.substr(std::min(c.from, kMixed.size()))) << c.pos;
  }
  // The reprint address: two bytes after the mark end inside a comma of
  // three bytes, so the start moves past it.
  const std::string reprint =
      "Gao, ZM (\xE9\x80\x9A\xE8\xAE\xAF\xE4\xBD\x9C\xE8\x80\x85)\xEF\xBC\x8C"
      "Tianjin Univ";
  EXPECT_EQ(FromWhole(reprint, reprint.find(')') + 2), "Tianjin Univ");
}

TEST(WholeCharacterTest, BytesThatAreNoUtf8AreCutWhereTheyStand) {
  static const struct {
    const char* name;
    std::string text;
    size_t pos;
  } kCases[] = {
      {"a stray continuation byte", "ab\x80\x80", 3},
      {"a continuation byte after a whole character", "\xC3\xA9\xA9x", 2},
      {"Latin-1: a lead-like byte before a continuation-like one", "\xE9\xA9x", 1},
      {"Latin-1 letters", "Fran\xE7\xE9\xA9s", 6},
      {"an overlong lead", "\xC0\x80\x80", 1},
      {"a lead above 0xF4", "\xF5\x80\x80\x80", 2},
      {"0xE0 takes no second byte below 0xA0", "\xE0\x80\x80", 1},
      {"0xED takes no surrogate", "\xED\xA0\x80", 2},
      {"0xF0 takes no second byte below 0x90", "\xF0\x80\x80\x80", 3},
      {"0xF4 takes nothing beyond U+10FFFF", "\xF4\x90\x80\x80", 1},
      {"a character cut short by the end of the text", "\xE4\xB8", 1},
      {"a character broken by an ASCII byte", "\xE4\xB8x", 1},
      {"a continuation byte four back from its lead", "\xF0\x9F\x98\x80\x80", 4},
  };
  for (const auto& c : kCases) {
    EXPECT_FALSE(SplitsCharacter(c.text, c.pos)) << c.name;
    EXPECT_EQ(LeftWhole(c.text, c.pos), c.text.substr(0, c.pos)) << c.name;
    EXPECT_EQ(FromWhole(c.text, c.pos), c.text.substr(c.pos)) << c.name;
  }
  size_t begin = 0, end = 0;
  ASSERT_TRUE(SplitsCharacter("x\xED\x9F\xBFy", 2, &begin, &end));  // U+D7FF, below the surrogates
  EXPECT_EQ(begin, 1u);
  EXPECT_EQ(end, 4u);
  ASSERT_TRUE(SplitsCharacter("\xF4\x8F\xBF\xBF", 3, &begin, &end));  // U+10FFFF
  EXPECT_EQ(begin, 0u);
  EXPECT_EQ(end, 4u);
}

// The trim of a field's padding, for every length of text in fields wide
// enough to take the sixteen-byte and the eight-byte steps and their ends:
// only 0x20 counts as a blank, and no byte before the end is looked past.
TEST(TrimmedLengthTest, EveryTextLengthInEveryWidth) {
  for (const char last : {'x', '\0', '\t', '\xA0', '\xFF'}) {
    for (size_t width = 0; width <= 70; ++width) {
      for (size_t length = 0; length <= width; ++length) {
        std::string field(width, ' ');
        for (size_t k = 0; k < length; ++k) field[k] = k % 3 == 1 ? ' ' : 'a';
        if (length > 0) field[length - 1] = last;
        EXPECT_EQ(TrimmedLength(field), length) << width << " " << length << " " << int(last);
      }
    }
  }
}

}  // namespace
}  // namespace vellorin
