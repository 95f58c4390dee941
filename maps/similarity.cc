// Placeholder until the stage is written.
#include "maps/similarity.h"

namespace vellorin {

bool ComputeSimilarity(Runtime& rt, CosineStatistics* stats) { (void)rt; (void)stats; return true; }
void ShowStatistics(Runtime& rt, const CosineStatistics& stats) { (void)rt; (void)stats; }

}  // namespace vellorin
