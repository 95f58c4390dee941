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

#include "maps/key_numbers.h"

namespace vellorin {

// The journal numbers of cr1's references by document: for each document
// key, those of its references in cr1's order, gathered without a sort. A
// key is its NR bytes at cr1's own width, all of them: keys that agree on
// their first bytes and differ further on are other documents.
class CitationsByDocument {
 public:
  explicit CitationsByDocument(size_t width) : documents_(width) {}

  size_t width() const { return documents_.width(); }

  void Add(const char* document, uint32_t journal) {
    bool added = false;
    references_.push_back({documents_.Number(document, &added), journal});
  }

  // Puts each document's references together; Add is done with.
  void Group() {
    starts_.assign(size_t{documents_.count()} + 1, 0);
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
    const uint32_t d = documents_.Find(document);
    if (d == KeyNumbers::kNone) return {};
    const std::span<uint32_t> journals(journals_.data() + starts_[d], starts_[d + 1] - starts_[d]);
    if (!std::is_sorted(journals.begin(), journals.end())) {
      std::sort(journals.begin(), journals.end());
    }
    return journals;
  }

  // Whether a document's key begins with `prefix`, which is at most
  // width() bytes.
  bool AnyBeginsWith(std::string_view prefix) {
    if (prefix.size() == width()) return documents_.Find(prefix.data()) != KeyNumbers::kNone;
    if (prefix_width_ != prefix.size()) {
      prefix_width_ = prefix.size();
      prefixes_.clear();
      for (uint32_t d = 0; d < documents_.count(); ++d) {
        prefixes_.emplace(documents_.Key(d).substr(0, prefix_width_));
      }
    }
    return prefixes_.contains(std::string(prefix));
  }

 private:
  struct Reference {
    uint32_t document, journal;
  };

  KeyNumbers documents_;  // the documents' keys, by the order first met
  std::vector<Reference> references_;
  std::vector<uint32_t> starts_;  // per document, into journals_
  std::vector<uint32_t> journals_;
  // The keys cut to prefix_width_ bytes, made when first asked for.
  size_t prefix_width_ = SIZE_MAX;
  std::unordered_set<std::string> prefixes_;
};

}  // namespace vellorin

#endif  // VELLORIN_MAPS_CITATIONS_BY_DOCUMENT_H_
