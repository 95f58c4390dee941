// SC09: the category profile and the document list, the conversion's last
// step.
#ifndef VELLORIN_CATEGORIES_SC09_H_
#define VELLORIN_CATEGORIES_SC09_H_

#include "convert/runtime.h"

namespace vellorin {

void RunSc09(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CATEGORIES_SC09_H_
