// The tags of the line table's records, kept in memory by the load that
// writes them, so that a pass over the lines learns which lines it needs
// without reading the others: a pass that wants only its own tags then
// reads a small part of data.dbf.
#ifndef VELLORIN_CONVERT_LINE_TAGS_H_
#define VELLORIN_CONVERT_LINE_TAGS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin {

// A three-byte tag as one number, so that looking a line's tag up among a
// pass's tags is a few integer compares.
constexpr uint32_t TagCode(std::string_view tag) {
  return tag.size() < 3 ? 0
                        : uint32_t{static_cast<unsigned char>(tag[0])} << 16 |
                              uint32_t{static_cast<unsigned char>(tag[1])} << 8 |
                              uint32_t{static_cast<unsigned char>(tag[2])};
}

class LineTags {
 public:
  static constexpr size_t kWidth = 3;  // FIELDN

  // Forgets every tag: the line table is being made anew.
  void Clear() {
    tags_.clear();
    complete_ = false;
  }
  void Add(std::string_view tag) {
    const size_t at = tags_.size();
    tags_.resize(at + kWidth, ' ');
    for (size_t k = 0; k < kWidth && k < tag.size(); ++k) tags_[at + k] = tag[k];
  }
  // The load has written every record whose tag was added.
  void SetComplete() { complete_ = true; }

  // True when the tags describe a line table of `records` records.
  bool Describe(int64_t records) const {
    return complete_ && tags_.size() == static_cast<size_t>(records) * kWidth;
  }
  // The tag of record `recno` (from 1; at most the record count).
  std::string_view At(int64_t recno) const {
    return std::string_view(tags_).substr(static_cast<size_t>(recno - 1) * kWidth, kWidth);
  }

 private:
  std::string tags_;
  bool complete_ = false;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_LINE_TAGS_H_
