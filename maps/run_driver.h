// The entry procedure MAIN: the run from the check for data.txt to its end.
#ifndef VELLORIN_MAPS_RUN_DRIVER_H_
#define VELLORIN_MAPS_RUN_DRIVER_H_

#include "convert/retry_dialogue.h"
#include "convert/runtime.h"
#include "convert/stage_list.h"
#include "maps/journal_selection.h"
#include "maps/similarity.h"

namespace vellorin {

// MAIN. Returns when the run ends by itself; "Quit" and the cancel key end
// it by ProcessExit.
void RunMain(Runtime& rt);

// What the run hands its journal maps in memory: the records of cr, taken
// from the reference pass while these live (so made before the
// conversion), and the cosine's figures for the closing screen.
struct MapHandOvers {
  explicit MapHandOvers(Runtime& rt) : references(rt) {}
  HandedReferences references;
  CosineStatistics statistics;
};

// The stages after the conversion, on the tables it left (or an earlier
// run left, where its check was answered "n") and the threshold it kept in
// temp.mem: from taking the threshold back to the closing statistics. An
// abort screen ends the run early, after its own key wait and clear-all.
StageList JournalMapStages(MapHandOvers& hand_overs);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_RUN_DRIVER_H_
