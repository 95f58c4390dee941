// CONVERT: the whole record conversion as one call, from its introduction
// screen to the category profile, with the resets between its stages.
#ifndef VELLORIN_CONVERT_CONVERSION_H_
#define VELLORIN_CONVERT_CONVERSION_H_

#include "convert/runtime.h"
#include "convert/stage_list.h"

namespace vellorin {

// The category profile and document list (SC09) live above the conversion
// and come in as its last step. Each stage runs through `walk`. False when
// a stage (or `walk` around it) ended the run: nothing may follow it. The
// answer "n" at the check for data.txt skips the stages, and the run goes
// on with the tables already there.
bool Convert(Runtime& rt, void (*category_profile)(Runtime&) = nullptr,
             const StageWalker& walk = nullptr);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_CONVERSION_H_
