// The reference pass: one cr record per cited reference, with the cited
// journal name, the DOI part, and after the walk the cited author and year.
#ifndef VELLORIN_CONVERT_REFERENCE_PASS_H_
#define VELLORIN_CONVERT_REFERENCE_PASS_H_

#include "convert/runtime.h"

namespace vellorin {

// The walk of the line table (data in area 1, core in 2, cr in 6); leaves
// its tables open.
void RunReferencePass(Runtime& rt);
// The post-pass over cr alone: the three-blank cut, RAU, RPY, the deletion
// of empty references and the pack; ends with every table closed.
void CompleteReferences(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_REFERENCE_PASS_H_
