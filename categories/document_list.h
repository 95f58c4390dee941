// The document list: batch.txt, one line per document.
#ifndef VELLORIN_CATEGORIES_DOCUMENT_LIST_H_
#define VELLORIN_CATEGORIES_DOCUMENT_LIST_H_

#include "convert/runtime.h"

namespace vellorin {

// Ends with a clear-all.
void WriteDocumentList(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CATEGORIES_DOCUMENT_LIST_H_
