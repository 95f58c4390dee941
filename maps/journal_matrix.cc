// Placeholder until the stage is written.
#include "maps/journal_matrix.h"

namespace vellorin {

bool BuildJournalMatrix(Runtime& rt) { (void)rt; return true; }

}  // namespace vellorin
