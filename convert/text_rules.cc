// The text rules every stage computes with: texts are plain bytes compared
// unsigned. Nothing here touches tables or the console. The arithmetic on
// numbers is in arithmetic.cc.
#include "convert/text_rules.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vellorin {
namespace {

// Only blank, TAB, LF and CR count here; any other control byte, such as 0x1F, is kept by LTrim.
bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// --- Text comparison ---

int CompareText(std::string_view left, std::string_view right) {
  // The bytes are compared as unsigned values, so 0xE9 sorts after 'z'; "abd" against "abc" gives
  // 1 at the third byte.
  const size_t m = std::min(left.size(), right.size());
  for (size_t k = 0; k < m; ++k) {
    const auto l = static_cast<unsigned char>(left[k]);
    const auto r = static_cast<unsigned char>(right[k]);
    if (l != r) return l < r ? -1 : 1;
  }
  // A longer left text "equals" its prefix: this is what makes "=" a
  // begins-with test.
  return left.size() >= right.size() ? 0 : -1;
}

// An empty needle never matches, though find would report it at position 0.
bool Contains(std::string_view needle, std::string_view haystack) {
  return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

// The prefix rule makes " x" equal to " " and so not filled; "" is less than " ", and "\x1Fx" is
// less because 0x1F is below the blank.
bool Filled(std::string_view text) {
  return TextGreater(text.substr(0, TrimmedLength(text)), " ");
}

// --- Text functions ---

// A one-byte needle, the common case, is looked for byte by byte rather
// than compared as a text at every position.
int64_t At(std::string_view needle, std::string_view text) {
  // Positions are 1-based and 0 means not found: At("b", "abcb") is 2.
  if (needle.empty()) return 0;
  const size_t at = needle.size() == 1 ? text.find(needle[0]) : text.find(needle);
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

int64_t Rat(std::string_view needle, std::string_view text) {
  if (needle.empty()) return 0;
  if (needle.size() == 1) {
    // The last occurrence of one byte, from the end: in "abcb" the offset is 3, so Rat gives 4.
    const void* at = text.empty() ? nullptr : memrchr(text.data(), needle[0], text.size());
    return at == nullptr ? 0 : static_cast<const char*>(at) - text.data() + 1;
  }
  const size_t at = text.rfind(needle);
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

int Asc(std::string_view text) {
  return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

std::string Substr(std::string_view text, int64_t start) {
  // start is 1-based, and 0 counts as 1; a negative start counts from the end, so -4 on "abcdef"
  // (n = 6) gives first = 3 and "cdef", and anything below -n begins at 1.
  const auto n = static_cast<int64_t>(text.size());
  int64_t first = 1;
  if (start > 0) {
    first = start;
  } else if (start < 0) {
    first = start < -n ? 1 : n + start + 1;
  }
  if (first > n) return "";
  return std::string(text.substr(static_cast<size_t>(first - 1)));
}

std::string Substr(std::string_view text, int64_t start, int64_t count) {
  // A count of zero or less gives ""; a count past the end keeps only the rest, so ("abc", 2, 10)
  // gives "bc".
  if (count <= 0) return "";
  std::string rest = Substr(text, start);
  if (static_cast<int64_t>(rest.size()) > count) {
    rest.resize(static_cast<size_t>(count));
  }
  return rest;
}

std::string LTrim(std::string_view text) {
  size_t k = 0;
  while (k < text.size() && IsLeadingSpace(text[k])) ++k;
  return std::string(text.substr(k));
}

std::string Trim(std::string_view text) {
  // Only trailing blanks go; the tests show that a trailing TAB stays.
  return std::string(text.substr(0, TrimmedLength(text)));
}

std::string Upper(std::string_view text) {
  std::string out(text);
  MakeUpper(out);
  return out;
}

void MakeUpper(std::string& text) {
  for (char& c : text) c = AsciiUpper(c);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string StrTran(std::string_view text, std::string_view search,
                    std::string_view replacement) {
  // Without this, find of an empty search would match at from again and again, and the loop would
  // never end.
  if (search.empty()) return std::string(text);
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(search); at != std::string_view::npos;
       at = text.find(search, from)) {
    out.append(text.substr(from, at - from));
    out.append(replacement);
    from = at + search.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string Space(int64_t n) {
  // A negative n gives "" the same as 0.
  return n <= 0 ? std::string() : std::string(static_cast<size_t>(n), ' ');
}

}  // namespace vellorin
