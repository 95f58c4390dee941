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

// The two largest (h1, h2) and the two smallest (h4, h5) column ratios,
// fed in column order. The first ratio goes to h1 and h4, the second to h2
// and h5; a later one replaces the smaller of h1 and h2 when it is greater
// (h1 of two equal ones) and the larger of h4 and h5 when it is less (h5
// of two equal ones). Ratios never seen leave 0.
struct RatioExtremes {
  double h1 = 0, h2 = 0, h4 = 0, h5 = 0;
  int count = 0;
  void Add(double h);
};

// The computation, from its clear-all to the close-all. False when a zero
// column ended the run with its abort screen (after its key wait and
// clear-all), and also when a table the stage makes or reads could not be
// opened and the failure handler gave up on it (after a clear-all, without
// a screen: no journal retained leaves no structure to build on); the
// caller then returns from MAIN.
bool ComputeSimilarity(Runtime& rt, CosineStatistics* stats);
// The statistics screen, the final key wait, close-all and clear-all.
void ShowStatistics(Runtime& rt, const CosineStatistics& stats);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_SIMILARITY_H_
