// The document pass: one core record per document of the line table, with
// its document key and the fields that come from a single export line.
#ifndef VELLORIN_CONVERT_DOCUMENT_PASS_H_
#define VELLORIN_CONVERT_DOCUMENT_PASS_H_

#include "convert/runtime.h"

namespace vellorin {

// Leaves data (area 1) and core (area 2) open.
void RunDocumentPass(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_DOCUMENT_PASS_H_
