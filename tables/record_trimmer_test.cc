// Records trimmed and filled out again come back byte for byte, whatever
// width their fields have: the length mark of a field must hold every
// length a character field can have, up to 65,535.
#include "tables/record_trimmer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellorin {
namespace {

// A field of `width` holding `filled` non-blank bytes, then blanks; the
// bytes are drawn from the field's number so a shifted field shows.
std::string FieldBytes(int width, int filled, int field) {
  std::string bytes(static_cast<size_t>(width), ' ');
  for (int k = 0; k < filled; ++k) {
    bytes[static_cast<size_t>(k)] = static_cast<char>('a' + (field * 7 + k) % 26);
  }
  return bytes;
}

TEST(RecordTrimmerTest, EveryWidthAndLengthComesBackWhole) {
  static const struct {
    int width;
    int filled;
  } kFields[] = {
      {0, 0},     {1, 1},     {8, 2},       {254, 254},   {255, 254},     {255, 255},
      {256, 255}, {256, 256}, {257, 3},     {257, 257},   {300, 0},       {300, 280},
      {300, 300}, {511, 511}, {4096, 4000}, {40000, 256}, {60000, 60000},
  };
  // Each field on its own between two narrow ones, so that a length read
  // wrongly shifts what follows it.
  for (const auto& f : kFields) {
    const std::vector<FieldDef> defs = {
        {"NR", 'C', 8, 0}, {"WIDE", 'C', f.width, 0}, {"RPY", 'N', 5, 0}};
    const RecordTrimmer trimmer(defs);
    std::string record = FieldBytes(8, 2, 0) + FieldBytes(f.width, f.filled, 1) + " 1994";
    ASSERT_EQ(trimmer.length(), record.size());
    std::string run;
    trimmer.Add(record, run);
    trimmer.Add(record, run);  // a second record right behind the first
    std::string out(trimmer.length(), '\0');
    size_t at = 0;
    for (int copy = 0; copy < 2; ++copy) {
      trimmer.Expand(run, &at, out.data());
      ASSERT_EQ(out, record) << "width " << f.width << ", filled " << f.filled << ", copy "
                             << copy;
    }
    EXPECT_EQ(at, run.size()) << "width " << f.width;
  }
}

}  // namespace
}  // namespace vellorin
