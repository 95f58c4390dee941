// A run's stages as data: the conversion and the run driver each give
// theirs as a list, which the program walks and the benchmark walks the
// same way, timing each stage.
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

// Runs the stages in their order; false when one of them ended the run.
inline bool RunStageList(Runtime& rt, const StageList& stages) {
  for (const Stage& stage : stages) {
    if (!stage.run(rt)) return false;
  }
  return true;
}

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_STAGE_LIST_H_
