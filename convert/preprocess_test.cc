// data.txt to data2.txt: the worked examples and the edges of the block
// rule.
#include "convert/preprocess.h"

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace vellorin {
namespace {

std::string X(size_t n) { return std::string(n, 'x'); }

TEST(PreprocessTest, LinesAreBrokenAtWholeBlocksAndEndInCrLf) {
  static const struct {
    const char* name;
    std::string in;
    std::string want;
  } kCases[] = {
      {"CR LF", "PT J\r\nTI " + X(250) + "\r\nER\r\n",
       "PT J\r\nTI " + X(191) + "|||\r\n   " + X(59) + "\r\nER\r\n"},
      {"LF alone", "PT J\nTI " + X(250) + "\nER\n",
       "PT J\r\nTI " + X(192) + "|||\r\n   " + X(58) + "\r\nER\r\n"},
      {"empty file", "", ""},
      {"CR ends a block", "PT J\r\n" + X(92) + "\r\nTI " + X(96) + "\r\nER\r\n",
       "PT J\r\n" + X(92) + "\r\nTI " + X(96) + "|||\r\n   \r\nER\r\n"},
      {"no final line end", "PT J\r\nTI " + X(150),
       "PT J\r\nTI " + X(150) + std::string(41, ' ') + "|||\r\n"},
      {"FF FE deleted", "\xFF\xFEPT J\nA\xFF" "B\n", "PT J\r\nAB\r\n"},
      {"lone CR stays", "AB\rC\n", "AB\rC\r\n"},
      {"size a multiple of 100", X(98) + "\r\n", X(98) + "\r\n"},
  };
  for (const auto& c : kCases) {
    RuntimeFixture f;
    f.dir.Write("data.txt", c.in);
    f.dir.Write("data2.txt", "old contents that must go");
    PreprocessData(*f.rt);
    EXPECT_EQ(f.dir.Read("data2.txt"), c.want) << c.name;
  }
}

// An export whose byte at `cr_at` is a CR followed by `next`, with an
// 0xFF a few bytes before the CR when `ff_before`. The CR stands in a
// line that runs through the whole block before it, so that a block
// ending at the CR holds no line end and is broken there.
std::string ExportWithCrAt(size_t cr_at, const std::string& next, bool ff_before) {
  std::string text = "PT J\r\n";
  while (text.size() + 170 < cr_at) text += "TI " + X(60) + "\r\n";
  text += "AB " + X(cr_at - text.size() - 3);
  if (ff_before) text[cr_at - 5] = '\xFF';
  return text + "\r" + next + X(20) + "\r\nER\r\n";
}

// The export as the line file must give it back once every break is
// closed: the markers and the blanks after them gone, 0xFF and 0xFE too.
std::string Unbroken(std::string lines) {
  for (size_t at; (at = lines.find("|||\r\n   ")) != std::string::npos;) lines.erase(at, 8);
  return lines;
}

TEST(PreprocessTest, CarriageReturnGoesOnlyBeforeLineFeedAtAnyOffset) {
  constexpr size_t kReadEnd = 262100;  // the first read's last byte is one before
  static const struct {
    size_t cr_at;
    const char* next;
    bool ff_before;
  } kCases[] = {
      {150, "y", false},          {199, "y", false},         {299, "y", true},
      {kReadEnd - 1, "y", false}, {kReadEnd + 99, "y", false}, {199, "\n", false},
      {kReadEnd - 1, "\n", false}, {299, "\n", true},       {399, "\xFE\n", false},
      {399, "\xFE" "y", false},
  };
  for (const auto& c : kCases) {
    const std::string in = ExportWithCrAt(c.cr_at, c.next, c.ff_before);
    ASSERT_EQ(in[c.cr_at], '\r');
    std::string want;
    for (char b : in) {
      if (b != '\xFF' && b != '\xFE') want += b;
    }
    RuntimeFixture f;
    f.dir.Write("data.txt", in);
    PreprocessData(*f.rt);
    const std::string lines = f.dir.Read("data2.txt");
    if (c.cr_at > 170) {
      EXPECT_NE(lines.find("|||"), std::string::npos) << c.cr_at;
    }
    EXPECT_EQ(Unbroken(lines), want) << "CR at " << c.cr_at << " before " << c.next;
  }
}

TEST(PreprocessTest, MissingInputGivesAnEmptyLineFile) {
  RuntimeFixture f;
  f.keys.Type("d");  // Default in the box "Open error: data.txt": nothing is read
  f.dir.Write("data2.txt", "old contents that must go");
  PreprocessData(*f.rt);
  EXPECT_TRUE(f.dir.Has("data2.txt"));
  EXPECT_EQ(f.dir.Read("data2.txt"), "");
}

TEST(PreprocessTest, ThreeCarriageReturnsCollapseToTwo) {
  EXPECT_EQ(PreprocessBlock("\r\r\r\n" + std::string(96, ' '), 4, false), "\r\r\n");
}

}  // namespace
}  // namespace vellorin
