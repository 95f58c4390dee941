// Placeholder until the stage is written.
#include "convert/self_reference.h"

namespace vellorin {

void WriteSelfReferences(Runtime& rt) { (void)rt; }
void WriteAbstracts(Runtime& rt) { (void)rt; }

}  // namespace vellorin
