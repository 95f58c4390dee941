// CONVERT: the whole record conversion as one call, from its introduction
// screen to the category profile, with the resets between its stages.
#ifndef VELLORIN_CONVERT_CONVERSION_H_
#define VELLORIN_CONVERT_CONVERSION_H_

#include "convert/runtime.h"

namespace vellorin {

void Convert(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_CONVERSION_H_
