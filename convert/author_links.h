// CSAU: links one address of a document to the authors of its author
// group, appending a csau record per author found among the document's
// full names in af or, failing that, its short names in au. Reads af and
// au only; csau is the one table it writes.
#ifndef VELLORIN_CONVERT_AUTHOR_LINKS_H_
#define VELLORIN_CONVERT_AUTHOR_LINKS_H_

#include <string>

#include "convert/runtime.h"

namespace vellorin {

// Work areas the procedure expects: csau in 3, cs in 5, af ordered by
// "au" in 8, au ordered by "upper(au)" in 9.
inline constexpr int kLinkArea = 3;
inline constexpr int kAddressArea = 5;
inline constexpr int kFullNameArea = 8;
inline constexpr int kShortNameArea = 9;

// `vcsau` is the author group as the address line gives it before its
// first "]" (the "[" included); it is consumed and empty on return. `vnr`
// is the document key, `n` the address number. Opens csau in area 3 when
// it is not open there already, and returns with area 5 current; af and au stay where the last lookup left
// them.
void LinkAuthors(Runtime& rt, std::string& vcsau, const std::string& vnr, int n);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_AUTHOR_LINKS_H_
