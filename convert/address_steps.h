// The two halves of the address pass, apart so that the addresses can be
// looked at as the walk appends them: the walk over the line table, and
// the countries, duplicate reprint addresses and pack that follow on cs.
#ifndef VELLORIN_CONVERT_ADDRESS_STEPS_H_
#define VELLORIN_CONVERT_ADDRESS_STEPS_H_

#include "convert/runtime.h"

namespace vellorin {

// Opens data (1), core (2), csau (3), cs (5), af (8, by au8.ntx) and au
// (9, by au9.ntx) and appends to cs one record per C1 address and per RP
// group, with the links of every author group in csau. False, with
// nothing walked, when a table could not be opened.
bool WalkAddresses(Runtime& rt);

// On cs in area 5: countries, the reprint addresses that repeat a C1
// address's city and country, the empty addresses, then the pack. The
// tables stay open.
void FinishAddresses(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_ADDRESS_STEPS_H_
