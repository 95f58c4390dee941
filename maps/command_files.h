// The statistics-package command files varlbl.sps and labels.sps, and the
// document-by-journal matrix as comma-delimited text in matrix.txt.
#ifndef VELLORIN_MAPS_COMMAND_FILES_H_
#define VELLORIN_MAPS_COMMAND_FILES_H_

#include "convert/runtime.h"

namespace vellorin {

// varlbl.sps, from words in area 4 (as the matrix stage leaves it).
void WriteLabelFile(Runtime& rt);
// labels.sps and matrix.txt, after the network files.
void WriteLabelsAndMatrix(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_COMMAND_FILES_H_
