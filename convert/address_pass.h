// The address pass: cs from each document's C1 and RP lines, with the
// author-address links of CSAU in csau, the countries and the duplicate
// reprint addresses dropped.
#ifndef VELLORIN_CONVERT_ADDRESS_PASS_H_
#define VELLORIN_CONVERT_ADDRESS_PASS_H_

#include "convert/runtime.h"

namespace vellorin {

// Leaves its tables open for the driver to close.
void RunAddressPass(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_ADDRESS_PASS_H_
