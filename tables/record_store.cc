// The record window of an open table: read-ahead for walks, write-behind
// for appends and changes.
#include "tables/record_store.h"

#include <algorithm>
#include <cstring>

namespace vellorin {

RecordStore::RecordStore(File& file, uint32_t header_length, uint32_t record_length,
                         std::function<void(int)> on_write_error, size_t window_bytes)
    : file_(file),
      header_length_(header_length),
      record_length_(record_length),
      capacity_(static_cast<uint32_t>(std::max<size_t>(1, window_bytes / record_length))),
      on_write_error_(std::move(on_write_error)) {}

// The window grows as it is needed: a table opened for one append or one
// read costs one record, not a whole window.
void RecordStore::Reserve(uint32_t records) {
  const size_t bytes = size_t{records} * record_length_;
  if (window_.size() >= bytes) return;
  window_.resize(std::min(size_t{capacity_} * record_length_,
                          std::max(bytes, 2 * window_.size())));
}

const char* RecordStore::Peek(uint32_t recno, uint32_t last) {
  if (!Holds(recno)) {
    Flush();
    // Read-ahead doubles while a walk goes on, up to the whole window, and
    // starts small again after a jump, so a walk that turns out short (a
    // few records of one key) reads little.
    if (count_ > 0 && recno == start_ + count_) {
      ahead_ = std::min(capacity_, 2 * ahead_);
      Load(recno, std::min(ahead_, last - recno + 1));  // walking forward
    } else if (count_ > 0 && recno + 1 == start_) {
      ahead_ = std::min(capacity_, 2 * ahead_);
      uint32_t first = recno > ahead_ ? recno - ahead_ + 1 : 1;
      Load(first, recno - first + 1);  // walking backward
    } else if (count_ == 0 || recno == 1) {
      ahead_ = std::min(capacity_, kFirstReadAhead);
      Load(recno, std::min(ahead_, last - recno + 1));  // a walk begins
    } else {
      ahead_ = std::min(capacity_, kFirstReadAhead);
      Load(recno, 1);  // a jump, as in key order: read only what is needed
    }
  }
  return &window_[size_t{recno - start_} * record_length_];
}

void RecordStore::Load(uint32_t first, uint32_t count) {
  Reserve(count);
  const size_t bytes = size_t{count} * record_length_;
  size_t got = 0;
  if (file_.ReadAt(OffsetOf(first), window_.data(), bytes, &got) != 0) got = 0;
  if (got < bytes) std::memset(window_.data() + got, ' ', bytes - got);
  start_ = first;
  count_ = count;
}

void RecordStore::MarkDirty(uint32_t slot) {
  if (dirty_lo_ == dirty_hi_) {
    dirty_lo_ = slot;
    dirty_hi_ = slot + 1;
  } else {
    dirty_lo_ = std::min(dirty_lo_, slot);
    dirty_hi_ = std::max(dirty_hi_, slot + 1);
  }
}

void RecordStore::Write(uint32_t recno, const char* record) {
  if (!Holds(recno)) {
    const bool follows = recno == start_ + count_ && count_ < capacity_;
    if (!follows) {
      Flush();
      start_ = recno;
      count_ = 0;
    }
    ++count_;
  }
  const uint32_t slot = recno - start_;
  Reserve(slot + 1);
  std::memcpy(&window_[size_t{slot} * record_length_], record, record_length_);
  MarkDirty(slot);
}

void RecordStore::Flush() {
  if (dirty_lo_ == dirty_hi_) return;
  const uint32_t lo = dirty_lo_, hi = dirty_hi_;
  dirty_lo_ = dirty_hi_ = 0;
  int rc = file_.WriteAt(OffsetOf(start_ + lo), &window_[size_t{lo} * record_length_],
                         size_t{hi - lo} * record_length_);
  if (rc != 0) on_write_error_(rc);
}

void RecordStore::Drop() {
  dirty_lo_ = dirty_hi_ = 0;
  count_ = 0;
  start_ = 1;
}

}  // namespace vellorin
