// Case tables for the text rules: the prefix comparison, the text
// functions' edges, and the forms that arithmetic carries.
#include "convert/text_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tables/failure.h"

namespace vellorin {
namespace {

// Only the sign of CompareText is compared with the cases' wants.
int Sign(int v) { return (v > 0) - (v < 0); }

// "abc " against "abc" is 0 under the prefix rule, but the reverse is -1; "A" is below "a" because
// the bytes are compared as they are, and 0xE9 is above 'z' as unsigned.
TEST(CompareTextTest, PrefixRuleAndUnsignedBytes) {
  static const struct {
    const char* left;
    const char* right;
    int want;
  } kCases[] = {
      {"", "", 0},        {"abc", "", 0},     {"", "a", -1},
      {"a", "", 0},       {"abc", "ab", 0},   {"ab", "abc", -1},
      {"abc", "abc ", -1}, {"abc ", "abc", 0}, {"abd", "abc", 1},
      {"abc", "abd", -1}, {"b", "abc", 1},    {"\xE9", "z", 1},
      {"z", "\xE9", -1},  {"A", "a", -1},     {"\x1F", " ", -1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Sign(CompareText(c.left, c.right)), c.want)
        << '"' << c.left << "\" vs \"" << c.right << '"';
  }
  // TextEq is a begins-with test and not symmetric: "abc" = "ab" holds while "ab" < "abc".
  EXPECT_TRUE(TextEq("abc", "ab"));
  EXPECT_FALSE(TextGreater("abc", "ab"));
  EXPECT_TRUE(TextLess("ab", "abc"));
  EXPECT_TRUE(TextLessEq("abc", "ab"));
}

// Only the first byte after the trailing blanks are dropped decides: "x   " is filled, while " x"
// and "\tx" are not.
TEST(CompareTextTest, FilledMeansFirstByteAboveBlank) {
  static const struct {
    const char* text;
    bool want;
  } kCases[] = {
      {"x", true},  {"x   ", true}, {"!", true},      {"\xE9", true},
      {"", false},  {"   ", false}, {" x", false},    {"\x1Fx", false},
      {"\tx", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Filled(c.text), c.want) << '"' << c.text << '"';
  }
}

// The needle comes first, so "abcd" is not found in "abc"; Asc reads the first byte unsigned,
// 0xE9.
TEST(TextFunctionsTest, ContainsAtRatAsc) {
  EXPECT_FALSE(Contains("", "abc"));
  EXPECT_FALSE(Contains("abc", ""));
  EXPECT_TRUE(Contains("bc", "abc"));
  EXPECT_FALSE(Contains("abcd", "abc"));
  EXPECT_EQ(At("", "abc"), 0);
  EXPECT_EQ(Rat("", "abc"), 0);
  EXPECT_EQ(At("b", "abcb"), 2);
  EXPECT_EQ(Rat("b", "abcb"), 4);
  EXPECT_EQ(At("x", "abc"), 0);
  EXPECT_EQ(Rat("x", "abc"), 0);
  EXPECT_EQ(Asc(""), 0);
  EXPECT_EQ(Asc("\xE9z"), 0xE9);
}

TEST(TextFunctionsTest, SubstrEdges) {
  // kNoCount chooses the two-argument Substr; every real count in the cases is above it.
  constexpr int64_t kNoCount = std::numeric_limits<int64_t>::min();
  static const struct {
    const char* text;
    int64_t start;
    int64_t count;
    const char* want;
  } kCases[] = {
      {"abc", 0, 2, "ab"},        {"abc", 5, kNoCount, ""},
      {"abc", 4, kNoCount, ""},   {"abc", 3, kNoCount, "c"},
      {"abc", -4, kNoCount, "abc"}, {"abcdef", -4, kNoCount, "cdef"},
      {"abcdef", -4, 2, "cd"},    {"abc", 2, -1, ""},
      {"abc", 2, 0, ""},          {"abc", 2, 10, "bc"},
      {"abc", 1, kNoCount, "abc"}, {"", 1, 1, ""},
      {"abc", -3, 1, "a"},
  };
  for (const auto& c : kCases) {
    const std::string got = c.count == kNoCount
                                ? Substr(c.text, c.start)
                                : Substr(c.text, c.start, c.count);
    EXPECT_EQ(got, c.want) << c.text << " " << c.start << " " << c.count;
  }
}

// '{' and '@' sit next to 'z' and 'A' and stay unchanged, as do 0xE9 and 0xC9, since only A-Z and
// a-z change case.
TEST(TextFunctionsTest, TrimsCaseAndSpace) {
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(Trim(" a b  "), " a b");
  EXPECT_EQ(Trim("x\t"), "x\t");
  EXPECT_EQ(LTrim("\tx"), "x");
  EXPECT_EQ(LTrim(" \r\n\t x "), "x ");
  EXPECT_EQ(LTrim("\x1Fx"), "\x1Fx");
  EXPECT_EQ(Upper("abz\xE9{AZ"), "ABZ\xE9{AZ");
  EXPECT_EQ(Lower("ABZ\xC9@az"), "abz\xC9@az");
  EXPECT_EQ(Space(3), "   ");
  EXPECT_EQ(Space(0), "");
  EXPECT_EQ(Space(-2), "");
}

// With "\r\r\r" the first pair becomes "\r" and the third byte is left alone, giving "\r\r".
TEST(TextFunctionsTest, StrTranLeftToRightWithoutOverlap) {
  static const struct {
    const char* text;
    const char* search;
    const char* replacement;
    const char* want;
  } kCases[] = {
      {"\r\r\r", "\r\r", "\r", "\r\r"},
      {"aaaa", "aa", "a", "aa"},
      {"abc", "", "x", "abc"},
      {"a,b,c", ",", ", ", "a, b, c"},
      {"aXa", "a", "aa", "aaXaa"},  // the replacement is not searched again
      {"abc", "abc", "", ""},
      {"abc", "x", "y", "abc"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(StrTran(c.text, c.search, c.replacement), c.want)
        << '"' << c.text << "\" \"" << c.search << '"';
  }
}

// Whole plus whole stays whole; a field value makes the result real, with decimals 2 and int_pos
// 10 here, and a product of 1 and 2 decimals has 3.
TEST(ArithmeticTest, FormsOfResults) {
  const Number whole_sum = Add(Number::Whole(2), Number::Whole(3));
  EXPECT_TRUE(whole_sum.is_int);
  EXPECT_EQ(whole_sum.i, 5);
  EXPECT_EQ(whole_sum.decimals, 0);

  const Number mixed = Add(Number::Whole(2), Number::FromField(0.5, 6, 2));
  EXPECT_FALSE(mixed.is_int);
  EXPECT_DOUBLE_EQ(mixed.value(), 2.5);
  EXPECT_EQ(mixed.int_pos, 10);
  EXPECT_EQ(mixed.decimals, 2);

  const Number a = Number::FromField(1.5, 5, 1);
  const Number b = Number::FromField(1.25, 6, 2);
  EXPECT_EQ(Sub(a, b).decimals, 2);
  const Number product = Mul(a, b);
  EXPECT_DOUBLE_EQ(product.value(), 1.875);
  EXPECT_EQ(product.decimals, 3);
  EXPECT_EQ(product.int_pos, 10);

  const Number big = Mul(Number::Whole(5000000000), Number::Whole(3));
  EXPECT_TRUE(big.is_int);
  EXPECT_EQ(big.i, 15000000000);
  EXPECT_EQ(big.int_pos, 20);
  EXPECT_EQ(Sub(Number::Whole(0), Number::Whole(1000000000)).int_pos, 20);

  // Adding 1 to the int64 maximum does not wrap: the result turns real and stays above 9.2e18.
  const Number wrapped = Add(
      Number::Whole(std::numeric_limits<int64_t>::max()), Number::Whole(1));
  EXPECT_FALSE(wrapped.is_int);
  EXPECT_GT(wrapped.value(), 9.2e18);
  EXPECT_FALSE(Mul(Number::Whole(std::numeric_limits<int64_t>::max()),
                   Number::Whole(2))
                   .is_int);
}

// Power, Sqrt and Log take the decimals setting passed to them, whatever their arguments' forms;
// Str of log 0 at width 8 gives asterisks in place of the digits.
TEST(ArithmeticTest, FunctionsCarryTheDecimalsSetting) {
  const Number power = Power(Number::Whole(3), Number::Whole(2), 6);
  EXPECT_FALSE(power.is_int);
  EXPECT_DOUBLE_EQ(power.value(), 9);
  EXPECT_EQ(power.decimals, 6);
  EXPECT_EQ(Str(power), "         9.000000");

  const Number root = Sqrt(Number::Whole(16), 2);
  EXPECT_DOUBLE_EQ(root.value(), 4);
  EXPECT_EQ(root.decimals, 2);
  EXPECT_DOUBLE_EQ(Sqrt(Number::Whole(-4), 6).value(), 0);
  EXPECT_DOUBLE_EQ(Sqrt(Number::Whole(0), 6).value(), 0);
  EXPECT_EQ(Sqrt(Number::Whole(-4), 6).decimals, 6);

  const Number log_zero = Log(Number::Whole(0), 2);
  EXPECT_TRUE(std::isinf(log_zero.value()) && log_zero.value() < 0);
  EXPECT_EQ(log_zero.decimals, 2);
  EXPECT_EQ(Str(log_zero, 8, 2), "********");
  EXPECT_DOUBLE_EQ(Log(Number::Whole(1), 6).value(), 0);
}

// Records what a division raises and gives a chosen answer.
class RecordingSink : public FailureSink {
 public:
  // Keeps every Failure raised and gives back the answer fixed at construction.
  explicit RecordingSink(Answer answer) : answer_(answer) {}
  Answer Raise(const Failure& failure) override {
    raised_.push_back(failure);
    return answer_;
  }
  const std::vector<Failure>& raised() const { return raised_; }

 private:
  Answer answer_;
  std::vector<Failure> raised_;
};

TEST(DivTest, QuotientCarriesTheSetting) {
  RecordingSink sink(Answer::kSubstitute);
  // 2/13 = 0.1538… is shown with the setting's 6 decimals, and a nonzero divisor raises nothing.
  const Number q = Div(Number::Whole(2), Number::Whole(13), 6, sink);
  EXPECT_FALSE(q.is_int);
  EXPECT_EQ(q.decimals, 6);
  EXPECT_EQ(Str(q), "         0.153846");
  EXPECT_TRUE(sink.raised().empty());
}

TEST(DivTest, ZeroDivisorRaisesAndGivesWholeZero) {
  // A whole 0 and a real 0.0 both count as a zero divisor, and each raises exactly one failure.
  for (const Number& divisor : {Number::Whole(0), Number::Real(0.0, 2)}) {
    RecordingSink sink(Answer::kSubstitute);
    const Number q = Div(Number::Whole(7), divisor, 6, sink);
    EXPECT_TRUE(q.is_int);
    EXPECT_EQ(q.i, 0);
    EXPECT_EQ(q.decimals, 0);
    EXPECT_EQ(Str(q), "         0");
    ASSERT_EQ(sink.raised().size(), 1u);
    const Failure& f = sink.raised()[0];
    EXPECT_EQ(f.subsystem, "BASE");
    EXPECT_EQ(f.generic_code, kZeroDivisor);
    EXPECT_EQ(f.code, 1340);
    EXPECT_EQ(f.operation, "/");
    EXPECT_TRUE(f.can_substitute);
  }
  // With the kDefault answer the quotient is 0 as well.
  RecordingSink other_answer(Answer::kDefault);
  EXPECT_EQ(Div(Number::Whole(7), Number::Whole(0), 2, other_answer).value(),
            0);
}

// On equal values Min returns a with its form; both int64 max and the value one below it turn into
// the same double, so only a comparison of the integers orders them.
TEST(MinTest, EqualValuesReturnTheFirstWithItsForm) {
  const Number three = Number::Whole(3);
  const Number three_real = Number::Real(3.0, 2);
  const Number first = Min(three, three_real);
  EXPECT_TRUE(first.is_int);
  EXPECT_EQ(first.decimals, 0);
  EXPECT_EQ(Min(three_real, three).decimals, 2);
  EXPECT_EQ(Min(Number::FromField(3, 5, 0), three).int_pos, 5);

  const Number smaller = Min(three, Number::FromField(2.5, 8, 3));
  EXPECT_DOUBLE_EQ(smaller.value(), 2.5);
  EXPECT_EQ(smaller.int_pos, 4);
  EXPECT_EQ(smaller.decimals, 3);

  // Whole numbers too close for a double still order exactly.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(Min(Number::Whole(kMax), Number::Whole(kMax - 1)).i, kMax - 1);
}

}  // namespace
}  // namespace vellorin
