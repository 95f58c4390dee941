// The category profile: wc10.dbf and wc10.vec, the subject-category
// entries of all documents counted against the fixed list of 224 names.
#ifndef VELLORIN_CATEGORIES_CATEGORY_PROFILE_H_
#define VELLORIN_CATEGORIES_CATEGORY_PROFILE_H_

#include "convert/runtime.h"

namespace vellorin {

// Ends with a clear-all.
void WriteCategoryProfile(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CATEGORIES_CATEGORY_PROFILE_H_
