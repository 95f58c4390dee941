// The name groups of the journal selection: a hash of the stored names,
// compared 8 bytes at a time, over groups numbered in the order met.
#include "maps/name_groups.h"

#include <algorithm>
#include <cstring>

namespace vellorin {
namespace {

constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;

}  // namespace

NameGroups::NameGroups(const std::vector<FieldDef>& fields, int name_field)
    : kept(fields, name_field),
      width_(SpanOf(fields, name_field).width) {}

void NameGroups::Reserve(size_t records) {
  names_.reserve(records * width_);
  size.reserve(records);
  unmarked.reserve(records);
  first_unmarked.reserve(records);
  kept.Reserve(records);
}

void NameGroups::Add(uint32_t recno, const char* name, bool is_marked, const char* record) {
  const uint32_t g = Find(name);
  ++size[g];
  if (is_marked) return;
  if (++unmarked[g] == 1) first_unmarked[g] = recno;
  // Every record of a group below "A" is dropped, whatever its count.
  if (first(g) < kFirstJournalByte) {
    below.push_back(recno);
  } else {
    kept.Add(g, record, name, texts_of_ ? texts_of_(recno) : nullptr);
  }
}

uint64_t NameGroups::Hash(const char* name) const {
  uint64_t h = width_;
  size_t i = 0;
  for (; i + 8 <= width_; i += 8) {
    uint64_t word;
    std::memcpy(&word, name + i, 8);
    h = (h ^ word) * kMix;
    h ^= h >> 32;
  }
  for (; i < width_; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * kMix;
  return h ^ (h >> 29);
}

bool NameGroups::Same(const char* a, const char* b) const {
  size_t i = 0;
  for (; i + 8 <= width_; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  // A name of no width (a numeric field of none) is the same as any.
  return i == width_ || std::memcmp(a + i, b + i, width_ - i) == 0;
}

uint32_t NameGroups::Find(const char* name) {
  if (slots_.empty()) slots_.assign(1024, 0);
  size_t mask = slots_.size() - 1;
  for (size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
    const uint32_t slot = slots_[at];
    if (slot == 0) break;
    if (Same(names_.data() + (slot - 1) * width_, name)) return slot - 1;
  }
  const auto g = static_cast<uint32_t>(size.size());
  names_.insert(names_.end(), name, name + width_);
  size.push_back(0);
  unmarked.push_back(0);
  first_unmarked.push_back(0);
  kept.AddGroup();
  if (2 * size.size() > slots_.size()) {
    slots_.assign(2 * slots_.size(), 0);
    mask = slots_.size() - 1;
    for (uint32_t k = 0; k < size.size(); ++k) {
      size_t at = Hash(names_.data() + k * width_) & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = k + 1;
    }
    return g;
  }
  size_t at = Hash(name) & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = g + 1;
  return g;
}

size_t CutAtBlankRun(const char* name, size_t width) {
  const size_t text = TrimmedLength(name, width);
  for (size_t i = 0; i + 2 < text; ++i) {
    if (name[i] == ' ' && name[i + 1] == ' ' && name[i + 2] == ' ') return i + 1;
  }
  return 0;
}

}  // namespace vellorin
