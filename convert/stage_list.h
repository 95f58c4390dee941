// A run's stages as data: the conversion and the run driver each give
// theirs as a list. The program, the benchmark and the tests walk them on
// one road (maps/run_driver.h), each with what it does around a stage.
#ifndef VELLORIN_CONVERT_STAGE_LIST_H_
#define VELLORIN_CONVERT_STAGE_LIST_H_

#include <functional>
#include <vector>

#include "convert/runtime.h"

namespace vellorin {

struct Stage {
  const char* name;  // what the stage makes, for the benchmark's table
  // The stage with what the driver does around it: the resets before it,
  // its notice on the screen, the source line it is called from, and the
  // closes after it. False where the run ends after it (an abort screen).
  std::function<bool(Runtime&)> run;
};

using StageList = std::vector<Stage>;

// A stage that always lets the run go on.
inline Stage Step(const char* name, void (*run)(Runtime&)) {
  return {name, [run](Runtime& rt) {
            run(rt);
            return true;
          }};
}

// What a caller does around each stage: it runs the stage (stage.run(rt))
// with whatever it wants before and after it, the benchmark's timing or a
// test's change to a file, and gives back what the stage gave, or false
// to end the run there. Without one, each stage just runs.
using StageWalker = std::function<bool(Runtime&, const Stage&)>;

// Runs the stages in their order; false when one of them ended the run.
inline bool RunStageList(Runtime& rt, const StageList& stages, const StageWalker& walk = nullptr) {
  for (const Stage& stage : stages) {
    if (!(walk ? walk(rt, stage) : stage.run(rt))) return false;
  }
  return true;
}

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_STAGE_LIST_H_
