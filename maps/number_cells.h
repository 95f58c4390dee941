// The numeric cells of the journal tables, which have up to 1024 columns:
// finding the filled cells of a wide record without visiting every field,
// and laying numbers out byte for byte as FormatNumber does, without its
// general machinery, for the millions of cells a large map holds.
#ifndef VELLORIN_MAPS_NUMBER_CELLS_H_
#define VELLORIN_MAPS_NUMBER_CELLS_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tables/table.h"

namespace vellorin {

// Appends exactly FormatNumber(value, width, decimals). False when the
// value does not fit; the width is then filled with asterisks.
bool AppendNumber(std::string& out, double value, int width, int decimals);

// The width that Str gives a number in its own form.
inline int StrWidth(const Number& n) {
  return n.int_pos + (n.decimals > 0 ? n.decimals + 1 : 0);
}

// Stores a number into a numeric field of the current record as
// Table::Put does, raising the data-width error when it does not fit.
void PutNumber(Table& table, int field, double value);

// The fields of a table whose stored bytes are not all blank. Blank cells
// read as 0, and a matrix row is mostly blank, so sums over the filled
// cells alone are the sums over every cell.
class FilledCells {
 public:
  explicit FilledCells(const Table& table);

  // Calls visit(field, value) for each filled field of the current record,
  // in field order, with the value the table reads from it.
  template <typename Visit>
  void ForEach(const Table& table, Visit&& visit) const {
    const std::string_view record = table.Record();
    const size_t size = record.size();
    size_t p = 1;  // past the deletion flag
    while (p < size) {
      while (p + 8 <= size && Blanks8(record.data() + p)) p += 8;
      while (p < size && record[p] == ' ') ++p;
      if (p >= size) break;
      const int field = owner_[p];
      visit(field, table.Num(field).value());
      p = end_[static_cast<size_t>(field)];
    }
  }

 private:
  static bool Blanks8(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word == 0x2020202020202020ull;
  }

  std::vector<int> owner_;     // the field each record byte belongs to
  std::vector<uint32_t> end_;  // the record byte after each field
};

}  // namespace vellorin

#endif  // VELLORIN_MAPS_NUMBER_CELLS_H_
