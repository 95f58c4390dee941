// Placeholder until the stage is written.
#include "categories/document_list.h"

namespace vellorin {

void WriteDocumentList(Runtime& rt) { (void)rt; }

}  // namespace vellorin
