// The cited-journal selection: cr1 (the retained cited references in
// journal-name order) and cr2 from cr, by the name rules and the threshold.
#ifndef VELLORIN_MAPS_JOURNAL_SELECTION_H_
#define VELLORIN_MAPS_JOURNAL_SELECTION_H_

#include "convert/runtime.h"

namespace vellorin {

// Leaves core (area 1, nr1.ntx) and cr1 (area 2, jcr.ntx, packed) open,
// area 2 current.
void SelectCitedJournals(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_JOURNAL_SELECTION_H_
