// Building, using and closing the one open index of a table.
#include "tables/table.h"

namespace vellorin {

bool Table::CreateIndex(std::string name, std::string_view key_expression) {
  return CreateIndex(std::move(name), KeyExpr::Parse(key_expression));
}

bool Table::CreateIndex(std::string name, const KeyExpr& key) {
  return MakeIndex(std::move(name), key, nullptr);
}

bool Table::CreateIndexFromKeys(std::string name, std::string_view key_expression,
                                std::vector<char> keys) {
  return MakeIndex(std::move(name), KeyExpr::Parse(key_expression), &keys);
}

bool Table::MakeIndex(std::string name, const KeyExpr& key, std::vector<char>* known_keys) {
  FlushRecord();
  // A key that names no field of this table is read as an unknown name.
  const int field = NeedField(key.field);
  if (field < 0) return false;
  name = WithDefaultExtension(name, ".ntx");
  // A key of no width holds no entry, and an index of it would hold none
  // for the table's records. No open table has such a field (its header is
  // damaged), so this is the index that cannot be made, never one that
  // disagrees with its table.
  if (layout_.fields[field].width == 0) {
    env_.sink.Raise(FileFailure("DBFNTX", kCodeIndexCreate, kCreateError, name, 0, false, true,
                                "DBCREATEINDEX"));
    return false;
  }
  // Rebuilding the open index under its own name: our own hold on the file
  // would refuse the create.
  if (index_ != nullptr && index_->name() == name) CloseIndex();
  std::unique_ptr<File> file;
  while (int rc = env_.fs.Create(name, true, &file)) {
    Answer a = env_.sink.Raise(FileFailure("DBFNTX", kCodeIndexCreate, kCreateError, name, rc, true,
                                           true, "DBCREATEINDEX"));
    if (a != Answer::kRetry) return false;
  }
  // Until its entries are written the new file is no index; unwinding
  // before then leaves none.
  RemoveUnlessKept new_file(env_.fs, name);
  CloseIndex();
  index_ = BuildIndex(std::move(name), std::move(file), key, field, known_keys);
  if (index_ == nullptr) {
    // A read of the records was given up: no index, record order.
    GoTop();
    return false;
  }
  new_file.Keep();
  WriteIndex();
  GoTop();
  return true;
}

// An index file on disk is whole and true to the table, or it is not
// there: after a failed write of the table its records on disk may not be
// the ones the entries describe, and a file that could not be written
// whole is removed. A removal that fails is not told: the system never
// opens an index file again, and the failure that spoilt it is the one
// the user hears of.
void Table::WriteIndex() {
  const std::string name = index_->name();
  const int rc = write_failed_ ? 0 : index_->Write();
  if (!write_failed_ && rc == 0) {
    written_indexes_[name] = static_cast<uint32_t>(index_->keys().size());
    // (7): the index covers the records the table has; a header that
    // another program left counting others would leave a reader that
    // trusts it with entries past its records, or records in no entry.
    header_due_ |= HeaderMiscounts();
    return;
  }
  static_cast<void>(env_.fs.Remove(name));
  written_indexes_.erase(name);
  if (rc != 0) WriteFailed(name, rc);
}

// The index files written while the table was open that cover more
// records than it keeps as it closes after a failed write.
void Table::RemoveIndexesPast(uint32_t count) {
  for (const auto& [name, covered] : written_indexes_) {
    if (covered > count) static_cast<void>(env_.fs.Remove(name));  // as in WriteIndex()
  }
}

std::unique_ptr<IndexFile> Table::BuildIndex(std::string name, std::unique_ptr<File> file,
                                             const KeyExpr& key, int field,
                                             std::vector<char>* known_keys) {
  auto index = std::make_unique<IndexFile>(std::move(name), std::move(file), key,
                                           layout_.offsets[field],
                                           static_cast<uint32_t>(layout_.fields[field].width));
  store_->Flush();
  const size_t width = index->keys().key_width();
  // Keys gathered for other records than the table has now are not its
  // keys: they are read from the records instead.
  if (known_keys != nullptr && known_keys->size() == size_t{Count32()} * width) {
    index->keys().Build(std::move(*known_keys));
    return index;
  }
  std::vector<char> keys;
  keys.reserve(size_t{Count32()} * index->keys().key_width());
  const uint32_t length = layout_.record_length;
  const bool whole = ScanRecords(1, count_, [&](int64_t, const char* records, size_t n) {
    for (size_t i = 0; i < n; ++i) index->AppendKeyOf(records + i * length, &keys);
  });
  if (!whole) return nullptr;
  index->keys().Build(std::move(keys));
  return index;
}

void Table::CloseIndex() {
  if (index_ == nullptr) return;
  if (index_->changed()) WriteIndex();
  index_.reset();
}

void Table::ClearIndexes() {
  FlushRecord();
  CloseIndex();
}

void Table::Seek(std::string_view text) {
  FlushRecord();
  if (index_ == nullptr) {
    env_.sink.Raise(NamedFailure("DBFNTX", kCodeNotIndexed, kGenericNotIndexed, "", false, true));
    return;
  }
  const uint32_t recno = index_->keys().SeekPrefix(text, &index_place_);
  if (recno == 0) {
    ToPhantom(false);
    found_ = false;
  } else {
    Load(recno);
    found_ = !Eof();
  }
}

}  // namespace vellorin
