// The network files coocc.dat and cosine.dat, with title-cased labels
// written back into words.
#ifndef VELLORIN_MAPS_NETWORK_FILES_H_
#define VELLORIN_MAPS_NETWORK_FILES_H_

#include "convert/runtime.h"

namespace vellorin {

// The title-case rule: trailing blanks dropped, then each blank-separated
// word with its first character upper-cased and the rest lower-cased (only
// A-Z and a-z change); every other blank kept, one appended.
std::string TitleCase(std::string_view name);

// Turns the console switch off for the rest of the run; leaves cosine.dat
// as the print channel's file, cosine open in area 1 and matrix in area 2.
void WriteNetworkFiles(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_NETWORK_FILES_H_
