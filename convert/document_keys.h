// The keys that the document pass gave core's records, kept in memory, so
// that the address and reference passes, which follow core record by
// record only for its key, need not read all of core for it. They stand
// for core.dbf while they may be taken (convert/hand_overs.h).
#ifndef VELLORIN_CONVERT_DOCUMENT_KEYS_H_
#define VELLORIN_CONVERT_DOCUMENT_KEYS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/hand_over_checks.h"
#include "convert/hand_overs.h"
#include "tables/table.h"

namespace vellorin {

inline constexpr const char* kDocumentFileName = "core.dbf";

class DocumentKeys {
 public:
  // The document pass begins on `core`; the keys are noted only when it
  // has no record yet.
  void Start(const Table& core, int key_field) {
    Clear();
    noting_ = core.RecCount() == 0 && core.IsField(key_field);
    width_ = noting_ ? static_cast<size_t>(core.Field(key_field).width) : 0;
  }
  // The key of the record just appended, as stored.
  void Add(std::string_view key) {
    if (noting_) keys_.append(key.substr(0, width_));
  }
  // Whether a key was noted for every record appended since Start().
  bool noting() const { return noting_; }
  void Clear() {
    keys_ = std::string();
    noting_ = false;
    stamp_.Void();
  }
  // Sealed once core is closed, when it holds the records noted and no
  // more.
  HandOverStamp& stamp() { return stamp_; }
  const HandOverStamp& stamp() const { return stamp_; }

  // The keys when they may be taken for core's, else null.
  const DocumentKeys* IfMayTake(Runtime& rt) const {
    if (!stamp_.MayTake(rt)) return nullptr;
    if constexpr (kCheckHandOvers) CheckHandOver(rt, *this);
    return this;
  }
  // The count of keys noted.
  int64_t Count() const {
    return width_ == 0 ? 0 : static_cast<int64_t>(keys_.size() / width_);
  }
  // The key of record `recno` (from 1; at most the count noted).
  std::string_view At(int64_t recno) const {
    return std::string_view(keys_).substr(static_cast<size_t>(recno - 1) * width_, width_);
  }

 private:
  std::string keys_;  // width_ bytes per record
  size_t width_ = 0;
  bool noting_ = false;
  HandOverStamp stamp_;
};

// core's records one after another for their keys, as a walk with Skip()
// would see them: from the notes where they may be taken, else from core
// itself.
class DocumentKeyWalk {
 public:
  // `keys`: the document pass's where they may be taken, else null. Where
  // core does not hold as many records as keys were noted, core is read.
  DocumentKeyWalk(const DocumentKeys* keys, Table& core, int key_field)
      : core_(core),
        key_field_(key_field),
        keys_(keys),
        count_(core.RecCount()),
        recno_(core.RecNo()),
        blanks_(core.IsField(key_field) ? static_cast<size_t>(core.Field(key_field).width) : 0,
                ' ') {
    if (keys_ != nullptr && keys_->Count() != count_) keys_ = nullptr;
  }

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
  const DocumentKeys* keys_;  // null when they may not be taken
  int64_t count_;
  int64_t recno_;
  std::string blanks_;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_DOCUMENT_KEYS_H_
