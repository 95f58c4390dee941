// Trimming records into memory and filling them out again.
#include "tables/trimmed_records.h"

#include <algorithm>
#include <cassert>

namespace vellorin {

// Widths above 255 are excluded because Add stores each trimmed length in a single byte.
TrimmedRecords::TrimmedRecords(const std::vector<FieldDef>& fields) {
  for (const FieldDef& f : fields) {
    assert(f.width >= 0 && f.width <= 255);
    widths_.push_back(static_cast<uint32_t>(f.width));
    length_ += static_cast<size_t>(f.width);
  }
}

void TrimmedRecords::Add(std::string_view fields) {
  starts_.push_back(data_.size());
  size_t at = 0;
  for (uint32_t width : widths_) {
    // Clamping the start keeps a record shorter than the layout from throwing; its missing bytes
    // come back as blanks in Expand.
    const std::string_view field = fields.substr(std::min(at, fields.size()), width);
    size_t n = field.size();
    while (n > 0 && field[n - 1] == ' ') --n;
    // n is at most the width, so it fits in the byte; Expand reads it back as unsigned. With
    // widths 4 and 2, "ab  cd" is kept as 2 a b 2 c d.
    data_.push_back(static_cast<char>(n));
    data_.insert(data_.end(), field.begin(), field.begin() + static_cast<std::ptrdiff_t>(n));
    at += width;
  }
}

void TrimmedRecords::Expand(size_t k, std::string& out) const {
  // Starting from all blanks lets each field lay down only its kept bytes.
  out.assign(length_, ' ');
  const char* p = data_.data() + starts_[k];
  size_t at = 0;
  for (uint32_t width : widths_) {
    const size_t n = static_cast<unsigned char>(*p++);
    std::copy(p, p + n, out.begin() + static_cast<std::ptrdiff_t>(at));
    p += n;
    at += width;
  }
}

void TrimmedRecords::Clear() {
  // Swapping with empty vectors releases their capacity, which clear() would keep, so bytes()
  // falls; widths_ stays, so Add works again.
  std::vector<char>().swap(data_);
  std::vector<uint64_t>().swap(starts_);
}

}  // namespace vellorin
