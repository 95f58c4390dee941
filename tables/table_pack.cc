// Pack: squeezing the marked records out of the file, with a fresh memo
// file for the kept texts and a rebuilt index.
#include <algorithm>

#include "tables/table.h"

namespace vellorin {
namespace {

constexpr size_t kPackBlock = 256 * 1024;

}  // namespace

void Table::Pack() {
  FlushRecord();
  store_->Flush();
  header_due_ |= HeaderMiscounts();  // every kept record is written again
  std::string temp_name;
  std::unique_ptr<MemoFile> new_memo;
  if (memo_ != nullptr) new_memo = StartNewMemo(&temp_name);
  uint32_t kept = 0;
  // The open index is rebuilt from the kept records as they pass, not
  // from a read of the packed file.
  std::vector<char> keys;
  std::string old_refs;
  const bool whole =
      PackRecords(new_memo.get(), &kept, index_ != nullptr ? &keys : nullptr, &old_refs);
  store_->Drop();
  if (!whole) {
    GiveUpPack(std::move(new_memo), temp_name, kept, old_refs);
    GoTop();
    return;
  }
  if (new_memo != nullptr) ReplaceMemo(std::move(new_memo), temp_name);
  if (kept < count_) {
    count_ = kept;
    header_due_ = true;  // also when the rewrite below fails: Close() tries again
    if (int rc = WriteHeader(kept)) WriteFailed(file_name_, rc);
  }
  if (index_ != nullptr) {
    index_->keys().Build(std::move(keys));
    index_->MarkChanged();
  }
  GoTop();
}

// Streams the records through two large buffers: the kept ones move down
// to the next free position, so the write position never passes the read
// position. The keys of the kept records go to `keys`, when given; with a
// new memo file, the kept records' old references go to `old_refs`.
//
// False when a read was given up. The records from the block that could
// not be read on then stay where they are, unread, and the positions that
// the dropped records leave free before them are filled with blank
// records marked for deletion: no record is lost, and no record that was
// not marked is marked.
bool Table::PackRecords(MemoFile* new_memo, uint32_t* kept, std::vector<char>* keys,
                        std::string* old_refs) {
  const uint32_t length = layout_.record_length;
  const uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(1, kPackBlock / length));
  std::vector<char> in(size_t{per_block} * length);
  std::string out;
  out.reserve(in.size());
  uint64_t write_at = layout_.header_length;
  auto drain = [&] {
    if (out.empty()) return;
    if (int rc = file_->WriteAt(write_at, out.data(), out.size())) WriteFailed(file_name_, rc);
    write_at += out.size();
    out.clear();
  };
  for (uint32_t first = 1; first <= Count32(); first += per_block) {
    const uint32_t n = std::min(per_block, Count32() - first + 1);
    bool given_up = false;
    while (int rc = store_->ReadRecords(first, n, in.data())) {
      given_up = !ReadFailed(file_name_, rc);
      if (given_up) break;
    }
    if (given_up) {
      drain();
      const uint64_t unread_at = layout_.header_length + uint64_t{first - 1} * length;
      std::string filler(length, ' ');
      filler[0] = '*';
      while (write_at < unread_at) {
        while (write_at + out.size() < unread_at && out.size() + length <= out.capacity()) {
          out += filler;
        }
        drain();
      }
      return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
      const char* rec = in.data() + size_t{i} * length;
      if (rec[0] == '*') continue;
      record_.assign(rec, length);
      cur_ = record_.data();
      recno_ = ++*kept;
      if (new_memo != nullptr) {
        for (int f = 0; f < FieldCount(); ++f) {
          if (layout_.fields[f].type == 'M') old_refs->append(Raw(f));
        }
        CopyMemos(*new_memo);
      }
      if (keys != nullptr) index_->AppendKeyOf(record_.data(), keys);
      out.append(record_);
      if (out.size() + length > out.capacity()) drain();
    }
  }
  drain();
  return true;
}

// A pack whose read was given up: the records from there on still point
// into the old memo file and are in no rebuilt index. The kept records get
// their old references back and the old memo file stays; the open index,
// which no read of those records can rebuild, is closed and its file
// removed (it described the records before the pack).
void Table::GiveUpPack(std::unique_ptr<MemoFile> new_memo, const std::string& temp_name,
                       uint32_t kept, const std::string& old_refs) {
  if (new_memo != nullptr) {
    new_memo.reset();
    static_cast<void>(env_.fs.Remove(temp_name));  // only clutter if it stays
    size_t at = 0;
    for (uint32_t r = 1; r <= kept; ++r) {
      const uint64_t record_at = layout_.header_length + uint64_t{r - 1} * layout_.record_length;
      for (int f = 0; f < FieldCount(); ++f) {
        if (layout_.fields[f].type != 'M') continue;
        const auto width = static_cast<size_t>(layout_.fields[f].width);
        if (int rc = file_->WriteAt(record_at + layout_.offsets[f], old_refs.data() + at, width)) {
          WriteFailed(file_name_, rc);
          return;
        }
        at += width;
      }
    }
  }
  if (index_ != nullptr) {
    const std::string name = index_->name();
    index_.reset();
    static_cast<void>(env_.fs.Remove(name));  // as in WriteIndex()
    written_indexes_.erase(name);
  }
}

// Moves the current record's memo texts into the new memo file and points
// its references there.
void Table::CopyMemos(MemoFile& to) {
  for (int f = 0; f < FieldCount(); ++f) {
    const FieldDef& field = layout_.fields[f];
    if (field.type != 'M') continue;
    std::string text = Text(f);
    std::string ref(static_cast<size_t>(field.width), ' ');
    uint32_t block = 0;
    if (!text.empty()) {
      if (int rc = to.Append(text, &block)) {
        WriteFailed(memo_name_, rc);
      } else {
        ref = FormatBlockRef(block, field.width);
      }
    }
    record_.replace(layout_.offsets[f], ref.size(), ref);
  }
}

std::unique_ptr<MemoFile> Table::StartNewMemo(std::string* temp_name) {
  *temp_name = WithExtension(memo_name_, ".$dt");
  std::unique_ptr<File> file;
  while (int rc = env_.fs.Create(*temp_name, true, &file)) {
    Answer a = env_.sink.Raise(FileFailure("DBFNTX", kCodeMemoCreate, kCreateError, *temp_name, rc,
                                           true, false, "__DBPACK"));
    if (a != Answer::kRetry) return nullptr;
  }
  std::string header = MemoFile::EncodeHeader(1);
  if (int rc = file->WriteAt(0, header.data(), header.size())) WriteFailed(*temp_name, rc);
  return std::make_unique<MemoFile>(std::move(file), /*fresh=*/true);
}

// The new texts are copied over the old memo file, which is emptied first;
// the file system has no rename, and the copy keeps the memo's name.
void Table::ReplaceMemo(std::unique_ptr<MemoFile> temp, const std::string& temp_name) {
  if (int rc = temp->Flush()) WriteFailed(temp_name, rc);
  memo_.reset();
  std::unique_ptr<File> file;
  while (int rc = env_.fs.Create(memo_name_, true, &file)) {
    Answer a = env_.sink.Raise(FileFailure("DBFNTX", kCodeMemoCreate, kCreateError, memo_name_, rc,
                                           true, false, "__DBPACK"));
    if (a != Answer::kRetry) {
      memo_ = std::move(temp);  // the texts stay readable while the table is open
      return;
    }
  }
  std::vector<char> block(kPackBlock);
  uint64_t at = 0;
  while (true) {
    size_t got = 0;
    if (int rc = temp->file().ReadAt(at, block.data(), block.size(), &got)) {
      if (ReadFailed(temp_name, rc)) continue;
      // Given up: the copy holds what was read, and the texts stay in the
      // new file, which is kept.
      memo_ = std::move(temp);
      return;
    }
    if (got == 0) break;
    if (int rc = file->WriteAt(at, block.data(), got)) {
      WriteFailed(memo_name_, rc);
      break;
    }
    at += got;
  }
  memo_ = std::make_unique<MemoFile>(std::move(file));
  temp.reset();
  // The texts are in the memo file now; a copy left behind is only clutter.
  static_cast<void>(env_.fs.Remove(temp_name));
}

}  // namespace vellorin
