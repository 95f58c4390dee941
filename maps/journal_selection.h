// The cited-journal selection: cr1 (the retained cited references in
// journal-name order) and cr2 from cr, by the name rules and the threshold.
#ifndef VELLORIN_MAPS_JOURNAL_SELECTION_H_
#define VELLORIN_MAPS_JOURNAL_SELECTION_H_

#include "convert/runtime.h"
#include "maps/handed_references.h"

namespace vellorin {

// Leaves core (area 1, nr1.ntx) and cr1 (area 2, jcr.ntx, packed) open,
// area 2 current.
void SelectCitedJournals(Runtime& rt);
// The same, where the records `handed` holds stand in for cr's when they
// are what cr holds.
void SelectCitedJournalsWith(Runtime& rt, HandedReferences& handed);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_JOURNAL_SELECTION_H_
