// Records of one table layout kept in memory without the blanks that fill
// their fields: each field as its bytes up to the last non-blank, behind
// its length, records one after the other in a byte string. A table of
// wide, mostly blank fields (cited references fill a tenth of theirs)
// then fits in memory to be put in another order.
//
//   length below 255   one byte: the length
//   255 or more        0xFF, then the length in two bytes, little-endian
//
// A character field can be up to 65,535 wide (its width has a high byte),
// and a table made elsewhere can have one wider than 255.
#ifndef VELLORIN_TABLES_RECORD_TRIMMER_H_
#define VELLORIN_TABLES_RECORD_TRIMMER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table_env.h"

namespace vellorin {

class RecordTrimmer {
 public:
  // Fields of any width a table can declare (at most 65,535).
  explicit RecordTrimmer(const std::vector<FieldDef>& fields);

  // The bytes of every field, blank-filled: what a record holds after its
  // deletion flag.
  size_t length() const { return length_; }
  // Appends a record given without its deletion flag to `run`.
  void Add(std::string_view fields, std::string& run) const;
  // Fills `out` (length() bytes) with the record that begins at `*at` in
  // `run`, and moves `*at` past it.
  void Expand(std::string_view run, size_t* at, char* out) const;

 private:
  std::vector<uint32_t> widths_;
  size_t length_ = 0;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_RECORD_TRIMMER_H_
