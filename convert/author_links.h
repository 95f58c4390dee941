// CSAU: links one address of a document to the authors of its author
// group, appending a csau record per author found among the document's
// full names in af or, failing that, its short names in au. Reads af and
// au only; csau is the one table it writes.
#ifndef VELLORIN_CONVERT_AUTHOR_LINKS_H_
#define VELLORIN_CONVERT_AUTHOR_LINKS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/runtime.h"

namespace vellorin {

// Work areas the procedure expects: csau in 3, cs in 5, af ordered by
// "au" in 8, au ordered by "upper(au)" in 9.
inline constexpr int kLinkArea = 3;
inline constexpr int kAddressArea = 5;
inline constexpr int kFullNameArea = 8;
inline constexpr int kShortNameArea = 9;

// The records of af by full name and document, so that a name's records
// in one document are found without stepping over its records in every
// other document: a researcher named in thousands of documents would
// otherwise cost each of his addresses all of them. Gathered at the first
// look-up; it holds while af does not change, which is one address pass.
class FullNamesByDocument {
 public:
  // Ascending record numbers of the af records that may carry `name` in
  // document `key` (both without trailing blanks). Other pairs can share
  // the list, so the caller checks each record. Leaves af where it stands.
  std::span<const uint32_t> Candidates(Runtime& rt, Table& af, std::string_view name,
                                       std::string_view key);

 private:
  void Gather(Runtime& rt, Table& af);

  const Table* table_ = nullptr;  // the af they were gathered from
  int64_t records_ = -1;          // and its record count then
  std::vector<uint64_t> hashes_;  // ascending
  std::vector<uint32_t> recnos_;  // the record of each hash, ascending within one
  // Where the hashes of each value of their top bits begin in hashes_, and
  // hashes_.size() at the end: a look-up searches a handful of hashes
  // instead of all of them, which are far too many to sit in a cache.
  std::vector<uint32_t> starts_;
  int shift_ = 64;  // the hash's bits below its top bits
};

// `vcsau` is the author group as the address line gives it before its
// first "]" (the "[" included); it is consumed and empty on return. `vnr`
// is the document key, `n` the address number. `names` is kept by the
// caller from one group to the next. Opens csau in area 3 when it is not
// open there already, and returns with area 5 current; af and au are left
// wherever the last look-up left them.
void LinkAuthors(Runtime& rt, FullNamesByDocument& names, std::string& vcsau,
                 const std::string& vnr, int n);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_AUTHOR_LINKS_H_
