// The reference pass: one cr record per cited reference, with the cited
// journal name, the DOI part, the cited author and year.
#ifndef VELLORIN_CONVERT_REFERENCE_PASS_H_
#define VELLORIN_CONVERT_REFERENCE_PASS_H_

#include "convert/runtime.h"

namespace vellorin {

// The walk of the line table (data in area 1, core in 2, cr in 6), with
// what the post-pass over cr adds (the three-blank cut, RAU, RPY, no empty
// reference) done as each record is written; ends with every table closed.
void RunReferencePass(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_REFERENCE_PASS_H_
