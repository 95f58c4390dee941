// Placeholder until the stage is written.
#include "maps/network_files.h"

namespace vellorin {

std::string TitleCase(std::string_view name) { return std::string(name); }
void WriteNetworkFiles(Runtime& rt) { (void)rt; }

}  // namespace vellorin
