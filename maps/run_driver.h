// The entry procedure MAIN: the run from the check for data.txt to its end.
#ifndef VELLORIN_MAPS_RUN_DRIVER_H_
#define VELLORIN_MAPS_RUN_DRIVER_H_

#include "convert/runtime.h"
#include "convert/stage_list.h"

namespace vellorin {

// MAIN. Returns when the run ends by itself; "Quit" and the cancel key end
// it by ProcessExit.
void RunMain(Runtime& rt);

// MAIN's road once the threshold is set (VTHRESH, within MAIN): the
// working notice, temp.mem, the conversion with its introduction and its
// check for data.txt, then the journal maps, every stage through `walk`.
// The program, the benchmark and the tests all take this road, so that
// what each of them runs is the program's own. True when the journal
// selection took the references the reference pass handed over.
bool RunFromThreshold(Runtime& rt, const StageWalker& walk = nullptr);

// MAIN as it runs once its prompts are answered: data.txt there, the
// introduction seen and `threshold` typed; then RunFromThreshold.
bool RunMainAt(Runtime& rt, double threshold, const StageWalker& walk = nullptr);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_RUN_DRIVER_H_
