// The references of cr1 by citing document, for the matrix: for each
// document key the journal numbers of its references.
#ifndef VELLORIN_MAPS_CITATIONS_BY_DOCUMENT_H_
#define VELLORIN_MAPS_CITATIONS_BY_DOCUMENT_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vellorin {

// The journal numbers of cr1's references by document: for each document
// key, those of its references in cr1's order, gathered without a sort. A
// key is its NR bytes at cr1's own width, all of them: keys that agree on
// their first bytes and differ further on are other documents.
class CitationsByDocument {
 public:
  explicit CitationsByDocument(size_t width) : width_(width) {}

  size_t width() const { return width_; }

  void Add(const char* document, uint32_t journal) {
    references_.push_back({Index(document), journal});
  }

  // Puts each document's references together; Add is done with.
  void Group() {
    starts_.assign(size_t{documents_} + 1, 0);
    for (const Reference& r : references_) ++starts_[r.document + 1];
    for (size_t d = 1; d < starts_.size(); ++d) starts_[d] += starts_[d - 1];
    journals_.resize(references_.size());
    std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (const Reference& r : references_) journals_[next[r.document]++] = r.journal;
    references_ = {};
  }

  // The journals the document (a key of width()) cites, once for each
  // reference, in ascending order; empty for a document cr1 does not hold.
  std::span<uint32_t> Of(const char* document) {
    const uint32_t d = Find(document);
    if (d == kNone) return {};
    const std::span<uint32_t> journals(journals_.data() + starts_[d], starts_[d + 1] - starts_[d]);
    if (!std::is_sorted(journals.begin(), journals.end())) {
      std::sort(journals.begin(), journals.end());
    }
    return journals;
  }

  // Whether a document's key begins with `prefix`, which is at most
  // width() bytes.
  bool AnyBeginsWith(std::string_view prefix) {
    if (prefix.size() == width_) return Find(prefix.data()) != kNone;
    if (prefix_width_ != prefix.size()) {
      prefix_width_ = prefix.size();
      prefixes_.clear();
      for (uint32_t d = 0; d < documents_; ++d) prefixes_.emplace(Key(d), prefix_width_);
    }
    return prefixes_.contains(std::string(prefix));
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  struct Reference {
    uint32_t document, journal;
  };

  const char* Key(uint32_t d) const { return keys_.data() + d * width_; }
  size_t Slot(const char* key) const {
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
    return static_cast<size_t>(h) & (slots_.size() - 1);
  }
  bool Same(uint32_t d, const char* key) const {
    return width_ == 0 || std::memcmp(Key(d), key, width_) == 0;
  }
  uint32_t Find(const char* key) const {
    if (slots_.empty()) return kNone;
    for (size_t at = Slot(key);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at] == kNone || Same(slots_[at], key)) return slots_[at];
    }
  }
  uint32_t Index(const char* key) {
    if (2 * (size_t{documents_} + 1) > slots_.size()) Grow();
    size_t at = Slot(key);
    for (; slots_[at] != kNone; at = (at + 1) & (slots_.size() - 1)) {
      if (Same(slots_[at], key)) return slots_[at];
    }
    slots_[at] = documents_;
    keys_.insert(keys_.end(), key, key + width_);
    return documents_++;
  }
  void Grow() {
    slots_.assign(std::max<size_t>(1024, 2 * slots_.size()), kNone);
    for (uint32_t d = 0; d < documents_; ++d) {
      size_t at = Slot(Key(d));
      while (slots_[at] != kNone) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = d;
    }
  }

  size_t width_;
  uint32_t documents_ = 0;
  std::vector<char> keys_;       // width_ bytes per document
  std::vector<uint32_t> slots_;  // open addressing: the document, or kNone
  std::vector<Reference> references_;
  std::vector<uint32_t> starts_;  // per document, into journals_
  std::vector<uint32_t> journals_;
  // The keys cut to prefix_width_ bytes, made when first asked for.
  size_t prefix_width_ = SIZE_MAX;
  std::unordered_set<std::string> prefixes_;
};

}  // namespace vellorin

#endif  // VELLORIN_MAPS_CITATIONS_BY_DOCUMENT_H_
