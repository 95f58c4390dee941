// One open table file: its fields, its current record and position, the
// reads and writes of field values, deletion marks, pack, and the one index
// that may give it key order. Failures go to the failure handler; no
// operation reports anything to its caller beyond what is documented.
// Field positions are 0-based (FieldName of position p is Field(p - 1)).
//
// States and invariants (n is RecCount(), r is RecNo()):
//
//      Open() --> OPEN --Close()--> CLOSING --files let go--> CLOSED
//                                     |  ^
//                      "Quit" in a    |  |  the next Close()
//                      read's box     v  |  (the destructor's)
//                                   CLOSING, unwound
//
//  (1) OPEN: the table file, and with memo fields the memo file, are open
//      and held by this process. CLOSED: file_ is null; Close() does
//      nothing, and no other call may come.
//  (2) CLOSING lasts while Close() runs. A write that fails in it is kept
//      (close_failure_*) and raised once the files are let go, so "Quit"
//      there finds the table CLOSED. A read that fails in it is raised at
//      once; "Quit" from that box unwinds with the table still CLOSING,
//      and the next Close() goes through the close again, each step doing
//      only what is still due.
//  (3) 1 <= r <= n + 1. r == n + 1 is the phantom record, and Eof() is true
//      exactly there (it is no state of its own): fields read blank, and
//      writes and Delete() change nothing and raise nothing.
//  (4) The current record is CLEAN, CHANGED or APPENDED (record_state_).
//      CLEAN: cur_ holds the record as the file does (in the store, or a
//      copy), or blanks at the phantom. CHANGED: cur_ differs from the
//      file. APPENDED: r == n, new, in neither the file nor the index,
//      built in the store at in_place_ where it had room, else in record_.
//      The phantom is CLEAN; in_place_ is null unless APPENDED.
//  (5) FlushRecord() makes the record CLEAN, its changes stored and its key
//      in the index: every move does it first, and so do Append(), Pack(),
//      CreateIndex(), Seek(), ScanRecords() and Close().
//  (6) An open index holds one entry per record 1..n, but for an APPENDED
//      one; index_key_ is the key it holds for a record that is not. It is
//      built so: keys gathered for other records than n are read from the
//      records instead, and a key of no width makes no index (1006).
//  (7) The header on disk counts layout_.header_count records, as read at
//      open or as last written. It is rewritten at close when header_due_:
//      after an append, or after any write of a record or an index file
//      while it counts other than n records (a header that another program
//      left stale), so that no index file left points past the records the
//      header counts, nor leaves any out. A pack writes a header that
//      counts the records it kept.
//  (8) write_failed_: a write of one of the table's files has failed. From
//      then on no index file is written, and at close those written before
//      that cover more records than the header counts are removed.
//      memo_failed_ (the memo file's failure has been told, once) implies
//      it.
//  (9) A read that fails, also one that finds the file cut short since it
//      was opened, raises 1010 naming its file (Retry reads again). Nothing
//      read is ever made up; "Default" gives the read up: a move ends at
//      the phantom record (found false), a walk ends before the records it
//      could not read, a memo text reads as empty, a pack is given up (11).
// (10) Open() takes only a header whose fields this system can read and
//      write (DecodeHeader), and raises 1012 for any other. A memo
//      reference that is neither blank nor a block number raises 1012 as
//      it is read (Retry reads the record again; "Default" gives the text
//      up, as in (9)).
// (11) A pack writes the kept records, and their texts, to new files beside
//      the table's own, and moves them into the old ones' place only once
//      they are whole; until then it writes nothing of the table's. A pack
//      given up (a read, a write of the new files or a move that failed
//      and was given up, or a damaged memo reference given up), or "Quit"
//      in a box on the way, leaves the table, its memo file and its open
//      index as they were before the pack, and no new file behind; a write
//      of a new file that failed is no write failure of the table's (8).
//      Once in place, the new files are the table's, held by this process
//      as the old ones were.
//
// The sanitized build checks (3), (4), (6) and (8) wherever the position or
// the record's state changes, and (1), (2) and (5) around Close().
#ifndef VELLORIN_TABLES_TABLE_H_
#define VELLORIN_TABLES_TABLE_H_

#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/numbers.h"
#include "tables/dbf_format.h"
#include "tables/index_file.h"
#include "tables/memo_file.h"
#include "tables/record_store.h"
#include "tables/table_env.h"

namespace vellorin {

class Table {
 public:
  // Writes a new, empty table file (".dbf" added when the name has no
  // extension) and, with memo fields, its ".dbt"; replaces existing files.
  // Raises 1004 (Retry/Default), 1005 (Retry), 1011, or "DBCMD" 1014 for a
  // field that cannot exist. False when no table was made. `operation` is
  // the innermost "Called from" name of a failure.
  static bool Create(TableEnv& env, std::string name,
                     const std::vector<FieldDef>& fields,
                     const char* operation = "DBCREATE");
  // Opens a table exclusively at its first record. Raises 1001/1002
  // (Retry/Default), 1010/1012 (Retry/Default); nullptr when given up,
  // also after the silent answer to a table held by another process.
  static std::unique_ptr<Table> Open(TableEnv& env, std::string name,
                                     const char* operation = "DBUSEAREA");
  // What Open() reads of an open table file before it is a table, for a
  // reader that goes past the tables (a check): the layout its header
  // gives (*corrupt when the header is no table's), and the whole records
  // its length holds, whatever the header counts. Each returns 0 or the
  // platform code of the read that failed, and raises nothing.
  [[nodiscard]] static int ReadLayout(File& file, DbfLayout* layout, bool* corrupt);
  [[nodiscard]] static int CountRecords(File& file, const DbfLayout& layout, uint32_t* count);

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Writes pending changes, rewrites the header when due, closes the memo
  // and index files: OPEN to CLOSED, by way of CLOSING (2). After a failed
  // write the header counts the whole records the file holds, not the
  // records appended, and an index file that would not be whole and true
  // to it is removed. A read on the way that fails (the file's length, the
  // header's count) is never taken for 0 records: given up, the header
  // counts the records the table has while every write of it reached the
  // file, and else the file is left as it is.
  void Close();

  const std::string& FileName() const { return file_name_; }  // "core.dbf"
  const std::string& Alias() const { return alias_; }         // "CORE"

  // --- fields ---
  // A position that names no field (the -1 of a look-up that found none)
  // is no field of any operation below: it reads as blank and an empty
  // definition, and writing it changes nothing. So no look-up that was
  // given up can reach past the record.
  int FieldCount() const { return static_cast<int>(layout_.fields.size()); }
  bool IsField(int f) const { return f >= 0 && f < FieldCount(); }
  const FieldDef& Field(int f) const;
  const std::vector<FieldDef>& Fields() const { return layout_.fields; }
  // Position of the named field, any letter case; -1 when there is none.
  int FieldIndex(std::string_view name) const;
  // The same for a name that a stage reads or assigns as this table's
  // field: when there is none, the failure of a name that is neither a
  // field nor a variable ("Variable does not exist", "BASE" 1003, the name
  // in upper case), whose "Retry" looks again; -1 when given up.
  int NeedField(std::string_view name) const;
  uint32_t RecordLength() const { return layout_.record_length; }
  // Where field `f` lies in a record; empty for a position that names none.
  FieldSpan Span(int f) const { return layout_.Span(f); }

  // --- position, in the current order (record numbers or the index) ---
  int64_t RecNo() const { return recno_; }
  int64_t RecCount() const { return count_; }
  bool Eof() const { return AtPhantom(); }
  bool Bof() const { return bof_; }
  bool Found() const { return found_; }
  void GoTop();
  void GoBottom();
  void GoTo(int64_t recno);  // record number, whatever the order
  // Whether record `recno` is in memory, and reading records [first,
  // first + count) in one read ahead of a walk that will want them.
  bool Holds(int64_t recno) const;
  void Prefetch(int64_t first, int64_t count);
  void Skip(int64_t n = 1);

  // --- records ---
  void Append();          // a blank record, made current
  void Delete();          // marks the current record "*"
  // Marks record `recno` "*" where it stands, without moving to it or
  // reading it; out of range, nothing.
  void DeleteRecord(int64_t recno);
  bool Deleted() const { return cur_[0] == '*'; }
  // The whole current record, deletion flag first.
  std::string_view Record() const { return std::string_view(cur_, layout_.record_length); }

  // --- reading fields of the current record ---
  std::string_view Raw(int f) const;  // stored bytes; blanks at the phantom
  // C: full width; N: stored text; M: memo text up to the first 0x1A,
  // empty for a blank reference; one that is no block number is the
  // damaged table's 1012 (10).
  std::string Text(int f);
  // N: the stored number with the field's display form; 0 for blanks,
  // asterisks and other kinds of field.
  Number Num(int f) const;
  // C and M as text, N as a number.
  Value Get(int f);

  // --- writing fields of the current record ---
  // C: padded or cut to the width, a UTF-8 character that the cut would
  // split left out whole; M: memo text ("" blanks the reference);
  // N: data type error 1020, the field keeps its content.
  void Put(int f, std::string_view text);
  // N: right-aligned with the field's decimals; too wide stores asterisks
  // and raises 1021. C and M: data type error 1020.
  void Put(int f, const Number& number);
  void Put(int f, const Value& value);
  // Stores bytes as they are, padded with blanks or cut to the width.
  void PutRaw(int f, std::string_view bytes);
  // Lays bytes over all fields from the first on, as fixed-width text.
  void PutData(std::string_view bytes);
  // Append() and PutData(bytes) in one, without blanking the new record
  // first.
  void AppendData(std::string_view bytes);

  // --- runs of whole records, past the record buffer ---
  // Calls `visit(first, records, count)` for the records from `first` to
  // `last` in record-number order, some thousands at a time, back to back,
  // each whole (deletion flag first) as the file holds it once pending
  // changes are written. The records are read a few megabytes at a time,
  // so a walk over a large table never holds it in memory. The position
  // stays. A visitor may change records it has been given; later records
  // may or may not show such changes. False when a read failed and was
  // given up: the walk ended before the records it could not read.
  bool ScanRecords(int64_t first, int64_t last,
                   const std::function<void(int64_t, const char*, size_t)>& visit);
  // Appends whole records (deletion flag first, RecordLength() bytes each)
  // after the last one and writes them at once; their keys enter the open
  // index. For tables without memo fields. Leaves the phantom record
  // current.
  void AppendRecords(std::string_view records);
  // The open index, its key expression and entries; nullptr without one.
  const IndexFile* OpenIndex() const { return index_.get(); }

  // --- walks ---
  // From the top in the current order, runs `action` on each record for
  // which `condition` holds (every record without one); ends at the phantom.
  void Eval(const std::function<void()>& action,
            const std::function<bool()>& condition = nullptr);
  // From the top, stops at the first record for which `condition` holds
  // (found true), else at the phantom record (found false).
  void Locate(const std::function<bool()>& condition);

  // Removes marked records, rebuilds the memo file and the open index,
  // goes to the top. All or nothing (11): a failure given up on the way,
  // or "Quit" in its box, leaves the table, its memo file and its open
  // index as they were. Raises 1010 (Retry/Default) for a read of the
  // records or a text; 1004 or 1005 (Retry/Default) for a new file that
  // cannot be made (naming it) or moved into place (naming the table or
  // memo file it was for); 1011 for a failed write of a new file, naming
  // it. The new files need room on the disk beside the old ones until
  // they are in place.
  void Pack();

  // --- index ---
  // Builds "name.ntx" over the current table for a key expression ("nr",
  // "upper(au)"), makes it the only open index and the order, goes to the
  // top. Raises 1006 (Retry/Default: the old order stays); false when no
  // index was built (also when a read of the records was given up: record
  // order then).
  bool CreateIndex(std::string name, std::string_view key_expression);
  bool CreateIndex(std::string name, const KeyExpr& key);
  // The index CreateIndex would build, from keys the caller gathered in a
  // walk of its own: `keys` holds record r's key, as the key expression
  // gives it, at (r - 1) * key width, for every record. A large table is
  // then not read once more for its keys.
  bool CreateIndexFromKeys(std::string name, std::string_view key_expression,
                           std::vector<char> keys);
  // First record in key order whose key begins with `text` (cut to the
  // key width); the phantom record and found false when none. Without an
  // index raises 1201 and nothing moves.
  void Seek(std::string_view text);
  // Closes the open index (written when changed); record order again, the
  // current record stays.
  void ClearIndexes();
  bool Indexed() const { return index_ != nullptr; }

 private:
  Table(TableEnv env, std::string file_name, std::unique_ptr<File> file,
        std::unique_ptr<MemoFile> memo, DbfLayout layout, uint32_t count);

  static bool CreateMemo(TableEnv& env, const std::string& name);
  uint32_t Count32() const { return static_cast<uint32_t>(count_); }
  bool AtPhantom() const { return recno_ > count_; }
  // (7): the header on disk counts other records than the table has.
  bool HeaderMiscounts() const { return layout_.header_count != Count32(); }
  // A field or the deletion flag of the current record was set.
  void MarkChanged();
  // The invariants (3), (4), (6) and (8) above.
  void AssertSettled() const;

  void FlushRecord();
  void AppendRecord(bool blank);
  void Load(uint32_t recno);
  // The current record read from the file again, where it stands there as
  // it is held.
  void LoadAgain();
  // The block memo field `f` of `record` points at, 0 for none; false
  // when a reference that is no block number was given up (10).
  [[nodiscard]] bool MemoBlock(int f, const char* record,
                               const std::function<const char*()>& read_again, uint32_t* block);
  void ToPhantom(bool bof);
  void SkipRecordOrder(int64_t n);
  void SkipKeyOrder(int64_t n);
  void StoreMemo(int f, std::string_view text);
  // The current record as bytes that may be changed.
  char* Own();
  void CloseIndex();
  void WriteIndex();
  void RemoveIndexesPast(uint32_t count);
  bool MakeIndex(std::string name, const KeyExpr& key, std::vector<char>* known_keys);
  std::unique_ptr<IndexFile> BuildIndex(std::string name, std::unique_ptr<File> file,
                                        const KeyExpr& key, int field,
                                        std::vector<char>* known_keys);
  [[nodiscard]] int WriteHeader(uint32_t count);
  uint32_t EndFile();
  [[nodiscard]] bool WholeRecordsOnDisk(uint32_t* whole);
  uint32_t CutToHeaderCount();
  [[nodiscard]] bool PackRecords(File& to, const std::string& to_name, MemoFile* memo,
                                 const std::string& memo_name, std::vector<char>* keys,
                                 uint32_t* kept, uint32_t* counted);
  [[nodiscard]] bool CopyMemos(uint32_t recno, char* record, MemoFile& to,
                               const std::string& to_name);
  void PackWriteFailed(const std::string& file, int platform);
  // The text at memo block `block` ("" for block 0); false when its read
  // failed and was given up.
  [[nodiscard]] bool ReadMemo(uint32_t block, std::string* text);
  // The record store over file_, which writes the memo texts first.
  void StartStore();
  void WriteFailed(const std::string& file, int platform);
  [[nodiscard]] bool ReadFailed(const std::string& file, int platform);
  void MemoFailed(int platform);
  void DataTypeError(int f);

  TableEnv env_;
  std::string file_name_;
  std::string memo_name_;
  std::string alias_;
  std::unique_ptr<File> file_;
  std::unique_ptr<MemoFile> memo_;
  DbfLayout layout_;
  std::unique_ptr<RecordStore> store_;
  std::unique_ptr<IndexFile> index_;

  int64_t count_ = 0;
  int64_t recno_ = 1;  // (3)
  bool bof_ = true, found_ = false;
  // (4) The current record: the store's bytes while it is only read (no
  // copy for a walk), record_ once it is changed or the phantom, or a copy
  // kept while the store's window moves; an appended record is mostly
  // built in the store, at in_place_.
  enum class RecordState { kClean, kChanged, kAppended };
  RecordState record_state_ = RecordState::kClean;
  const char* cur_ = nullptr;
  std::string record_;       // the current record's own copy
  char* in_place_ = nullptr;  // the appended record in the store, until flushed
  uint64_t blank_fields_ = 0;  // bit f: field f (< 64) is blanks, from Append on
  std::string index_key_;    // (6) its key as the index holds it
  KeyIndex::Place index_place_;  // where it stands in the index
  bool header_due_ = false;  // (7)
  bool memo_failed_ = false;  // (8)
  bool write_failed_ = false;  // (8)
  // (8) The index files written while open, each with the records it covers.
  std::map<std::string, uint32_t> written_indexes_;
  bool closing_ = false;  // (2)
  std::string close_failure_file_;
  int close_failure_code_ = 0;
};

inline void Table::AssertSettled() const {
  assert(recno_ >= 1 && recno_ <= count_ + 1);
  assert(in_place_ == nullptr || record_state_ == RecordState::kAppended);
  assert(record_state_ == RecordState::kClean || !AtPhantom());
  assert(record_state_ != RecordState::kAppended || recno_ == count_);
  assert(index_ == nullptr ||
         index_->keys().size() + (record_state_ == RecordState::kAppended ? 1 : 0) ==
             static_cast<size_t>(count_));
  assert(!memo_failed_ || write_failed_);
}

}  // namespace vellorin

#endif  // VELLORIN_TABLES_TABLE_H_
