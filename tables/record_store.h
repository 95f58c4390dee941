// The records of an open table file seen through one window of consecutive
// records held in memory. Two ways of holding them:
//
//   whole      the table is small enough (at most `whole_limit` bytes of
//              records): its records are read in one go at the first miss
//              and stay, so walks in key order and seeks cost no file
//              reads; appends grow the window while it stays that small.
//   streaming  a larger table: a walk reads a window of `window_bytes` per
//              file read, forward or backward; a jump elsewhere reads a
//              small block around its record.
//
// Changed and appended records collect in the window and reach the file at
// Flush(), in one write per run of changed records (short clean gaps are
// written along), and whenever `flush_bytes` of changes have gathered.
//
// After its first failed write the store writes nothing more: the file
// then ends at the last write that succeeded, with no record beyond a gap,
// so whatever whole records it holds were written whole, in order.
//
// A write that must reach the disk before any record does (the memo texts
// the records point to) is given to WriteFirst(); when it fails, the store
// stops as after a failed write of its own.
//
// A read that fails, or that finds the file ending before records that
// must be there (another program cut it short), is told to
// `on_read_error`, which says whether to read again; records are never
// made up for it. Only the records that the store's own failed write left
// out read as blanks: that failure has been told.
#ifndef VELLORIN_TABLES_RECORD_STORE_H_
#define VELLORIN_TABLES_RECORD_STORE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tables/file_system.h"

namespace vellorin {

struct StoreLimits {
  size_t whole_limit = 64u << 20;   // a table up to this size is held whole
  size_t window_bytes = 1u << 20;   // the streaming window
  size_t flush_bytes = 1u << 20;    // changes written once this much gathered
};

class RecordStore {
 public:
  // `on_write_error` gets the platform code of every failed write;
  // `on_read_error` that of every failed read, and returns true to read
  // again, false to give the read up.
  RecordStore(File& file, uint32_t header_length, uint32_t record_length,
              std::function<void(int)> on_write_error, std::function<bool(int)> on_read_error,
              StoreLimits limits = {});

  // The bytes of record `recno` (1-based, at most `last`, the highest
  // record there is), valid until the next call on the store; nullptr
  // when its read failed and was given up.
  const char* Peek(uint32_t recno, uint32_t last);
  bool Holds(uint32_t recno) const { return recno >= start_ && recno - start_ < count_; }
  // Reads records [first, first + count) into the window, unless it holds
  // `first` already; every record in the range must exist. Only a read
  // ahead: when it fails the window is left empty, and the read of the
  // record that is wanted tells the failure.
  void Prefetch(uint32_t first, uint32_t count);
  // Reads `count` whole records from `first` on into `out`, past the
  // window (which the caller has flushed). Returns 0 or the platform code
  // of the failed read, told to nobody: the caller tells it.
  [[nodiscard]] int ReadRecords(uint32_t first, uint32_t count, char* out);
  // Stores a whole record; it reaches the file at the latest at Flush().
  void Write(uint32_t recno, const char* record);
  // A blank record `recno` in the window, right after its last one, for
  // the caller to fill in place and hand in with Commit() before any other
  // call on the store; nullptr when the window has no room for it without
  // a write (the caller then gives the record to Write()). The window
  // counts it from here on; it is written only once committed. Without
  // `blank` its bytes are left for the caller to set, every one.
  char* AppendInPlace(uint32_t recno, bool blank = true);
  // The record AppendInPlace() gave out is whole: as Write() with its bytes.
  void Commit(uint32_t recno);
  // Sets the deletion flag of a record without reading it: in the window
  // when the record is there, else as a one-byte write at the next Flush().
  void MarkDeleted(uint32_t recno);
  // Writes whatever the window holds that the file does not.
  void Flush();
  // Writes `count` whole records from `recno` on straight from `records`,
  // after the pending changes: records the window does not hold, appended
  // many at a time. Fails as the store's own writes do.
  void WriteRun(uint32_t recno, const char* records, uint32_t count);
  // Forgets the window without writing it: the next read reads the file.
  void Drop();
  // `write` runs before each write of the store's and returns 0 or a
  // platform code; a code stops the store and goes to `on_failure`.
  void WriteFirst(std::function<int()> write, std::function<void(int)> on_failure);

 private:
  uint64_t OffsetOf(uint32_t recno) const {
    return header_length_ + uint64_t{recno - 1} * record_length_;
  }
  char* Slot(uint32_t slot) { return window_.get() + size_t{slot} * record_length_; }
  bool Load(uint32_t first, uint32_t count, bool tell);
  void Reserve(uint32_t records);
  void MarkDirty(uint32_t slot);
  void ForgetChanges();
  void WriteFailed(int rc);
  bool WriteFirstFailed();

  File& file_;
  const uint32_t header_length_;
  const uint32_t record_length_;
  const uint32_t whole_records_;   // records a whole table may have
  const uint32_t window_records_;  // records of a streaming window
  const uint32_t flush_records_;   // changed records that trigger a flush
  std::function<void(int)> on_write_error_;
  std::function<bool(int)> on_read_error_;
  std::function<int()> write_first_;
  std::function<void(int)> on_write_first_error_;
  bool whole_ = false;  // the window holds every record from 1 on
  uint32_t ahead_ = 1;  // records the next forward read of a walk takes
  std::unique_ptr<char[]> window_;
  size_t window_size_ = 0;  // bytes at window_
  uint32_t start_ = 1;  // first record in the window
  uint32_t count_ = 0;  // records in the window
  std::vector<uint8_t> dirty_;  // per slot: differs from the file
  uint32_t dirty_count_ = 0;
  uint32_t dirty_lo_ = 0, dirty_hi_ = 0;  // the changed slots lie in [lo, hi)
  std::vector<uint32_t> marks_;  // records outside the window to mark
  bool failed_ = false;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_RECORD_STORE_H_
