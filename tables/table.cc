// Creating, opening and closing table files, and the header rewrite.
#include "tables/table.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tables/text_bytes.h"

namespace vellorin {

bool Table::Create(TableEnv& env, std::string name, const std::vector<FieldDef>& defs,
                   const char* operation) {
  name = WithDefaultExtension(name, ".dbf");
  std::vector<FieldDef> fields;
  for (const FieldDef& d : defs) fields.push_back(NormaliseField(d));
  if (!FieldsAreValid(fields)) {
    env.sink.Raise(NamedFailure("DBCMD", kCodeArgument, kGenericArgument, "", false, false));
    return false;
  }
  DbfLayout layout = MakeLayout(std::move(fields));
  std::unique_ptr<File> file;
  while (int rc = env.fs.Create(name, true, &file)) {
    Answer a = env.sink.Raise(
        FileFailure("DBFNTX", kCodeCreate, kCreateError, name, rc, true, true, operation));
    if (a != Answer::kRetry) return false;
  }
  std::string bytes = EncodeHeader(layout, env.clock.Today(), 0);
  bytes += kEndOfFile;
  if (int rc = file->WriteAt(0, bytes.data(), bytes.size())) {
    // A file without its whole header is no table; readers would take it
    // for a damaged one. One that will not go is left as the write left
    // it: the write's failure is the one to tell.
    file.reset();
    static_cast<void>(env.fs.Remove(name));
    env.sink.Raise(FileFailure("DBFNTX", kCodeWrite, kWriteError, name, rc, false, false));
    return false;
  }
  file.reset();
  if (!layout.has_memo) return true;
  // A table with memo fields is no table without its memo file: readers
  // refuse it. Whether the memo is given up or "Quit" unwinds from its
  // box, the table file goes too.
  RemoveUnlessKept table_file(env.fs, name);
  if (!CreateMemo(env, WithExtension(name, ".dbt"))) return false;
  table_file.Keep();
  return true;
}

bool Table::CreateMemo(TableEnv& env, const std::string& name) {
  std::unique_ptr<File> memo;
  while (int rc = env.fs.Create(name, true, &memo)) {
    Answer a = env.sink.Raise(
        FileFailure("DBFNTX", kCodeMemoCreate, kCreateError, name, rc, true, false, "DBCREATE"));
    if (a != Answer::kRetry) return false;
  }
  std::string header = MemoFile::EncodeHeader(1);
  if (int rc = memo->WriteAt(0, header.data(), header.size())) {
    memo.reset();
    static_cast<void>(env.fs.Remove(name));  // as for the table file above
    env.sink.Raise(FileFailure("DBFNTX", kCodeWrite, kWriteError, name, rc, false, false));
    return false;
  }
  return true;
}

int Table::ReadLayout(File& file, DbfLayout* layout, bool* corrupt) {
  *corrupt = false;
  char start[kFileHeaderSize];
  size_t got = 0;
  if (int rc = file.ReadAt(0, start, sizeof start, &got)) return rc;
  uint32_t header_length = got == sizeof start ? GetU16(start + 8) : 0;
  std::string bytes(std::max<uint32_t>(header_length, kFileHeaderSize + 1), '\0');
  if (int rc = file.ReadAt(0, bytes.data(), bytes.size(), &got)) return rc;
  bytes.resize(got);
  *corrupt = DecodeHeader(bytes, layout) != HeaderCheck::kOk;
  return 0;
}

std::unique_ptr<Table> Table::Open(TableEnv& env, std::string name, const char* operation) {
  name = WithDefaultExtension(name, ".dbf");
  std::unique_ptr<File> file;
  while (int rc = env.fs.Open(name, true, true, &file)) {
    Answer a = env.sink.Raise(
        FileFailure("DBFNTX", kCodeOpen, kOpenError, name, rc, true, true, operation));
    if (a != Answer::kRetry) return nullptr;
  }
  DbfLayout layout;
  while (true) {
    bool corrupt = false;
    int rc = ReadLayout(*file, &layout, &corrupt);
    if (rc == 0 && !corrupt) break;
    Answer a = env.sink.Raise(
        rc != 0
            ? FileFailure("DBFNTX", kCodeRead, kReadError, name, rc, true, true, operation)
            : FileFailure("DBFNTX", kCodeCorrupt, kCorruption, name, 0, true, true, operation));
    if (a != Answer::kRetry) return nullptr;
  }
  uint32_t count = 0;
  while (int rc = CountRecords(*file, layout, &count)) {
    Answer a = env.sink.Raise(
        FileFailure("DBFNTX", kCodeRead, kReadError, name, rc, true, true, operation));
    if (a != Answer::kRetry) return nullptr;
  }
  std::unique_ptr<MemoFile> memo;
  if (layout.has_memo) {
    const std::string memo_name = WithExtension(name, ".dbt");
    std::unique_ptr<File> memo_file;
    while (int rc = env.fs.Open(memo_name, true, true, &memo_file)) {
      Answer a = env.sink.Raise(
          FileFailure("DBFNTX", kCodeMemoOpen, kOpenError, memo_name, rc, true, true, operation));
      if (a != Answer::kRetry) return nullptr;
    }
    memo = std::make_unique<MemoFile>(std::move(memo_file));
  }
  std::unique_ptr<Table> table(new Table(TableEnv{env}, name, std::move(file), std::move(memo),
                                         std::move(layout), count));
  table->GoTop();
  return table;
}

// The count comes from the length, not the header: a table another program
// left with a stale header still shows every record. Returns 0 or the
// platform code of the failed call.
int Table::CountRecords(File& file, const DbfLayout& layout, uint32_t* count) {
  uint64_t size = 0;
  if (int rc = file.Size(&size)) return rc;
  uint64_t body = size > layout.header_length ? size - layout.header_length : 0;
  if (layout.record_length == 1 && body > 0) {
    char last = 0;
    size_t got = 0;
    if (int rc = file.ReadAt(size - 1, &last, 1, &got)) return rc;
    if (got == 1 && last == kEndOfFile) --body;  // one-byte records: skip the end byte
  }
  *count = static_cast<uint32_t>(body / layout.record_length);
  return 0;
}

Table::Table(TableEnv env, std::string file_name, std::unique_ptr<File> file,
             std::unique_ptr<MemoFile> memo, DbfLayout layout, uint32_t count)
    : env_(env),
      file_name_(std::move(file_name)),
      memo_name_(WithExtension(file_name_, ".dbt")),
      alias_(AliasOf(file_name_)),
      file_(std::move(file)),
      memo_(std::move(memo)),
      layout_(std::move(layout)),
      count_(count),
      record_(layout_.record_length, ' ') {
  cur_ = record_.data();
  recno_ = count_ + 1;  // the phantom, until Open() goes to the top
  StartStore();
}

void Table::StartStore() {
  store_ = std::make_unique<RecordStore>(
      *file_, layout_.header_length, layout_.record_length,
      [this](int rc) { WriteFailed(file_name_, rc); },
      [this](int rc) { return ReadFailed(file_name_, rc); });
  // No record reaches the disk before the texts it points to.
  if (memo_ != nullptr) {
    store_->WriteFirst([this] { return memo_ != nullptr ? memo_->Flush() : 0; },
                       [this](int rc) { MemoFailed(rc); });
  }
}

Table::~Table() {
  try {
    Close();
  } catch (...) {
    // Close() raises only after the files are closed: what could be written
    // has been, and the run is already ending.
  }
}

void Table::Close() {
  if (file_ == nullptr) return;
  closing_ = true;
  FlushRecord();
  store_->Flush();
  if (memo_ != nullptr) {
    if (int rc = memo_->Flush()) MemoFailed(rc);
  }
  CloseIndex();
  const uint32_t kept = header_due_ ? EndFile() : Count32();
  header_due_ = false;
  if (write_failed_) RemoveIndexesPast(kept);
  // (5): nothing is left to write but a failure to tell.
  assert(record_state_ == RecordState::kClean && index_ == nullptr);
  written_indexes_.clear();
  store_.reset();
  memo_.reset();
  file_.reset();
  closing_ = false;
  if (close_failure_code_ != 0) {
    const int rc = std::exchange(close_failure_code_, 0);
    WriteFailed(close_failure_file_, rc);
  }
}

// The header after appends or a pack: it counts the whole records the file
// holds, which after a failed write may be fewer than the table had, so no
// reader trusting it reads past the end. Returns what the header counts.
uint32_t Table::EndFile() {
  uint32_t whole = 0;
  if (!WholeRecordsOnDisk(&whole)) {
    // The file's length could not be had and that was given up. While
    // every write of the table has reached it, the file holds each record
    // the table counts; after a failed write nothing says how many it
    // holds, and it is left as it is rather than cut on a guess.
    if (write_failed_) return layout_.header_count;
    whole = Count32();
  }
  const uint32_t count = std::min(Count32(), whole);
  if (int rc = WriteHeader(count)) {
    const uint32_t kept = CutToHeaderCount();
    WriteFailed(file_name_, rc);
    return kept;
  }
  return count;
}

// Writes the header's date and record count and ends the file after
// `count` records with one 0x1A. The end byte is left out where the disk
// has no room for it (the records reach the file's end): it is a courtesy
// to old readers, the count is what they go by.
int Table::WriteHeader(uint32_t count) {
  std::string start = EncodeHeaderStart(layout_, env_.clock.Today(), count);
  if (int rc = file_->WriteAt(0, start.data(), start.size())) return rc;
  layout_.header_count = count;
  const uint64_t end = layout_.header_length + uint64_t{count} * layout_.record_length;
  const bool ended = file_->WriteAt(end, &kEndOfFile, 1) == 0;
  return file_->Truncate(ended ? end + 1 : end);
}

// A length that cannot be had is the read failure of the table ("Retry"
// asks again); false when that was given up.
bool Table::WholeRecordsOnDisk(uint32_t* whole) {
  uint64_t size = 0;
  while (int rc = file_->Size(&size)) {
    if (!ReadFailed(file_name_, rc)) return false;
  }
  *whole = size <= layout_.header_length
               ? 0
               : static_cast<uint32_t>(std::min<uint64_t>(
                     (size - layout_.header_length) / layout_.record_length, UINT32_MAX));
  return true;
}

// The header could not be rewritten: the file is cut to the records the
// header on disk already counts, so it tells the truth all the same. (A
// disk that refuses to overwrite a header in place, a copy-on-write one
// that is full, still lets a file shrink.) Returns what the header counts.
uint32_t Table::CutToHeaderCount() {
  uint32_t claimed = 0;
  while (true) {
    char count[4];
    size_t got = 0;
    int rc = file_->ReadAt(4, count, sizeof count, &got);
    if (rc == 0 && got != sizeof count) rc = kEndedEarly;
    if (rc == 0) {
      claimed = GetU32(count);
      break;
    }
    if (!ReadFailed(file_name_, rc)) {
      // Given up: the header holds what it held before the rewrite that
      // failed, as far as the table knows (a write that fails in place
      // leaves the bytes as they were).
      claimed = layout_.header_count;
      break;
    }
  }
  uint32_t whole = 0;
  // Given up, no cut: one past the file's end would add records of zeros.
  if (!WholeRecordsOnDisk(&whole)) return claimed;
  if (claimed > whole) return whole;
  // A cut that fails as well leaves whole records past the count, which
  // readers going by the header do not reach; the write failure that
  // brought us here is the one told.
  static_cast<void>(
      file_->Truncate(layout_.header_length + uint64_t{claimed} * layout_.record_length));
  return claimed;
}

// The memo file stops at its first failed write, and every later write
// meets the same failure: it is told once.
void Table::MemoFailed(int platform) {
  if (memo_failed_) return;
  memo_failed_ = true;
  WriteFailed(memo_name_, platform);
}

void Table::WriteFailed(const std::string& file, int platform) {
  write_failed_ = true;
  // (2): only a close keeps a failure back.
  assert(closing_ || close_failure_code_ == 0);
  if (closing_) {
    if (close_failure_code_ == 0) {
      close_failure_file_ = file;
      close_failure_code_ = platform;
    }
    return;
  }
  env_.sink.Raise(FileFailure("DBFNTX", kCodeWrite, kWriteError, file, platform, false, false));
}

// A read of the table's files that failed, or found the file ending
// before what it must hold: "Retry" reads again (true), "Default" gives the
// read up as the operation says.
bool Table::ReadFailed(const std::string& file, int platform) {
  return env_.sink.Raise(FileFailure("DBFNTX", kCodeRead, kReadError, file, platform, true,
                                     true)) == Answer::kRetry;
}

int Table::FieldIndex(std::string_view name) const { return FieldPosition(layout_.fields, name); }

int Table::NeedField(std::string_view name) const {
  while (true) {
    const int f = FieldIndex(name);
    if (f >= 0) return f;
    std::string upper(name);
    for (char& c : upper) c = AsciiUpper(c);
    Answer a = env_.sink.Raise(
        NamedFailure("BASE", kCodeNoVariable, kNoVariable, std::move(upper), true, false));
    if (a != Answer::kRetry) return -1;
  }
}

const FieldDef& Table::Field(int f) const {
  static const FieldDef kNoField{};
  return IsField(f) ? layout_.fields[f] : kNoField;
}

}  // namespace vellorin
