// Records of one table layout held in memory without the blanks that fill
// their fields: each field as its bytes up to the last non-blank, behind a
// one-byte length. A table of wide, mostly blank fields (cited references
// are a tenth of their width) then fits in memory for reordering.
#ifndef VELLORIN_TABLES_TRIMMED_RECORDS_H_
#define VELLORIN_TABLES_TRIMMED_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tables/table_env.h"

namespace vellorin {

class TrimmedRecords {
 public:
  // Fields at most 255 wide, as every table of the system has them.
  explicit TrimmedRecords(const std::vector<FieldDef>& fields);

  // Keeps a record given without its deletion flag (the bytes PutData takes).
  void Add(std::string_view fields);
  size_t size() const { return starts_.size(); }
  // Memory the records take.
  size_t bytes() const { return data_.capacity() + starts_.capacity() * sizeof(uint64_t); }
  // Record k's fields, blanks filled in again: `out` gets every field.
  void Expand(size_t k, std::string& out) const;
  void Clear();

 private:
  std::vector<uint32_t> widths_;
  size_t length_ = 0;  // the sum of the widths
  std::vector<char> data_;
  std::vector<uint64_t> starts_;  // of each record in data_
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_TRIMMED_RECORDS_H_
