// The fixed list of subject-category names that the category profile
// counts against: upper case, in strictly ascending byte order, and still
// ascending when each is padded with blanks to the width of wc10's SC, so
// record order and key order of wc10 agree.
#ifndef VELLORIN_CATEGORIES_CATEGORY_LIST_H_
#define VELLORIN_CATEGORIES_CATEGORY_LIST_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace vellorin {

inline constexpr size_t kCategoryCount = 224;

// Name k (0-based) is the name of wc10's record k + 1.
extern const std::array<std::string_view, kCategoryCount> kCategoryNames;

}  // namespace vellorin

#endif  // VELLORIN_CATEGORIES_CATEGORY_LIST_H_
