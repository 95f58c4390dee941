// The records of an open table file seen through one window of consecutive
// records (256 KB by default). Sequential walks read a whole window per
// file read, forward or backward; a jump elsewhere reads just its record;
// changed and appended records collect in the window and reach the file
// in one write when the window moves, or at Flush().
#ifndef VELLORIN_TABLES_RECORD_STORE_H_
#define VELLORIN_TABLES_RECORD_STORE_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "tables/file_system.h"

namespace vellorin {

class RecordStore {
 public:
  // `on_write_error` gets the platform code of every failed write.
  RecordStore(File& file, uint32_t header_length, uint32_t record_length,
              std::function<void(int)> on_write_error,
              size_t window_bytes = 256 * 1024);

  // The bytes of record `recno` (1-based, at most `last`, the highest
  // record there is), valid until the next call on the store. A record
  // the file lacks reads as blanks.
  const char* Peek(uint32_t recno, uint32_t last);
  // Stores a whole record; it reaches the file at the latest at Flush().
  void Write(uint32_t recno, const char* record);
  // Writes whatever the window holds that the file does not.
  void Flush();
  // Forgets the window without writing it (the file was rewritten below).
  void Drop();

 private:
  uint64_t OffsetOf(uint32_t recno) const {
    return header_length_ + uint64_t{recno - 1} * record_length_;
  }
  bool Holds(uint32_t recno) const { return recno >= start_ && recno - start_ < count_; }
  void Load(uint32_t first, uint32_t count);
  void Reserve(uint32_t records);
  void MarkDirty(uint32_t slot);

  File& file_;
  const uint32_t header_length_;
  const uint32_t record_length_;
  const uint32_t capacity_;  // records the window can hold
  std::function<void(int)> on_write_error_;
  static constexpr uint32_t kFirstReadAhead = 16;
  uint32_t ahead_ = kFirstReadAhead;  // records read by the next forward load
  std::vector<char> window_;
  uint32_t start_ = 1;  // first record in the window
  uint32_t count_ = 0;  // records in the window
  uint32_t dirty_lo_ = 0, dirty_hi_ = 0;  // slots [lo, hi) differ from the file
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_RECORD_STORE_H_
