// Co-occurrence and cosine tables from the matrix, their statistics, and
// the statistics screen that ends the run.
#ifndef VELLORIN_MAPS_SIMILARITY_H_
#define VELLORIN_MAPS_SIMILARITY_H_

#include "convert/runtime.h"

namespace vellorin {

// The four results shown on the statistics screen.
struct CosineStatistics {
  Number mean;       // VMEAN
  Number mean2;      // VMEAN2
  Number tammo;      // VTAMMO
  Number tammo_min;  // VTAMMO_MIN
};

// The computation, from its clear-all to the close-all. False when a zero
// column ended the run with its abort screen (after its key wait and
// clear-all); the caller then returns from MAIN.
bool ComputeSimilarity(Runtime& rt, CosineStatistics* stats);
// The statistics screen, the final key wait, close-all and clear-all.
void ShowStatistics(Runtime& rt, const CosineStatistics& stats);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_SIMILARITY_H_
