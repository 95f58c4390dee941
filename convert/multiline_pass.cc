// Placeholder until the stage is written.
#include "convert/multiline_pass.h"

namespace vellorin {

void RunMultiLinePass(Runtime& rt) { (void)rt; }

}  // namespace vellorin
