// Numbering fixed-width keys: open addressing over a hash of their bytes,
// read and compared 8 bytes at a time.
#include "maps/key_numbers.h"

#include <algorithm>
#include <cstring>

namespace vellorin {
namespace {

constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;

}  // namespace

// Seeded with the width, each 8-byte word is folded in by xor and multiply, and a short tail is
// zero-padded into one last word; the final shift brings high bits down, since callers keep only
// the low bits as a slot.
uint64_t KeyNumbers::Hash(const char* key) const {
  uint64_t h = width_;
  size_t i = 0;
  for (; i + 8 <= width_; i += 8) {
    uint64_t word;
    std::memcpy(&word, key + i, 8);
    h = (h ^ word) * kMix;
    h ^= h >> 32;
  }
  if (i < width_) {
    uint64_t word = 0;
    std::memcpy(&word, key + i, width_ - i);
    h = (h ^ word) * kMix;
    h ^= h >> 32;
  }
  return h ^ (h >> 29);
}

bool KeyNumbers::Same(uint32_t n, const char* key) const {
  const char* held = keys_.data() + n * width_;
  size_t i = 0;
  for (; i + 8 <= width_; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, held + i, 8);
    std::memcpy(&y, key + i, 8);
    if (x != y) return false;
  }
  // With width 0 this is true, so every key is the same key.
  return i == width_ || std::memcmp(held + i, key + i, width_ - i) == 0;
}

uint32_t KeyNumbers::Find(const char* key) const {
  // An empty table has no mask to form, so nothing is found.
  if (slots_.empty()) return kNone;
  const size_t mask = slots_.size() - 1;
  for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
    if (slots_[at] == kNone || Same(slots_[at], key)) return slots_[at];
  }
}

uint32_t KeyNumbers::Number(const char* key, bool* added) {
  // Growing before the insert keeps at most half the slots filled, so probes always meet a kNone
  // slot: 511 keys in 1024 slots take a 512th, the next key doubles first.
  if (2 * (size_t{count_} + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t at = Hash(key) & mask;
  for (; slots_[at] != kNone; at = (at + 1) & mask) {
    if (Same(slots_[at], key)) {
      *added = false;
      return slots_[at];
    }
  }
  slots_[at] = count_;
  keys_.insert(keys_.end(), key, key + width_);
  *added = true;
  return count_++;
}

void KeyNumbers::Grow() {
  // Sizes stay powers of two, as the mask needs; held keys are distinct, so no comparison is
  // needed.
  slots_.assign(std::max<size_t>(1024, 2 * slots_.size()), kNone);
  const size_t mask = slots_.size() - 1;
  for (uint32_t n = 0; n < count_; ++n) {
    size_t at = Hash(keys_.data() + n * width_) & mask;
    while (slots_[at] != kNone) at = (at + 1) & mask;
    slots_[at] = n;
  }
}

}  // namespace vellorin
