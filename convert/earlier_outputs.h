// A folder never holds the outputs of two runs: before a run writes the
// first file of its conversion it removes every file that a run writes,
// but data.txt and temp.mem (its own, written before). A run whose
// conversion is skipped (the "n" answer at the conversion's check for
// data.txt) keeps the conversion's files, which the maps then read, and
// removes only the maps' files. So however a run ends, every output in
// the folder is its own.
//
// A file that is not there is no failure; one that cannot be removed
// raises "Erase error" (Quit, Retry): the run does not go on beside it.
#ifndef VELLORIN_CONVERT_EARLIER_OUTPUTS_H_
#define VELLORIN_CONVERT_EARLIER_OUTPUTS_H_

#include "convert/runtime.h"

namespace vellorin {

void RemoveEarlierOutputs(Runtime& rt);
void RemoveEarlierMapOutputs(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_EARLIER_OUTPUTS_H_
