// The byte-level rules of text that every layer shares: the letter case,
// trailing blanks, and cuts at a byte count that keep a UTF-8 character
// whole. Texts are single-byte otherwise: bytes 128 to 255 pass unchanged.
#ifndef VELLORIN_TABLES_TEXT_BYTES_H_
#define VELLORIN_TABLES_TEXT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellorin {

// The one letter-case rule of the system, byte by byte: a to z and A to Z
// change, every other byte (128 to 255 included) stays.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The length of the `n` bytes at `p` without their trailing blanks (0x20
// only): the one trim of a stored field's padding.
size_t TrimmedLength(const char* p, size_t n);
inline size_t TrimmedLength(std::string_view text) { return TrimmedLength(text.data(), text.size()); }
// The text without its trailing blanks.
inline std::string_view TrimEnd(std::string_view text) { return text.substr(0, TrimmedLength(text)); }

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

}  // namespace vellorin

#endif  // VELLORIN_TABLES_TEXT_BYTES_H_
