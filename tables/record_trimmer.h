// Records of one table layout kept in memory without the blanks that fill
// their fields: each field as its bytes up to the last non-blank, behind a
// one-byte length, records one after the other in a byte string. A table
// of wide, mostly blank fields (cited references fill a tenth of theirs)
// then fits in memory to be put in another order.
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
  // Fields at most 255 wide, as every table of the system has them.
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
