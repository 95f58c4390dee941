// Case tables for numbers and their text: the forms of numbers, layout
// and rounding, and the text-to-number rule with the form it gives.
#include "tables/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vellorin {
namespace {


// Whole keeps 10 positions up to the ten-column bounds and takes 20 one step past them: 9999999999
// keeps 10 and 10000000000 gets 20, while -999999999 keeps 10 and -1000000000 gets 20.
TEST(NumberFormTest, StandardAndFieldForms) {
  static const struct {
    int64_t v;
    int want;
  } kWhole[] = {{0, 10},           {9999999999, 10}, {10000000000, 20},
                {-999999999, 10},  {-1000000000, 20}};
  for (const auto& c : kWhole) {
    EXPECT_EQ(Number::Whole(c.v).int_pos, c.want) << c.v;
  }
  EXPECT_EQ(Number::Real(-1e10, 2).int_pos, 20);

  // With no decimals, the field's width is its int_pos, and a whole value such as 42 computes as a
  // whole number.
  const Number n6 = Number::FromField(42, 6, 0);
  EXPECT_TRUE(n6.is_int);
  EXPECT_EQ(n6.i, 42);
  EXPECT_EQ(n6.int_pos, 6);
  // With decimals, the point takes a column: 10 - 6 - 1 leaves 3 positions before it.
  const Number n10_6 = Number::FromField(0.5, 10, 6);
  EXPECT_FALSE(n10_6.is_int);
  EXPECT_EQ(n10_6.int_pos, 3);
  EXPECT_EQ(n10_6.decimals, 6);
  // 2.5 is not whole, so it stays a double even in a field without decimals.
  EXPECT_FALSE(Number::FromField(2.5, 5, 0).is_int);
}

// kOwn and kAlone lie outside every width and decimals used below, so they pick the overload.
// Str(n) uses int_pos plus decimals plus one as its width, so Real(0.153846…, 6) is laid out in 10
// + 7 = 17 columns.
TEST(StrTest, OwnFormAndGivenWidths) {
  constexpr int kOwn = -100;   // Str(n)
  constexpr int kAlone = -200; // Str(n, width)
  static const struct {
    Number n;
    int width;
    int decimals;
    const char* want;
  } kCases[] = {
      {Number::Whole(17), kOwn, 0, "        17"},
      {Number::Real(0.153846153846, 6), kOwn, 0, "         0.153846"},
      {Number::Real(0.153846153846, 2), kOwn, 0, "         0.15"},
      {Number::FromField(42, 6, 0), kOwn, 0, "    42"},
      {Number::FromField(0.5, 10, 6), kOwn, 0, "  0.500000"},
      {Number::Whole(12345678901), kOwn, 0, "         12345678901"},
      {Number::Whole(-999999999), kOwn, 0, "-999999999"},
      {Number::Real(0.4024, 2), 6, 3, " 0.402"},
      {Number::Real(1234.5, 2), 6, 3, "******"},
      {Number::Whole(5), 0, 2, "      5.00"},    // width below 1: ten
      {Number::Real(3.7, 2), 1, 2, "4"},         // width 1 drops decimals
      {Number::Real(2.5, 2), 5, -1, "    3"},
      {Number::Real(2.675, 2), 8, 2, "    2.68"},
      {Number::Real(2.675, 2), 4, kAlone, "   3"},
      {Number::Real(-0.5, 2), 3, kAlone, " -1"},
      {Number::Whole(-5), 1, 0, "*"},
  };
  // The dispatch follows the sentinels: a width of kOwn calls Str(n), and decimals of kAlone call
  // Str(n, width).
  for (const auto& c : kCases) {
    std::string got;
    if (c.width == kOwn) {
      got = Str(c.n);
    } else if (c.decimals == kAlone) {
      got = Str(c.n, c.width);
    } else {
      got = Str(c.n, c.width, c.decimals);
    }
    EXPECT_EQ(got, c.want) << c.n.value() << " " << c.width << " "
                           << c.decimals;
  }
}

// Cases at the edge: 999999.5 rounds up to 1000000, which needs seven columns and so overflows
// six. 1e20 lies past the whole-number path, so its digits are padded with zeros after sixteen
// significant ones.
TEST(FormatNumberTest, RoundsHalfAwayFromZeroAndFlagsOverflow) {
  static const struct {
    double v;
    int width;
    int decimals;
    const char* want;
    bool overflow;
  } kCases[] = {
      {12.5, 5, 0, "   13", false},
      {-12.5, 5, 0, "  -13", false},
      {0.25, 10, 6, "  0.250000", false},
      {1000000, 6, 0, "******", true},
      {2.675, 5, 2, " 2.68", false},
      {0.125, 5, 2, " 0.13", false},
      {-0.125, 5, 2, "-0.13", false},
      {1.005, 6, 2, "  1.01", false},  // sixteen digits hide the binary tail
      {0.5, 3, 0, "  1", false},
      {999999.4, 6, 0, "999999", false},
      {999999.5, 6, 0, "******", true},  // the carry adds a digit
      {-99999, 6, 0, "-99999", false},
      {-999999, 6, 0, "******", true},   // the sign does not fit
      {0.123, 4, 3, "****", true},       // no room for the leading zero
      {0.123, 5, 3, "0.123", false},
      {-0.001, 6, 2, "  0.00", false},
      {0, 3, 0, "  0", false},
      {9.96, 4, 1, "10.0", false},
      {1e20, 25, 0, "    100000000000000000000", false},
      {std::nan(""), 4, 1, "****", true},
      {-std::numeric_limits<double>::infinity(), 3, 0, "***", true},
  };
  for (const auto& c : kCases) {
    // overflow starts as the opposite of the expected flag, so the check proves FormatNumber
    // writes it on both the fitting and the overflowing paths.
    bool overflow = !c.overflow;
    EXPECT_EQ(FormatNumber(c.v, c.width, c.decimals, &overflow), c.want)
        << c.v << " " << c.width << " " << c.decimals;
    EXPECT_EQ(overflow, c.overflow) << c.v;
  }
}

// "1.2.3" stops at its second point after one has been seen, so its decimals are 1 + 2 = 3 and its
// int_pos is 1. "12 .34" stops before a later point: count 3 and decimals 6 - 3 - 1 = 2.
// "99999999999999999999" overflows strtoll and is read as a double; with a count above 10 it takes
// the standard 20 positions.
TEST(ValTest, ValueAndForm) {
  static const struct {
    const char* text;
    double value;
    bool is_int;
    int int_pos;
    int decimals;
  } kCases[] = {
      {"  0012", 12, true, 6, 0},
      {"1e5", 1, true, 3, 0},
      {"12abc", 12, true, 5, 0},
      {"1,5", 1, true, 3, 0},
      {"1.2.3", 1.2, false, 1, 3},      // stop after the point: rest is decimals
      {"- 7", 0, true, 3, 0},
      {"  -7", -7, true, 4, 0},
      {"", 0, true, 1, 0},              // a count of 0 becomes 1
      {"1", 1, true, 1, 0},
      {"1.5", 1.5, false, 1, 1},
      {"+3", 3, true, 2, 0},
      {"\t\r\n7", 7, true, 4, 0},
      {"-1.5", -1.5, false, 2, 1},
      {".5", 0.5, false, 1, 1},
      {"  .5", 0.5, false, 2, 1},
      {"-.5", -0.5, false, 2, 1},       // negative with one position gets 2
      {"-.0", 0, false, 1, 1},          // ... but not a zero
      {"1.2abc", 1.2, false, 1, 4},
      {"12 .34", 12, true, 3, 2},       // stop before a later point
      {"abc.12", 0, true, 3, 2},
      {"12 .", 12, true, 4, 0},         // no decimals: the whole length
      {"1234567890.", 1234567890, false, 11, 0},
      {"12345678901", 12345678901, true, 20, 0},
      {"           5", 5, true, 10, 0},  // a count above 10 becomes 10
      {"-1234567890", -1234567890, true, 20, 0},
      {"99999999999999999999", 1e20, false, 20, 0},
  };
  for (const auto& c : kCases) {
    const Number n = Val(c.text);
    // value() is compared, so whole and double results are checked the same way, with is_int
    // checked on its own.
    EXPECT_DOUBLE_EQ(n.value(), c.value) << '"' << c.text << '"';
    EXPECT_EQ(n.is_int, c.is_int) << '"' << c.text << '"';
    EXPECT_EQ(n.int_pos, c.int_pos) << '"' << c.text << '"';
    EXPECT_EQ(n.decimals, c.decimals) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace vellorin
