// The byte-level text rules: trailing blanks, and where a byte cut would
// split a UTF-8 character.
#include "tables/text_bytes.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellorin {

// Stored fields mostly end in long runs of blanks: sixteen bytes at a
// time over those runs, then a word that finds the last other byte at once.
size_t TrimmedLength(const char* p, size_t n) {
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  while (n >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    const auto others =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks))) & 0xFFFFu;
    if (others != 0) return n - 16 + static_cast<size_t>(32 - __builtin_clz(others));
    n -= 16;
  }
#endif
  constexpr uint64_t kEightBlanks = 0x2020202020202020u;
  while (n >= sizeof kEightBlanks) {
    uint64_t word;
    std::memcpy(&word, p + n - sizeof word, sizeof word);
    const uint64_t other = word ^ kEightBlanks;  // non-zero bytes are no blanks
    if (other != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // The word's last byte in the text is its highest.
        return n - static_cast<size_t>(std::countl_zero(other)) / 8;
      }
      break;
    }
    n -= sizeof word;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

namespace {

bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The length of the well-formed UTF-8 character that begins at `at`, or 0
// when none does (an ASCII byte, a stray or invalid byte, a sequence that
// is broken or runs past the end).
size_t WholeCharacterAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (!IsContinuation(static_cast<unsigned char>(text[at + k]))) return 0;
  }
  return length;
}

}  // namespace

bool SplitsCharacter(std::string_view text, size_t pos, size_t* begin, size_t* end) {
  if (pos == 0 || pos >= text.size()) return false;
  if (!IsContinuation(static_cast<unsigned char>(text[pos]))) return false;
  // The lead byte stands at most three bytes back, before any byte that
  // is no continuation byte.
  for (size_t back = 1; back <= 3 && back <= pos; ++back) {
    const size_t at = pos - back;
    if (IsContinuation(static_cast<unsigned char>(text[at]))) continue;
    const size_t length = WholeCharacterAt(text, at);
    if (length <= back) return false;
    if (begin != nullptr) *begin = at;
    if (end != nullptr) *end = at + length;
    return true;
  }
  return false;
}

}  // namespace vellorin
