// The record window of an open table: the whole table for a small one,
// read-ahead for walks over a large one, write-behind for appends and
// changes.
#include "tables/record_store.h"

#include <algorithm>
#include <cstring>

namespace vellorin {
namespace {

// A jump into a large table reads this much around its record, and a walk
// that goes on from there doubles it up to the whole window.
constexpr size_t kJumpBytes = 8 * 1024;
// Clean records between two changed ones are written along when they are
// fewer bytes than this: one write costs more than copying them.
constexpr size_t kMergeGapBytes = 16 * 1024;

uint32_t Records(size_t bytes, uint32_t record_length) {
  return static_cast<uint32_t>(std::max<size_t>(1, bytes / record_length));
}

}  // namespace

RecordStore::RecordStore(File& file, uint32_t header_length, uint32_t record_length,
                         std::function<void(int)> on_write_error,
                         std::function<bool(int)> on_read_error, StoreLimits limits)
    : file_(file),
      header_length_(header_length),
      record_length_(record_length),
      whole_records_(static_cast<uint32_t>(limits.whole_limit / record_length)),
      window_records_(Records(limits.window_bytes, record_length)),
      flush_records_(Records(limits.flush_bytes, record_length)),
      on_write_error_(std::move(on_write_error)),
      on_read_error_(std::move(on_read_error)) {}

void RecordStore::Reserve(uint32_t records) {
  const size_t bytes = size_t{records} * record_length_;
  if (window_size_ < bytes) {
    // Not zeroed: every byte is read or written before it is looked at.
    const size_t size = std::max(bytes, 2 * window_size_);
    std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(size);
    if (count_ > 0) std::memcpy(grown.get(), window_.get(), size_t{count_} * record_length_);
    window_ = std::move(grown);
    window_size_ = size;
  }
  if (dirty_.size() < records) dirty_.resize(std::max<size_t>(records, 2 * dirty_.size()), 0);
}

const char* RecordStore::Peek(uint32_t recno, uint32_t last) {
  if (Holds(recno)) return Slot(recno - start_);
  Flush();
  // A walk that passes over a few records it does not need still walks.
  const bool forward =
      count_ > 0 && recno >= start_ + count_ && recno - (start_ + count_) < ahead_;
  const bool backward = count_ > 0 && recno + 1 == start_;
  bool loaded = false;
  if (!forward && recno != 1 && last <= whole_records_) {
    // Jumping about in a table small enough to hold: one read, and every
    // later read is a hit.
    loaded = Load(1, last, true);
    whole_ = loaded;
  } else if (forward) {
    ahead_ = std::min(window_records_, 2 * ahead_);
    loaded = Load(recno, std::min(ahead_, last - recno + 1), true);
  } else if (backward) {
    ahead_ = std::min(window_records_, 2 * ahead_);
    const uint32_t first = recno > ahead_ ? recno - ahead_ + 1 : 1;
    loaded = Load(first, recno - first + 1, true);
  } else {
    // A walk begins, or a jump in a large table: read little, and more as
    // a walk goes on, so opening a table to append to it, or seeking a
    // few records, reads little.
    ahead_ = Records(kJumpBytes, record_length_);
    loaded = Load(recno, std::min(ahead_, last - recno + 1), true);
  }
  return loaded ? Slot(recno - start_) : nullptr;
}

void RecordStore::Prefetch(uint32_t first, uint32_t count) {
  if (Holds(first)) return;
  Flush();
  ahead_ = std::min(window_records_, std::max<uint32_t>(count, 1));
  static_cast<void>(Load(first, count, false));
}

// False when the read failed and was given up (or, untold, failed once):
// the window is then empty.
bool RecordStore::Load(uint32_t first, uint32_t count, bool tell) {
  whole_ = false;
  count_ = 0;  // what the window held goes: nothing to keep when it grows
  Reserve(count);
  while (int rc = ReadRecords(first, count, window_.get())) {
    if (!tell || !on_read_error_(rc)) return false;
  }
  start_ = first;
  count_ = count;
  return true;
}

int RecordStore::ReadRecords(uint32_t first, uint32_t count, char* out) {
  const size_t bytes = size_t{count} * record_length_;
  size_t got = 0;
  if (int rc = file_.ReadAt(OffsetOf(first), out, bytes, &got)) return rc;
  if (got < bytes) {
    if (!failed_) return kEndedEarly;
    std::memset(out + got, ' ', bytes - got);
  }
  return 0;
}

void RecordStore::MarkDirty(uint32_t slot) {
  if (dirty_[slot]) return;
  dirty_[slot] = 1;
  if (dirty_count_ == 0) {
    dirty_lo_ = slot;
    dirty_hi_ = slot + 1;
  } else {
    dirty_lo_ = std::min(dirty_lo_, slot);
    dirty_hi_ = std::max(dirty_hi_, slot + 1);
  }
  ++dirty_count_;
}

void RecordStore::Write(uint32_t recno, const char* record) {
  if (!Holds(recno)) {
    // Only a record right after the window joins it: an append. A whole
    // table stops being held whole when it outgrows the limit.
    const bool follows = recno == start_ + count_;
    const uint32_t room = whole_ ? whole_records_ : window_records_;
    if (!follows || count_ >= room) {
      Flush();
      whole_ = false;
      start_ = recno;
      count_ = 0;
    }
    Reserve(count_ + 1);
    ++count_;
  }
  const uint32_t slot = recno - start_;
  std::memcpy(Slot(slot), record, record_length_);
  MarkDirty(slot);
  if (dirty_count_ >= flush_records_) Flush();
}

char* RecordStore::AppendInPlace(uint32_t recno, bool blank) {
  // Only where Write() would join the record to the window without a
  // flush, so that the writes to the file stay the same.
  const uint32_t room = whole_ ? whole_records_ : window_records_;
  if (recno != start_ + count_ || count_ >= room) return nullptr;
  Reserve(count_ + 1);
  char* slot = Slot(count_);
  ++count_;
  if (blank) std::memset(slot, ' ', record_length_);
  return slot;
}

void RecordStore::Commit(uint32_t recno) {
  MarkDirty(recno - start_);
  if (dirty_count_ >= flush_records_) Flush();
}

void RecordStore::MarkDeleted(uint32_t recno) {
  if (Holds(recno)) {
    *Slot(recno - start_) = '*';
    MarkDirty(recno - start_);
  } else {
    marks_.push_back(recno);
  }
}

void RecordStore::Flush() {
  if (failed_) {
    ForgetChanges();
    return;
  }
  if ((!marks_.empty() || dirty_count_ > 0) && WriteFirstFailed()) return;
  if (!marks_.empty()) {
    std::vector<uint32_t> marks;
    marks.swap(marks_);
    for (uint32_t recno : marks) {
      if (int rc = file_.WriteAt(OffsetOf(recno), "*", 1)) return WriteFailed(rc);
    }
  }
  if (dirty_count_ == 0) return;
  const uint32_t gap = static_cast<uint32_t>(kMergeGapBytes / record_length_);
  uint32_t slot = dirty_lo_;
  while (slot < dirty_hi_) {
    if (!dirty_[slot]) {
      ++slot;
      continue;
    }
    // A run of changed records, going on over short clean gaps.
    const uint32_t first = slot;
    uint32_t end = slot + 1;
    for (uint32_t k = end; k < dirty_hi_ && k - end <= gap; ++k) {
      if (dirty_[k]) end = k + 1;
    }
    if (int rc = file_.WriteAt(OffsetOf(start_ + first), Slot(first),
                               size_t{end - first} * record_length_)) {
      return WriteFailed(rc);
    }
    std::memset(&dirty_[first], 0, end - first);
    slot = end;
  }
  dirty_count_ = 0;
  dirty_lo_ = dirty_hi_ = 0;
}

void RecordStore::Drop() {
  ForgetChanges();
  count_ = 0;
  start_ = 1;
  whole_ = false;
}

void RecordStore::WriteRun(uint32_t recno, const char* records, uint32_t count) {
  Flush();
  if (failed_ || count == 0 || WriteFirstFailed()) return;
  if (int rc = file_.WriteAt(OffsetOf(recno), records, size_t{count} * record_length_)) {
    WriteFailed(rc);
  }
}

// The failure is reported with the store already in its final state: the
// report may not return ("Quit" unwinds), and a later flush must find
// nothing to write.
void RecordStore::WriteFailed(int rc) {
  failed_ = true;
  ForgetChanges();
  on_write_error_(rc);
}

void RecordStore::WriteFirst(std::function<int()> write, std::function<void(int)> on_failure) {
  write_first_ = std::move(write);
  on_write_first_error_ = std::move(on_failure);
}

bool RecordStore::WriteFirstFailed() {
  if (!write_first_) return false;
  const int rc = write_first_();
  if (rc == 0) return false;
  failed_ = true;
  ForgetChanges();
  on_write_first_error_(rc);
  return true;
}

void RecordStore::ForgetChanges() {
  marks_.clear();
  if (dirty_count_ > 0) std::memset(&dirty_[dirty_lo_], 0, dirty_hi_ - dirty_lo_);
  dirty_count_ = 0;
  dirty_lo_ = dirty_hi_ = 0;
}

}  // namespace vellorin
