// Fixed-width byte keys numbered 0, 1, 2, ... in the order they are first
// met, and found again by a hash of their bytes: the journal names of the
// selection's groups and the document keys of the matrix. A key is all of
// its bytes: keys that agree on their first bytes and differ further on
// are other keys.
#ifndef VELLORIN_MAPS_KEY_NUMBERS_H_
#define VELLORIN_MAPS_KEY_NUMBERS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vellorin {

class KeyNumbers {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Keys of `width` bytes; with width 0 every key is the one key.
  explicit KeyNumbers(size_t width) : width_(width) {}

  size_t width() const { return width_; }
  uint32_t count() const { return count_; }
  std::string_view Key(uint32_t n) const { return {keys_.data() + n * width_, width_}; }
  // Room for `keys` keys, set aside but not touched.
  void Reserve(size_t keys) { keys_.reserve(keys * width_); }

  // The number of the key at `key` (width() bytes), or kNone.
  uint32_t Find(const char* key) const;
  // The same, numbering a key not met before; *added tells which.
  uint32_t Number(const char* key, bool* added);

 private:
  uint64_t Hash(const char* key) const;
  bool Same(uint32_t n, const char* key) const;
  void Grow();

  size_t width_;
  uint32_t count_ = 0;
  std::vector<char> keys_;       // width_ bytes per key
  std::vector<uint32_t> slots_;  // open addressing: a key's number, or kNone
};

}  // namespace vellorin

#endif  // VELLORIN_MAPS_KEY_NUMBERS_H_
