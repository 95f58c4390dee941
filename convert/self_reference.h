// The last steps of the conversion: each document's own reference string in
// core's CR, and the abstracts in abstract.txt.
#ifndef VELLORIN_CONVERT_SELF_REFERENCE_H_
#define VELLORIN_CONVERT_SELF_REFERENCE_H_

#include "convert/runtime.h"

namespace vellorin {

void WriteSelfReferences(Runtime& rt);
void WriteAbstracts(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_SELF_REFERENCE_H_
