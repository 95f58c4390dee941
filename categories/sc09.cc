// The procedure SC09.
#include "categories/sc09.h"

#include "categories/category_profile.h"
#include "categories/document_list.h"

namespace vellorin {

void RunSc09(Runtime& rt) {
  Runtime::Procedure proc(rt, "SC09");
  // The category profile is written first; the document list then ends the step with its
  // clear-all, which leaves every work area closed.
  WriteCategoryProfile(rt);
  rt.At();
  WriteDocumentList(rt);
}

}  // namespace vellorin
