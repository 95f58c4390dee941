// Placeholder until the stage is written.
#include "convert/reference_pass.h"

namespace vellorin {

void RunReferencePass(Runtime& rt) { (void)rt; }
void CompleteReferences(Runtime& rt) { (void)rt; }

}  // namespace vellorin
