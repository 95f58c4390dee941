// Numbers as the system computes with them: a value (whole or double) that
// carries its display form (integer positions and decimals), the value of
// a memory variable or field (a text or a number), and the rules that turn
// numbers into text and text into numbers. Used by every layer: the
// tables' numeric fields, the console's input fields and the stages.
#ifndef VELLORIN_TABLES_NUMBERS_H_
#define VELLORIN_TABLES_NUMBERS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vellorin {

// A number: its value (whole or double) and its display form.
struct Number {
  bool is_int = true;
  int64_t i = 0;     // the value when is_int
  double d = 0.0;    // the value otherwise
  int int_pos = 10;  // columns before the point, sign included
  int decimals = 0;

  double value() const { return is_int ? static_cast<double>(i) : d; }

  // A whole number of a procedure: 10 positions (20 beyond 9999999999 or
  // below -999999999), no decimals.
  static Number Whole(int64_t v);
  // A double with the standard integer positions and the given decimals
  // (a quotient, a root, a logarithm: the decimals setting).
  static Number Real(double v, int decimals);
  // A value with an explicit form.
  static Number WithForm(double v, int int_pos, int decimals);
  // A number as read from a numeric field of width w and d decimals.
  static Number FromField(double v, int width, int decimals);
};

// A memory variable's or field's value: a text or a number.
using Value = std::variant<std::string, Number>;

// --- Number to text ---
// With the number's own form.
std::string Str(const Number& n);
// With a width alone (no decimals).
std::string Str(const Number& n, int width);
// With a width and decimals.
std::string Str(const Number& n, int width, int decimals);
// Lays out a value right-aligned in width with decimals, rounded half
// away from zero over at most 16 significant digits; asterisks fill the
// width when it does not fit (then *overflow, when given, becomes true).
std::string FormatNumber(double value, int width, int decimals,
                         bool* overflow = nullptr);
// FormatNumber's text for a whole value below 10^15 in magnitude, laid
// into the `width` bytes at `out` without a string of its own; false, with
// nothing written, for any other value.
bool FormatWholeNumber(double value, int width, int decimals, char* out,
                       bool* overflow);

// --- Text to number ---
Number Val(std::string_view text);

}  // namespace vellorin

#endif  // VELLORIN_TABLES_NUMBERS_H_
