// Texts and numbers as every stage computes with them: the text comparison
// with its prefix rule, the text functions with their edge rules, numbers
// that carry a display form (integer positions and decimals) beside their
// value, and the rules that turn numbers into text and text into numbers.
// Everything is single-byte: bytes 128 to 255 pass unchanged and compare
// by their unsigned value. The one exception is where a rule cuts a value
// at a byte count: there a UTF-8 character is kept whole (below).
#ifndef VELLORIN_CONVERT_TEXT_RULES_H_
#define VELLORIN_CONVERT_TEXT_RULES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vellorin {

class FailureSink;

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

// --- Text comparison (exact-comparison setting off) ---
// Negative, zero or positive as the left text is less than, "equal to"
// (begins with, or is at least as long and agrees) or greater than the right.
int CompareText(std::string_view left, std::string_view right);
// "=": true when left begins with right (always for an empty right).
inline bool TextEq(std::string_view l, std::string_view r) { return CompareText(l, r) == 0; }
inline bool TextLess(std::string_view l, std::string_view r) { return CompareText(l, r) < 0; }
inline bool TextGreater(std::string_view l, std::string_view r) { return CompareText(l, r) > 0; }
inline bool TextLessEq(std::string_view l, std::string_view r) { return CompareText(l, r) <= 0; }
// "$": left occurs somewhere in right; false for an empty left.
bool Contains(std::string_view needle, std::string_view haystack);
// A value counts as filled when, trailing blanks removed, it compares
// greater than a single blank (not empty, first byte above 0x20).
bool Filled(std::string_view text);
// The length of the text without its trailing blanks (0x20 only).
size_t LengthWithoutTrailingBlanks(std::string_view text);

// --- Text functions ---
int64_t At(std::string_view needle, std::string_view text);   // 0 when none
int64_t Rat(std::string_view needle, std::string_view text);  // 0 when none
int Asc(std::string_view text);                                // 0 for ""
std::string Substr(std::string_view text, int64_t start);
std::string Substr(std::string_view text, int64_t start, int64_t count);
std::string LTrim(std::string_view text);  // blanks, TAB, LF, CR
std::string Trim(std::string_view text);   // trailing blanks only
std::string Upper(std::string_view text);  // a-z only
void MakeUpper(std::string& text);         // Upper, in place
std::string Lower(std::string_view text);  // A-Z only
// The one letter-case rule of the system, byte by byte: a to z and A to Z
// change, every other byte (128 to 255 included) stays.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string StrTran(std::string_view text, std::string_view search,
                    std::string_view replacement);
std::string Space(int64_t n);

// --- Whole characters at byte cuts ---
// The exports are UTF-8, while the rules cut values at byte counts (a
// field's width, the 90 of a cited reference, the start two bytes after a
// mark). A boundary at 0-based byte `pos` of `text` splits a character
// when a well-formed multi-byte UTF-8 sequence begins before `pos` and
// ends after it: a lead byte 0xC2-0xF4 followed by the continuation bytes
// (0x80-0xBF) that UTF-8 allows after it (the narrower second-byte ranges
// of 0xE0, 0xED, 0xF0 and 0xF4 included), all within `text`. Nothing else
// counts: bytes of a single-byte code page, a lone 0x80-0xBF byte, or a
// lead byte whose sequence is cut short or broken are cut where the rule
// says. When the boundary splits one, *begin and *end (when given) get
// the character's first byte and the byte after its last.
bool SplitsCharacter(std::string_view text, size_t pos, size_t* begin = nullptr,
                     size_t* end = nullptr);
// The first `n` bytes of `text`, less a character the cut would split:
// the cut moves back to just before its lead byte.
inline std::string_view LeftWhole(std::string_view text, size_t n) {
  if (n >= text.size()) return text;
  size_t begin = n;
  // Only a continuation byte (0x80-0xBF) at the cut can be inside one.
  if ((static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) SplitsCharacter(text, n, &begin);
  return text.substr(0, begin);
}
// `text` from 0-based byte `pos` on, empty beyond its end; a start inside
// a character moves past that character's remaining bytes.
inline std::string_view FromWhole(std::string_view text, size_t pos) {
  if (pos >= text.size()) return {};
  size_t end = pos;
  if ((static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
    SplitsCharacter(text, pos, nullptr, &end);
  }
  return text.substr(end);
}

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

// --- Arithmetic with forms ---
Number Add(const Number& a, const Number& b);
Number Sub(const Number& a, const Number& b);
Number Mul(const Number& a, const Number& b);
// A quotient carries the decimals setting. A zero divisor is raised to the
// failure handler, whose silent answer makes the quotient the whole 0.
Number Div(const Number& a, const Number& b, int decimals_setting,
           FailureSink& sink);
Number Power(const Number& a, const Number& b, int decimals_setting);
Number Sqrt(const Number& a, int decimals_setting);  // 0 for a <= 0
Number Log(const Number& a, int decimals_setting);   // -inf for a <= 0
Number Min(const Number& a, const Number& b);        // a on equal values

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_TEXT_RULES_H_
