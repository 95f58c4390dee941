// Placeholder until the stage is written.
#include "convert/address_pass.h"

namespace vellorin {

void RunAddressPass(Runtime& rt) { (void)rt; }

}  // namespace vellorin
