// The keyword split: de, id and wc, one record per item of each
// document's DE, ID and WC lists, whole even where core's field cuts them.
#ifndef VELLORIN_CONVERT_KEYWORD_SPLIT_H_
#define VELLORIN_CONVERT_KEYWORD_SPLIT_H_

#include "convert/runtime.h"

namespace vellorin {

// Leaves wc open in area 1 and core in area 2.
void SplitKeywords(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_KEYWORD_SPLIT_H_
