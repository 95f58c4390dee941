// The look-up of a line's tag in a pass's list of tags.
#include "convert/line_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellorin {
namespace {

TEST(TagIndexTest, FindsEachTagAtItsFirstPlace) {
  const std::vector<std::string_view> tags = {"AU ", "AF ", "TI ", "AU ", "C1 ", "   "};
  const TagIndex index(tags);
  static const struct {
    std::string_view tag;
    int want;
  } kCases[] = {
      {"AU ", 0}, {"AF ", 1}, {"TI ", 2}, {"C1 ", 4}, {"   ", 5},
      {"AUX", TagIndex::kNone}, {"CR ", TagIndex::kNone}, {"", TagIndex::kNone},
  };
  for (const auto& c : kCases) EXPECT_EQ(index.Find(c.tag), c.want) << '"' << c.tag << '"';
}

// Enough tags that many share a slot of the table and are found further on.
TEST(TagIndexTest, FindsEveryTagOfALongList) {
  std::vector<std::string> names;
  for (char a = 'A'; a <= 'J'; ++a) {
    for (char b = 'A'; b <= 'T'; ++b) names.push_back(std::string{a, b, ' '});
  }
  const std::vector<std::string_view> tags(names.begin(), names.end());
  const TagIndex index(tags);
  for (size_t k = 0; k < tags.size(); ++k) EXPECT_EQ(index.Find(tags[k]), static_cast<int>(k));
  EXPECT_EQ(index.Find("ZZ "), TagIndex::kNone);
  EXPECT_EQ(index.Find("AA!"), TagIndex::kNone);
}

}  // namespace
}  // namespace vellorin
