// The change counts of the files.
#include "tables/change_counts.h"

#include <algorithm>
#include <utility>

#include "tables/text_bytes.h"

namespace vellorin {
namespace {

std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

// A file that counts its writes and truncations, attempted or done, as
// changes of its name.
class CountedFile : public File {
 public:
  CountedFile(std::unique_ptr<File> inner, uint64_t* changes)
      : inner_(std::move(inner)), changes_(changes) {}

 private:
  int DoReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    return inner_->ReadAt(offset, buf, n, got);
  }
  int DoWriteAt(uint64_t offset, const void* buf, size_t n) override {
    ++*changes_;
    return inner_->WriteAt(offset, buf, n);
  }
  int DoSize(uint64_t* size) override { return inner_->Size(size); }
  int DoTruncate(uint64_t size) override {
    ++*changes_;
    return inner_->Truncate(size);
  }
  int DoSync() override { return inner_->Sync(); }

  std::unique_ptr<File> inner_;
  uint64_t* changes_;
};

}  // namespace

uint64_t ChangeCountingFileSystem::Changes(std::string_view name) const {
  const std::string lower = LowerName(name);
  for (size_t k = 0; k < used_; ++k) {
    if (named_[k].name == lower) return named_[k].changes;
  }
  const auto it = more_.find(lower);
  return it == more_.end() ? 0 : it->second;
}

uint64_t* ChangeCountingFileSystem::Counter(const std::string& name) {
  std::string lower = LowerName(name);
  for (size_t k = 0; k < used_; ++k) {
    if (named_[k].name == lower) return &named_[k].changes;
  }
  if (used_ < named_.size()) {
    named_[used_].name = std::move(lower);
    return &named_[used_++].changes;
  }
  return &more_[std::move(lower)];
}

int ChangeCountingFileSystem::DoOpen(const std::string& name, bool writable, bool exclusive,
                                     std::unique_ptr<File>* out) {
  std::unique_ptr<File> inner;
  const int rc = base_.Open(name, writable, exclusive, &inner);
  if (rc == 0) *out = std::make_unique<CountedFile>(std::move(inner), Counter(name));
  return rc;
}

int ChangeCountingFileSystem::DoCreate(const std::string& name, bool exclusive,
                                       std::unique_ptr<File>* out) {
  uint64_t* changes = Counter(name);
  ++*changes;
  std::unique_ptr<File> inner;
  const int rc = base_.Create(name, exclusive, &inner);
  if (rc == 0) *out = std::make_unique<CountedFile>(std::move(inner), changes);
  return rc;
}

int ChangeCountingFileSystem::DoRemove(const std::string& name) {
  ++*Counter(name);
  return base_.Remove(name);
}

// Both names change. The files open under `from` write to the counter
// they hold, which from now on is that of `to`: the counters trade names
// rather than files their counters. Each name's count then only grows.
int ChangeCountingFileSystem::DoRename(const std::string& from, const std::string& to) {
  uint64_t* moved = Counter(from);
  uint64_t* replaced = Counter(to);
  const uint64_t next = std::max(*moved, *replaced) + 1;
  *moved = next;
  *replaced = next;
  const int rc = base_.Rename(from, to);
  if (rc == 0 && moved != replaced) SwapCounters(LowerName(from), LowerName(to));
  return rc;
}

void ChangeCountingFileSystem::SwapCounters(const std::string& a, const std::string& b) {
  std::string* in_place_a = nullptr;
  std::string* in_place_b = nullptr;
  for (size_t k = 0; k < used_; ++k) {
    if (named_[k].name == a) in_place_a = &named_[k].name;
    if (named_[k].name == b) in_place_b = &named_[k].name;
  }
  // A map's node keeps its value where it is while its key changes.
  auto node_a = in_place_a != nullptr ? decltype(more_)::node_type() : more_.extract(a);
  auto node_b = in_place_b != nullptr ? decltype(more_)::node_type() : more_.extract(b);
  if (in_place_a != nullptr) {
    *in_place_a = b;
  } else {
    node_a.key() = b;
  }
  if (in_place_b != nullptr) {
    *in_place_b = a;
  } else {
    node_b.key() = a;
  }
  if (!node_a.empty()) more_.insert(std::move(node_a));
  if (!node_b.empty()) more_.insert(std::move(node_b));
}

}  // namespace vellorin
