// Placeholder until the stage is written.
#include "categories/category_profile.h"

namespace vellorin {

void WriteCategoryProfile(Runtime& rt) { (void)rt; }

}  // namespace vellorin
