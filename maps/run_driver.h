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
// A false from a stage, or from `walk` around it, ends the whole road
// there: no later stage of either list runs.
// The program, the benchmark and the tests all take this road, so that
// what each of them runs is the program's own. True when the journal
// selection took the references the reference pass handed over.
bool RunFromThreshold(Runtime& rt, const StageWalker& walk = nullptr);

// MAIN without its dialogue. It leaves out of RunMain exactly three
// things: the check for data.txt with its "Retry? (Y/N)" question (so
// data.txt must be there; the conversion's own check asks otherwise), the
// introduction with its key wait, and the threshold prompt with its screen
// and the clear screens around it. VTHRESH is set to `threshold` as the
// prompt keeps a value typed with its decimal (".1", "1.0"; a whole number
// typed without one, "1", is kept with none, which only temp.mem's bytes
// show). Then RunFromThreshold, within MAIN, as RunMain takes it.
bool RunMainAt(Runtime& rt, double threshold, const StageWalker& walk = nullptr);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_RUN_DRIVER_H_
