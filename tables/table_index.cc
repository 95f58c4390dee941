// Building, using and closing the one open index of a table.
#include "tables/table.h"

namespace vellorin {
namespace {

constexpr int kIndexCreate = 1006;
constexpr int kNotIndexed = 1201;

}  // namespace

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
  // Rebuilding the open index under its own name: our own hold on the file
  // would refuse the create.
  if (index_ != nullptr && index_->name() == name) CloseIndex();
  std::unique_ptr<File> file;
  while (int rc = env_.fs.Create(name, true, &file)) {
    Answer a = env_.sink.Raise(
        FileFailure("DBFNTX", kIndexCreate, kCreateError, name, rc, true, true, "DBCREATEINDEX"));
    if (a != Answer::kRetry) return false;
  }
  CloseIndex();
  index_ = BuildIndex(std::move(name), std::move(file), key, field, known_keys);
  if (int rc = index_->Write()) WriteFailed(index_->name(), rc);
  GoTop();
  return true;
}

std::unique_ptr<IndexFile> Table::BuildIndex(std::string name, std::unique_ptr<File> file,
                                             const KeyExpr& key, int field,
                                             std::vector<char>* known_keys) {
  auto index = std::make_unique<IndexFile>(std::move(name), std::move(file), key,
                                           layout_.offsets[field],
                                           static_cast<uint32_t>(layout_.fields[field].width));
  store_->Flush();
  const size_t width = index->keys().key_width();
  if (known_keys != nullptr && known_keys->size() == size_t{Count32()} * width) {
    index->keys().Build(std::move(*known_keys));
    return index;
  }
  std::vector<char> keys;
  keys.reserve(size_t{Count32()} * index->keys().key_width());
  for (uint32_t r = 1; r <= Count32(); ++r) index->AppendKeyOf(store_->Peek(r, Count32()), &keys);
  index->keys().Build(std::move(keys));
  return index;
}

void Table::CloseIndex() {
  if (index_ == nullptr) return;
  if (index_->changed()) {
    if (int rc = index_->Write()) WriteFailed(index_->name(), rc);
  }
  index_.reset();
}

void Table::ClearIndexes() {
  FlushRecord();
  CloseIndex();
}

void Table::Seek(std::string_view text) {
  FlushRecord();
  if (index_ == nullptr) {
    env_.sink.Raise(NamedFailure("DBFNTX", kNotIndexed, kGenericNotIndexed, "", false, true));
    return;
  }
  const uint32_t recno = index_->keys().SeekPrefix(text, &index_place_);
  if (recno == 0) {
    ToPhantom(false);
    found_ = false;
  } else {
    Load(recno);
    found_ = true;
  }
}

}  // namespace vellorin
