// Placeholder until the stage is written.
#include "convert/keyword_split.h"

namespace vellorin {

void SplitKeywords(Runtime& rt) { (void)rt; }

}  // namespace vellorin
