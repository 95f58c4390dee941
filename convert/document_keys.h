// The keys that the document pass gave core's records, kept in memory, so
// that the address and reference passes, which follow core record by
// record only for its key, need not read all of core for it.
//
// The notes hold for core while it has no more records than the pass
// appended to it from empty: records reach the file whole and in order,
// so after a failed write it holds fewer of them, each as the pass wrote
// it, and no later stage writes a key.
#ifndef VELLORIN_CONVERT_DOCUMENT_KEYS_H_
#define VELLORIN_CONVERT_DOCUMENT_KEYS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tables/table.h"

namespace vellorin {

class DocumentKeys {
 public:
  // The document pass begins on `core`; the notes are kept only when it
  // has no record yet.
  void Start(const Table& core, int key_field) {
    Clear();
    known_ = core.RecCount() == 0 && core.IsField(key_field);
    width_ = known_ ? static_cast<size_t>(core.Field(key_field).width) : 0;
  }
  // The key of the record just appended, as stored.
  void Add(std::string_view key) {
    if (known_) keys_.append(key.substr(0, width_));
  }
  void Clear() {
    keys_ = std::string();
    known_ = false;
  }

  // Whether the notes give the keys of `core`'s records in `key_field`.
  bool Describe(const Table& core, int key_field) const {
    return known_ && core.IsField(key_field) &&
           static_cast<size_t>(core.Field(key_field).width) == width_ &&
           static_cast<size_t>(core.RecCount()) * width_ <= keys_.size();
  }
  // The key of record `recno` (from 1; at most the count noted).
  std::string_view At(int64_t recno) const {
    return std::string_view(keys_).substr(static_cast<size_t>(recno - 1) * width_, width_);
  }

 private:
  std::string keys_;  // width_ bytes per record
  size_t width_ = 0;
  bool known_ = false;
};

// core's records one after another for their keys, as a walk with Skip()
// would see them: from the notes where they hold, else from core itself.
class DocumentKeyWalk {
 public:
  DocumentKeyWalk(const DocumentKeys& keys, Table& core, int key_field)
      : core_(core),
        key_field_(key_field),
        keys_(keys.Describe(core, key_field) ? &keys : nullptr),
        count_(core.RecCount()),
        recno_(core.RecNo()),
        blanks_(core.IsField(key_field) ? static_cast<size_t>(core.Field(key_field).width) : 0,
                ' ') {}

  // The current record's key; blanks past the last record.
  std::string_view Key() const {
    if (keys_ == nullptr) return core_.Raw(key_field_);
    return recno_ <= count_ ? keys_->At(recno_) : std::string_view(blanks_);
  }
  void Next() {
    if (keys_ == nullptr) {
      core_.Skip();
    } else if (recno_ <= count_) {
      ++recno_;
    }
  }

 private:
  Table& core_;
  int key_field_;
  const DocumentKeys* keys_;  // null when they do not describe core
  int64_t count_;
  int64_t recno_;
  std::string blanks_;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_DOCUMENT_KEYS_H_
