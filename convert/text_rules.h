// Texts as the stages compute with them: the text comparison with its
// prefix rule, the text functions with their edge rules, and the
// arithmetic on numbers with forms (arithmetic.cc). Everything is
// single-byte: bytes 128 to 255 pass unchanged and compare by their
// unsigned value. The byte-level rules below them (letter case, trailing
// blanks, whole UTF-8 characters at a cut) and the numbers with their
// text forms are the tables layer's, which every layer shares.
#ifndef VELLORIN_CONVERT_TEXT_RULES_H_
#define VELLORIN_CONVERT_TEXT_RULES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tables/numbers.h"
#include "tables/text_bytes.h"

namespace vellorin {

class FailureSink;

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
std::string StrTran(std::string_view text, std::string_view search,
                    std::string_view replacement);
std::string Space(int64_t n);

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
