// Case tables for the text and number rules: the prefix comparison, the
// text functions' edges, number layout and rounding, the text-to-number
// rule with the form it gives, and the forms that arithmetic carries.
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

int Sign(int v) { return (v > 0) - (v < 0); }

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
  EXPECT_TRUE(TextEq("abc", "ab"));
  EXPECT_FALSE(TextGreater("abc", "ab"));
  EXPECT_TRUE(TextLess("ab", "abc"));
  EXPECT_TRUE(TextLessEq("abc", "ab"));
}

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

  const Number n6 = Number::FromField(42, 6, 0);
  EXPECT_TRUE(n6.is_int);
  EXPECT_EQ(n6.i, 42);
  EXPECT_EQ(n6.int_pos, 6);
  const Number n10_6 = Number::FromField(0.5, 10, 6);
  EXPECT_FALSE(n10_6.is_int);
  EXPECT_EQ(n10_6.int_pos, 3);
  EXPECT_EQ(n10_6.decimals, 6);
  EXPECT_FALSE(Number::FromField(2.5, 5, 0).is_int);
}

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
    bool overflow = !c.overflow;
    EXPECT_EQ(FormatNumber(c.v, c.width, c.decimals, &overflow), c.want)
        << c.v << " " << c.width << " " << c.decimals;
    EXPECT_EQ(overflow, c.overflow) << c.v;
  }
}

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
    EXPECT_DOUBLE_EQ(n.value(), c.value) << '"' << c.text << '"';
    EXPECT_EQ(n.is_int, c.is_int) << '"' << c.text << '"';
    EXPECT_EQ(n.int_pos, c.int_pos) << '"' << c.text << '"';
    EXPECT_EQ(n.decimals, c.decimals) << '"' << c.text << '"';
  }
}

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

  const Number wrapped = Add(
      Number::Whole(std::numeric_limits<int64_t>::max()), Number::Whole(1));
  EXPECT_FALSE(wrapped.is_int);
  EXPECT_GT(wrapped.value(), 9.2e18);
  EXPECT_FALSE(Mul(Number::Whole(std::numeric_limits<int64_t>::max()),
                   Number::Whole(2))
                   .is_int);
}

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
  const Number q = Div(Number::Whole(2), Number::Whole(13), 6, sink);
  EXPECT_FALSE(q.is_int);
  EXPECT_EQ(q.decimals, 6);
  EXPECT_EQ(Str(q), "         0.153846");
  EXPECT_TRUE(sink.raised().empty());
}

TEST(DivTest, ZeroDivisorRaisesAndGivesWholeZero) {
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
  RecordingSink other_answer(Answer::kDefault);
  EXPECT_EQ(Div(Number::Whole(7), Number::Whole(0), 2, other_answer).value(),
            0);
}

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
