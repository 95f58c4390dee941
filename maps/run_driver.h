// The entry procedure MAIN: the run from the check for data.txt to its end.
#ifndef VELLORIN_MAPS_RUN_DRIVER_H_
#define VELLORIN_MAPS_RUN_DRIVER_H_

#include "convert/retry_dialogue.h"
#include "convert/runtime.h"

namespace vellorin {

// MAIN. Returns when the run ends by itself; "Quit" and the cancel key end
// it by ProcessExit.
void RunMain(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_RUN_DRIVER_H_
