// Journal numbering (words) and the document-by-journal matrix (matrix).
#ifndef VELLORIN_MAPS_JOURNAL_MATRIX_H_
#define VELLORIN_MAPS_JOURNAL_MATRIX_H_

#include "convert/runtime.h"

namespace vellorin {

// False when more than 1024 journals ended the run with the abort screen
// (after its key wait and clear-all), or when a table it works on is not
// open and its "Workarea not in use" was not answered by "Quit"; the
// caller then returns from MAIN.
bool BuildJournalMatrix(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_JOURNAL_MATRIX_H_
