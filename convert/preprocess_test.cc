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

TEST(PreprocessTest, MissingInputGivesAnEmptyLineFile) {
  RuntimeFixture f;
  f.dir.Write("data2.txt", "old contents that must go");
  PreprocessData(*f.rt);
  EXPECT_TRUE(f.dir.Has("data2.txt"));
  EXPECT_EQ(f.dir.Read("data2.txt"), "");
}

TEST(PreprocessTest, ThreeCarriageReturnsCollapseToTwo) {
  EXPECT_EQ(PreprocessBlock("\r\r\r\n" + std::string(96, ' '), 4), "\r\r\n");
}

}  // namespace
}  // namespace vellorin
