// Placeholder until the stage is written.
#include "convert/document_pass.h"

namespace vellorin {

void RunDocumentPass(Runtime& rt) { (void)rt; }

}  // namespace vellorin
