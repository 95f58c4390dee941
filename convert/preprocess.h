// The first stage of the conversion: data.txt copied into the line file
// data2.txt, and data2.txt loaded into the line table data.dbf.
#ifndef VELLORIN_CONVERT_PREPROCESS_H_
#define VELLORIN_CONVERT_PREPROCESS_H_

#include <string>
#include <string_view>

#include "convert/runtime.h"

namespace vellorin {

// One 100-byte block of data.txt (n bytes read, the rest blanks) turned
// into the bytes that go to data2.txt; `lf_follows` says whether the next
// byte that the export keeps after the block is an LF, which decides a CR
// that ends the block.
std::string PreprocessBlock(std::string_view block, size_t n, bool lf_follows);

// data.txt to data2.txt: 0xFF and 0xFE deleted, every line end CR LF, and
// a line that runs through a whole block of 100 bytes broken after it with
// the split marker "|||" and continued on a line of three blanks. The
// runtime's line tags learn which lines of data2.txt were broken.
void PreprocessData(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_PREPROCESS_H_
