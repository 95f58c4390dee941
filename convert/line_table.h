// The line table load: data2.txt read into data.dbf, one record per line,
// each line split into its tag (FIELDN) and its value (DATA).
#ifndef VELLORIN_CONVERT_LINE_TABLE_H_
#define VELLORIN_CONVERT_LINE_TABLE_H_

#include <cstddef>

#include "convert/runtime.h"

namespace vellorin {

// Opens data in work area 1 (which becomes current), appends data2.txt to
// it as fixed-width text, then sets FIELDN to the first three characters
// of DATA and DATA to the rest of itself, and goes to the first record.
// The table stays open. Every byte of data.dbf is what those three steps
// done one after the other give; they are done in one pass over the file.
// `read_block` is the number of bytes read from data2.txt at a time (tests
// make it small so that line ends fall across reads).
void LoadLineTable(Runtime& rt, size_t read_block = 256 * 1024);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_LINE_TABLE_H_
