// Placeholder until the stage is written.
#include "maps/command_files.h"

namespace vellorin {

void WriteLabelFile(Runtime& rt) { (void)rt; }
void WriteLabelsAndMatrix(Runtime& rt) { (void)rt; }

}  // namespace vellorin
