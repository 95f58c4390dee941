// The retry dialogue shown while data.txt is missing, by MAIN before its
// introduction and by CONVERT after its own.
#ifndef VELLORIN_CONVERT_RETRY_DIALOGUE_H_
#define VELLORIN_CONVERT_RETRY_DIALOGUE_H_

#include "convert/runtime.h"

namespace vellorin {

// Returns false at once when data.txt is there, and false as soon as it is
// found again. Returns true when the user gives up ("n" or "N"), after a
// clear-all. The answer is kept in V1, owned by the running procedure.
bool RetryDialogue(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_RETRY_DIALOGUE_H_
