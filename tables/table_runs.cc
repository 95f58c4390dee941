// Whole records many at a time: walks that read the file through views of
// it instead of the record buffer, and appends written in one piece.
#include <algorithm>
#include <cstring>

#include "tables/table.h"

namespace vellorin {
namespace {

// A view this large keeps the calls few and the memory it holds small.
constexpr uint64_t kScanBytes = 8u << 20;

}  // namespace

void Table::ScanRecords(int64_t first, int64_t last,
                        const std::function<void(int64_t, const char*, size_t)>& visit) {
  FlushRecord();
  store_->Flush();
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, count_);
  if (first > last) return;
  const uint64_t length = layout_.record_length;
  uint64_t size = 0;
  if (file_->Size(&size) != 0) size = 0;
  const auto window = static_cast<int64_t>(std::max<uint64_t>(1, kScanBytes / length));
  std::vector<char> buffer;
  for (int64_t r = first; r <= last;) {
    const int64_t n = std::min(window, last - r + 1);
    const uint64_t offset = layout_.header_length + static_cast<uint64_t>(r - 1) * length;
    const size_t bytes = static_cast<size_t>(n) * length;
    std::unique_ptr<FileView> view;
    if (offset + bytes <= size) view = file_->Map(offset, bytes);
    if (view != nullptr) {
      visit(r, view->data(), static_cast<size_t>(n));
    } else {
      buffer.resize(bytes);
      size_t got = 0;
      if (file_->ReadAt(offset, buffer.data(), bytes, &got) != 0) got = 0;
      std::memset(buffer.data() + got, ' ', bytes - got);
      visit(r, buffer.data(), static_cast<size_t>(n));
    }
    r += n;
  }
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
