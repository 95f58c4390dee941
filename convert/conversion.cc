// Placeholder until the stage is written.
#include "convert/conversion.h"

namespace vellorin {

void Convert(Runtime& rt) { (void)rt; }

}  // namespace vellorin
