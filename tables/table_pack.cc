// Pack: the kept records written beside the table as a new file, their
// texts into a new memo file, both put in the old files' place once whole;
// the open index rebuilt from the kept records.
#include <algorithm>
#include <cstring>
#include <utility>

#include "tables/table.h"

namespace vellorin {
namespace {

constexpr size_t kPackBlock = 256 * 1024;

// The names a pack writes under and moves old files to: no other file of
// the program's has them, so a leftover of a crash is only clutter.
constexpr std::string_view kNewTable = ".$df";
constexpr std::string_view kNewMemo = ".$dt";
constexpr std::string_view kOldTable = ".$of";
constexpr std::string_view kOldMemo = ".$ot";

// The new files of a pack, and the old files moved aside to make room for
// them. Until Keep(), going out of scope (a pack given up, or "Quit"
// unwinding from a box) moves the old files back under their names and
// removes the new ones: the table's files are as they were. After it, the
// old files moved aside go. Nothing here is told: the failure that ended
// the pack is the one the user hears of.
class PackFiles {
 public:
  explicit PackFiles(FileSystem& fs) : fs_(fs) {}
  ~PackFiles() {
    if (kept_) {
      for (const auto& [name, aside] : aside_) static_cast<void>(fs_.Remove(aside));
      return;
    }
    // Last aside, first back. A move back that fails stops the rest, and
    // every file stays under the name it has: a table left without its
    // memo file says so when it is opened, one put back beside the other
    // memo would not.
    for (auto it = aside_.rbegin(); it != aside_.rend(); ++it) {
      if (fs_.Rename(it->second, it->first) != 0) return;
    }
    for (const std::string& name : made_) static_cast<void>(fs_.Remove(name));
  }
  PackFiles(const PackFiles&) = delete;
  PackFiles& operator=(const PackFiles&) = delete;

  void Made(std::string name) { made_.push_back(std::move(name)); }
  void MovedAside(std::string name, std::string aside) {
    aside_.emplace_back(std::move(name), std::move(aside));
  }
  void Keep() { kept_ = true; }

 private:
  FileSystem& fs_;
  std::vector<std::string> made_;
  std::vector<std::pair<std::string, std::string>> aside_;  // name, where it went
  bool kept_ = false;
};

// Makes a new file of the pack, held by this process as the table's own
// files are. A failure is the create error `code` of that file; false when
// given up.
bool CreateBeside(TableEnv& env, const std::string& name, int code, std::unique_ptr<File>* out) {
  while (int rc = env.fs.Create(name, true, out)) {
    Answer a = env.sink.Raise(
        FileFailure("DBFNTX", code, kCreateError, name, rc, true, true, "__DBPACK"));
    if (a != Answer::kRetry) return false;
  }
  return true;
}

// Renames `from` to `to`. A failure is the create error `code` of `file`,
// the table file or memo file that the move makes or makes room for;
// false when given up.
bool Move(TableEnv& env, const std::string& from, const std::string& to, int code,
          const std::string& file) {
  while (int rc = env.fs.Rename(from, to)) {
    Answer a = env.sink.Raise(
        FileFailure("DBFNTX", code, kCreateError, file, rc, true, true, "__DBPACK"));
    if (a != Answer::kRetry) return false;
  }
  return true;
}

// Puts the new table file, and the new memo file when there is one, in
// place of the old ones. One file takes its old one's place in one step.
// A pair cannot: both old files go aside before either new one comes, so
// that a table file never stands beside a memo file it does not point
// into, even if the process dies between two moves (the table then lacks
// its memo file or is missing, which opening it tells), and either old
// file can still be moved back while the last move is not done.
bool PutInPlace(TableEnv& env, PackFiles& files, const std::string& table,
                const std::string& memo, bool with_memo) {
  const std::string new_table = WithExtension(table, kNewTable);
  if (!with_memo) return Move(env, new_table, table, kCodeCreate, table);
  const std::string old_memo = WithExtension(memo, kOldMemo);
  const std::string old_table = WithExtension(table, kOldTable);
  if (!Move(env, memo, old_memo, kCodeMemoCreate, memo)) return false;
  files.MovedAside(memo, old_memo);
  if (!Move(env, table, old_table, kCodeCreate, table)) return false;
  files.MovedAside(table, old_table);
  return Move(env, new_table, table, kCodeCreate, table) &&
         Move(env, WithExtension(memo, kNewMemo), memo, kCodeMemoCreate, memo);
}

}  // namespace

void Table::Pack() {
  FlushRecord();
  store_->Flush();
  PackFiles files(env_.fs);
  const std::string new_name = WithExtension(file_name_, kNewTable);
  const std::string new_memo_name = WithExtension(memo_name_, kNewMemo);
  std::unique_ptr<File> new_file;
  std::unique_ptr<MemoFile> new_memo;
  uint32_t kept = 0;
  uint32_t counted = 0;
  // The open index is rebuilt from the kept records as they pass, not
  // from a read of the packed file.
  std::vector<char> keys;
  const bool packed = [&] {
    if (!CreateBeside(env_, new_name, kCodeCreate, &new_file)) return false;
    files.Made(new_name);
    if (memo_ != nullptr) {
      std::unique_ptr<File> file;
      if (!CreateBeside(env_, new_memo_name, kCodeMemoCreate, &file)) return false;
      files.Made(new_memo_name);
      const std::string header = MemoFile::EncodeHeader(1);
      if (int rc = file->WriteAt(0, header.data(), header.size())) {
        PackWriteFailed(new_memo_name, rc);
        return false;
      }
      new_memo = std::make_unique<MemoFile>(std::move(file), /*fresh=*/true);
    }
    if (!PackRecords(*new_file, new_name, new_memo.get(), new_memo_name,
                     index_ != nullptr ? &keys : nullptr, &kept, &counted)) {
      return false;
    }
    if (new_memo != nullptr) {
      if (int rc = new_memo->Flush()) {
        PackWriteFailed(new_memo_name, rc);
        return false;
      }
    }
    return PutInPlace(env_, files, file_name_, memo_name_, memo_ != nullptr);
  }();
  if (packed) {
    files.Keep();
    // The table stands on the new files from here on; the old ones, and
    // this process's hold on them, go.
    store_.reset();
    file_ = std::move(new_file);
    if (new_memo != nullptr) memo_ = std::move(new_memo);
    StartStore();
    count_ = kept;
    layout_.header_count = counted;
    header_due_ = false;  // (7): the new header counts the kept records
    if (index_ != nullptr) {
      index_->keys().Build(std::move(keys));
      index_->MarkChanged();
    }
    ToPhantom(true);  // nothing points into the old store
  }
  GoTop();
}

// Writes the table's header and its kept records to `to`, streaming them
// through two large buffers, and ends it with the end byte. The header is
// the table's own, counting the kept records with today's date when the
// count changed or the header miscounts, as the rewrite at close would
// (*counted is what it counts). The texts of the kept records go to
// `memo`, when given, and their keys to `keys`.
//
// False when a read of the table or of a text, or a write of the new
// files, failed and was given up: the pack is then given up.
bool Table::PackRecords(File& to, const std::string& to_name, MemoFile* memo,
                        const std::string& memo_name, std::vector<char>* keys, uint32_t* kept,
                        uint32_t* counted) {
  const uint32_t length = layout_.record_length;
  const uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(1, kPackBlock / length));
  std::vector<char> in(size_t{per_block} * length);
  std::string out;
  out.reserve(layout_.header_length + in.size() + 1);
  out.resize(layout_.header_length);
  while (true) {
    size_t got = 0;
    int rc = file_->ReadAt(0, out.data(), out.size(), &got);
    if (rc == 0 && got < out.size()) rc = kEndedEarly;
    if (rc == 0) break;
    if (!ReadFailed(file_name_, rc)) return false;
  }
  uint64_t write_at = 0;
  auto drain = [&] {
    if (out.empty()) return true;
    if (int rc = to.WriteAt(write_at, out.data(), out.size())) {
      PackWriteFailed(to_name, rc);
      return false;
    }
    write_at += out.size();
    out.clear();
    return true;
  };
  for (uint32_t first = 1; first <= Count32(); first += per_block) {
    const uint32_t n = std::min(per_block, Count32() - first + 1);
    while (int rc = store_->ReadRecords(first, n, in.data())) {
      if (!ReadFailed(file_name_, rc)) return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
      char* rec = in.data() + size_t{i} * length;
      if (rec[0] == '*') continue;
      if (memo != nullptr && !CopyMemos(first + i, rec, *memo, memo_name)) return false;
      if (keys != nullptr) index_->AppendKeyOf(rec, keys);
      out.append(rec, length);
      ++*kept;
      if (out.size() + length > out.capacity() && !drain()) return false;
    }
  }
  const bool recount = *kept < count_ || header_due_ || HeaderMiscounts();
  *counted = recount ? *kept : layout_.header_count;
  const std::string start =
      recount ? EncodeHeaderStart(layout_, env_.clock.Today(), *kept) : std::string();
  // A table that fits in one buffer still has its header there.
  const bool header_held = write_at == 0;
  if (header_held) out.replace(0, start.size(), start);
  out += kEndOfFile;
  if (!drain()) return false;
  if (!header_held && !start.empty()) {
    if (int rc = to.WriteAt(0, start.data(), start.size())) {
      PackWriteFailed(to_name, rc);
      return false;
    }
  }
  return true;
}

// Copies kept record `recno`'s memo texts into the new memo file and points
// its references there. False when a text's read or write, or a damaged
// reference, was given up: a text that could not be read is never copied
// as an empty one.
bool Table::CopyMemos(uint32_t recno, char* record, MemoFile& to, const std::string& to_name) {
  std::string text;
  std::string again;
  for (int f = 0; f < FieldCount(); ++f) {
    const FieldDef& field = layout_.fields[f];
    if (field.type != 'M') continue;
    const FieldSpan span = layout_.Span(f);
    // The table's own file is as it was until the pack is done: "Retry" on
    // a damaged reference reads the reference from it again (the fields
    // before it already point into the new memo file).
    auto read_again = [&]() -> const char* {
      again.resize(layout_.record_length);
      while (int rc = store_->ReadRecords(recno, 1, again.data())) {
        if (!ReadFailed(file_name_, rc)) return nullptr;
      }
      std::memcpy(span.In(record), span.In(again.data()), span.width);
      return record;
    };
    uint32_t block = 0;
    if (!MemoBlock(f, record, read_again, &block) || !ReadMemo(block, &text)) return false;
    std::string ref(span.width, ' ');
    if (!text.empty()) {
      uint32_t at = 0;
      if (int rc = to.Append(text, &at)) {
        PackWriteFailed(to_name, rc);
        return false;
      }
      ref = FormatBlockRef(at, field.width);
    }
    std::memcpy(span.In(record), ref.data(), span.width);
  }
  return true;
}

// A write of a pack's new files that failed: the table's own files are as
// they were, and nothing of theirs failed.
void Table::PackWriteFailed(const std::string& file, int platform) {
  env_.sink.Raise(FileFailure("DBFNTX", kCodeWrite, kWriteError, file, platform, false, false));
}

}  // namespace vellorin
