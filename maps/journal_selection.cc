// Placeholder until the stage is written.
#include "maps/journal_selection.h"

namespace vellorin {

void SelectCitedJournals(Runtime& rt) { (void)rt; }

}  // namespace vellorin
