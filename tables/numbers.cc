// Numbers with their display form, and the rules that turn them into text
// and text into numbers: every numeric field, memory variable and output
// column goes through these. Nothing here touches a file.
#include "tables/numbers.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vellorin {
namespace {

constexpr int kStandardIntPos = 10;
constexpr int kWideIntPos = 20;
constexpr int kDefaultStrWidth = 10;
// The widest values that still fit in ten columns, sign included.
constexpr double kTenColumnMax = 9999999999.0;
constexpr double kTenColumnMin = -999999999.0;
// The rounding works on no more digits than a double holds reliably.
constexpr int kSignificantDigits = 16;

int StandardIntPos(double v) {
  return (v > kTenColumnMax || v < kTenColumnMin) ? kWideIntPos
                                                  : kStandardIntPos;
}

bool IsLeadingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whole values (counts, years, cells) skip the decimal rounding: they are
// exact, and the tables write millions of them.
bool IsWholeBelowLimit(double value) {
  return std::fabs(value) < 1e15 && value == std::trunc(value);
}

// Adds one unit to the last digit of a decimal digit string; returns true
// when the carry runs out of the leftmost digit.
bool IncrementDigits(std::string& digits) {
  for (size_t k = digits.size(); k > 0; --k) {
    if (digits[k - 1] != '9') {
      ++digits[k - 1];
      return false;
    }
    digits[k - 1] = '0';
  }
  return true;
}

// The magnitude of a finite value as integer and fraction digits, rounded
// half away from zero to exactly `decimals` digits after the point.
void RoundedDigits(double magnitude, int decimals, std::string& int_part,
                   std::string& frac_part) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, magnitude);
  // buf is "d.ddddddddddddddde[+-]xx": sixteen digits and an exponent.
  std::string digits(1, buf[0]);
  digits.append(buf + 2, kSignificantDigits - 1);
  const long point = std::strtol(buf + kSignificantDigits + 2, nullptr, 10) + 1;
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    int_part = "0";
    frac_part = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (point < count) {
    int_part = digits.substr(0, static_cast<size_t>(point));
    frac_part = digits.substr(static_cast<size_t>(point));
  } else {
    int_part = digits + std::string(static_cast<size_t>(point - count), '0');
    frac_part.clear();
  }
  const size_t keep = static_cast<size_t>(decimals);
  bool round_up = false;
  if (frac_part.size() > keep) {
    round_up = frac_part[keep] >= '5';
    frac_part.resize(keep);
  } else {
    frac_part.append(keep - frac_part.size(), '0');
  }
  if (round_up) {
    std::string all = int_part + frac_part;
    if (IncrementDigits(all)) all.insert(all.begin(), '1');
    int_part = all.substr(0, all.size() - keep);
    frac_part = all.substr(all.size() - keep);
  }
  const size_t first = int_part.find_first_not_of('0');
  int_part = first == std::string::npos ? "0" : int_part.substr(first);
}

}  // namespace

// --- Number forms ---

Number Number::Whole(int64_t v) {
  Number n;
  n.is_int = true;
  n.i = v;
  n.int_pos = StandardIntPos(static_cast<double>(v));
  n.decimals = 0;
  return n;
}

Number Number::Real(double v, int decimals) {
  return WithForm(v, StandardIntPos(v), decimals);
}

Number Number::WithForm(double v, int int_pos, int decimals) {
  Number n;
  n.is_int = false;
  n.d = v;
  n.int_pos = int_pos;
  n.decimals = decimals;
  return n;
}

Number Number::FromField(double v, int width, int decimals) {
  Number n = WithForm(v, decimals > 0 ? width - decimals - 1 : width,
                      decimals);
  // A whole value in a field without decimals computes as a whole number.
  if (decimals == 0 && std::trunc(v) == v && std::fabs(v) < 9.2e18) {
    n.is_int = true;
    n.i = static_cast<int64_t>(v);
    n.d = 0.0;
  }
  return n;
}

// --- Number to text ---

std::string FormatNumber(double value, int width, int decimals,
                         bool* overflow) {
  if (width < 0) width = 0;
  if (decimals < 0) decimals = 0;
  const auto stars = [&] {
    if (overflow != nullptr) *overflow = true;
    return std::string(static_cast<size_t>(width), '*');
  };
  if (!std::isfinite(value)) return stars();
  if (IsWholeBelowLimit(value)) {
    std::string text(static_cast<size_t>(width), ' ');
    FormatWholeNumber(value, width, decimals, text.data(), overflow);
    return text;
  }
  std::string int_part;
  std::string frac_part;
  RoundedDigits(std::fabs(value), decimals, int_part, frac_part);
  // A value that rounds to all zeros shows no sign.
  const bool shows_sign =
      value < 0 && (int_part != "0" ||
                    frac_part.find_first_not_of('0') != std::string::npos);
  std::string text = shows_sign ? "-" : "";
  text += int_part;
  if (decimals > 0) text += "." + frac_part;
  if (text.size() > static_cast<size_t>(width)) return stars();
  if (overflow != nullptr) *overflow = false;
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

bool FormatWholeNumber(double value, int width, int decimals, char* out,
                       bool* overflow) {
  if (!IsWholeBelowLimit(value)) return false;
  if (width < 0) width = 0;
  if (decimals < 0) decimals = 0;
  const auto w = static_cast<size_t>(width);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits,
                                 static_cast<int64_t>(value)).ptr;
  const auto d = static_cast<size_t>(decimals);
  const size_t n = static_cast<size_t>(end - digits);
  const size_t len = n + (d > 0 ? d + 1 : 0);
  if (len > w) {
    std::memset(out, '*', w);
    if (overflow != nullptr) *overflow = true;
    return true;
  }
  if (overflow != nullptr) *overflow = false;
  std::memset(out, ' ', w - len);
  std::memcpy(out + (w - len), digits, n);
  if (d > 0) {
    out[w - d - 1] = '.';
    std::memset(out + (w - d), '0', d);
  }
  return true;
}

std::string Str(const Number& n) {
  const int width = n.int_pos + (n.decimals > 0 ? n.decimals + 1 : 0);
  return FormatNumber(n.value(), width, n.decimals);
}

std::string Str(const Number& n, int width) {
  return FormatNumber(n.value(), width < 1 ? kDefaultStrWidth : width, 0);
}

std::string Str(const Number& n, int width, int decimals) {
  if (width < 1) width = kDefaultStrWidth;
  if (decimals < 1 || width == 1) decimals = 0;
  return FormatNumber(n.value(), width, decimals);
}

// --- Text to number ---

namespace {

// Whole numbers of up to this many digits are read without the library:
// they cannot overflow.
constexpr size_t kExactDigits = 18;

// The form Val gives its value, from the text's length, the columns before
// the point (`count`) and the decimals the text spreads over.
Number WithTextForm(Number result, size_t n, size_t count, size_t decimals, bool negative) {
  const double v = result.value();
  result.decimals = static_cast<int>(decimals);
  if (count > 10) {
    result.int_pos = StandardIntPos(v);
    return result;
  }
  int int_pos = decimals == 0 ? static_cast<int>(n) : static_cast<int>(count);
  if (int_pos == 0) int_pos = 1;
  if (negative && v != 0 && int_pos == 1) int_pos = 2;
  result.int_pos = int_pos;
  return result;
}

}  // namespace

Number Val(std::string_view text) {
  const size_t n = text.size();
  size_t k = 0;
  while (k < n && IsLeadingSpace(text[k])) ++k;
  bool negative = false;
  if (k < n && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
  const size_t number_start = k;
  size_t int_digits = 0;
  size_t frac_digits = 0;
  bool point = false;
  for (; k < n; ++k) {
    if (IsDigit(text[k])) {
      ++(point ? frac_digits : int_digits);
    } else if (text[k] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const bool stopped = k < n;

  // The form spreads the whole text around the point: what follows the
  // stop counts as decimals after a point, as integer positions before one.
  size_t count = number_start + int_digits;
  size_t decimals = frac_digits;
  if (point) {
    if (stopped) decimals += n - k;
  } else {
    const size_t later = stopped ? text.find('.', k) : std::string_view::npos;
    count = later == std::string_view::npos ? n : later;
    decimals = later == std::string_view::npos ? 0 : n - later - 1;
  }

  Number result;
  if (!point && int_digits > 0 && int_digits <= kExactDigits) {
    // The common case, a whole number (a year, a count), read on the spot.
    int64_t v = 0;
    for (size_t d = number_start; d < k; ++d) v = v * 10 + (text[d] - '0');
    result = Number::Whole(negative ? -v : v);
    return WithTextForm(result, n, count, decimals, negative);
  }
  const std::string digits(text.substr(number_start, k - number_start));
  if (int_digits + frac_digits == 0) {
    result = point ? Number::WithForm(0.0, 0, 0) : Number::Whole(0);
  } else if (point) {
    const double v = std::strtod(digits.c_str(), nullptr);
    result = Number::WithForm(negative && v != 0 ? -v : v, 0, 0);
  } else {
    errno = 0;
    const long long v = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno == ERANGE) {  // too many digits for a whole number
      const double dv = std::strtod(digits.c_str(), nullptr);
      result = Number::WithForm(negative ? -dv : dv, 0, 0);
    } else {
      result = Number::Whole(negative ? -v : v);
    }
  }
  return WithTextForm(result, n, count, decimals, negative);
}

}  // namespace vellorin
