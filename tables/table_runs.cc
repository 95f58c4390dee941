// Whole records many at a time: walks that read the file a large block at
// a time instead of through the record buffer, and appends written in one
// piece.
#include <algorithm>
#include <memory>

#include "tables/table.h"

namespace vellorin {
namespace {

// A block this large keeps the reads few and the memory the walk holds
// small.
constexpr uint64_t kScanBytes = 8u << 20;

}  // namespace

bool Table::ScanRecords(int64_t first, int64_t last,
                        const std::function<void(int64_t, const char*, size_t)>& visit) {
  FlushRecord();
  store_->Flush();
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, count_);
  if (first > last) return true;
  const uint64_t length = layout_.record_length;
  const auto window = static_cast<int64_t>(std::max<uint64_t>(1, kScanBytes / length));
  const int64_t most = std::min(window, last - first + 1);
  std::unique_ptr<char[]> block =
      std::make_unique_for_overwrite<char[]>(static_cast<size_t>(most * length));
  for (int64_t r = first; r <= last;) {
    const int64_t n = std::min(window, last - r + 1);
    while (int rc = store_->ReadRecords(static_cast<uint32_t>(r), static_cast<uint32_t>(n),
                                        block.get())) {
      if (!ReadFailed(file_name_, rc)) return false;
    }
    visit(r, block.get(), static_cast<size_t>(n));
    r += n;
  }
  return true;
}

void Table::AppendRecords(std::string_view records) {
  const uint32_t length = layout_.record_length;
  const auto n = static_cast<uint32_t>(records.size() / length);
  if (n == 0) return;
  FlushRecord();
  const uint32_t first = Count32() + 1;
  // Counted before the write, as an append counts its record: after a
  // failed write the header is rewritten at close to what the file holds.
  count_ += n;
  header_due_ = true;
  if (index_ != nullptr) {
    std::string key;
    for (uint32_t i = 0; i < n; ++i) {
      index_->KeyInto(records.data() + size_t{i} * length, &key);
      index_->keys().Insert(key, first + i);
    }
    index_->MarkChanged();
  }
  ToPhantom(false);
  store_->WriteRun(first, records.data(), n);
}

}  // namespace vellorin
