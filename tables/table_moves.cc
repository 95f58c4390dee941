// Positioning a table in record order or key order, appending and marking
// records, and the walks that evaluate and locate.
#include <algorithm>
#include <cassert>

#include "tables/table.h"

namespace vellorin {

char* Table::Own() {
  if (in_place_ != nullptr) return in_place_;
  if (cur_ != record_.data()) {
    record_.assign(cur_, layout_.record_length);
    cur_ = record_.data();
  }
  return record_.data();
}

void Table::MarkChanged() {
  if (record_state_ == RecordState::kClean) record_state_ = RecordState::kChanged;
}

void Table::FlushRecord() {
  assert(file_ != nullptr);  // (1): a CLOSED table takes no call but Close()
  blank_fields_ = 0;
  if (record_state_ == RecordState::kClean) return;
  // The table is read by its length, whatever its header says; once it is
  // written into, a header that another program left is made true.
  header_due_ |= HeaderMiscounts();
  if (in_place_ != nullptr) {
    store_->Commit(static_cast<uint32_t>(recno_));
    in_place_ = nullptr;
  } else {
    store_->Write(static_cast<uint32_t>(recno_), record_.data());
  }
  if (index_ != nullptr) {
    std::string key = index_->KeyOf(cur_);
    if (record_state_ == RecordState::kAppended) {
      index_->keys().Insert(key, static_cast<uint32_t>(recno_));
      index_->MarkChanged();
    } else if (key != index_key_) {
      index_->keys().Remove(index_key_, static_cast<uint32_t>(recno_));
      index_->keys().Insert(key, static_cast<uint32_t>(recno_));
      index_->MarkChanged();
    }
    index_key_ = std::move(key);
  }
  record_state_ = RecordState::kClean;
  AssertSettled();
}

void Table::Load(uint32_t recno) {
  const char* record = store_->Peek(recno, Count32());
  if (record == nullptr) {
    // Its read was given up: there is no record to stand on.
    ToPhantom(false);
    return;
  }
  assert(record_state_ == RecordState::kClean && recno >= 1 && recno <= count_);
  cur_ = record;
  recno_ = recno;
  bof_ = false;
  if (index_ != nullptr) index_->KeyInto(cur_, &index_key_);
  AssertSettled();
}

void Table::LoadAgain() {
  // Only a record as the file holds it, standing in the store, is read
  // again: one changed here has nothing on disk to read.
  if (record_state_ != RecordState::kClean || AtPhantom() || write_failed_) return;
  const auto recno = static_cast<uint32_t>(recno_);
  if (!store_->Holds(recno) || store_->Peek(recno, Count32()) != cur_) return;
  store_->Flush();
  store_->Drop();
  Load(recno);
}

void Table::ToPhantom(bool bof) {
  assert(record_state_ == RecordState::kClean);
  recno_ = count_ + 1;
  record_.assign(layout_.record_length, ' ');
  cur_ = record_.data();
  bof_ = bof;
  AssertSettled();
}

void Table::GoTop() {
  FlushRecord();
  found_ = false;
  uint32_t first = index_ != nullptr ? index_->keys().First(&index_place_) : (count_ > 0 ? 1 : 0);
  if (first == 0) {
    ToPhantom(true);
  } else {
    Load(first);
  }
}

void Table::GoBottom() {
  FlushRecord();
  found_ = false;
  uint32_t last = index_ != nullptr ? index_->keys().Last() : Count32();
  if (last == 0) {
    ToPhantom(true);
  } else {
    Load(last);
  }
}

void Table::GoTo(int64_t recno) {
  FlushRecord();
  found_ = false;
  if (recno >= 1 && recno <= count_) {
    Load(static_cast<uint32_t>(recno));
  } else {
    ToPhantom(true);
  }
}

bool Table::Holds(int64_t recno) const {
  return recno >= 1 && recno <= count_ && store_->Holds(static_cast<uint32_t>(recno));
}

void Table::Prefetch(int64_t first, int64_t count) {
  if (first < 1 || first > count_ || count < 1) return;
  FlushRecord();
  const int64_t last = std::min<int64_t>(count_, first + count - 1);
  // The window moves from under the record being read: keep a copy.
  Own();
  store_->Prefetch(static_cast<uint32_t>(first), static_cast<uint32_t>(last - first + 1));
}

void Table::Skip(int64_t n) {
  FlushRecord();
  found_ = false;
  if (n == 0) return;
  if (count_ == 0) {
    ToPhantom(true);
  } else if (index_ != nullptr) {
    SkipKeyOrder(n);
  } else {
    SkipRecordOrder(n);
  }
}

void Table::SkipRecordOrder(int64_t n) {
  if (n > 0) {
    if (Eof() || recno_ + n > count_) {
      ToPhantom(false);
    } else {
      Load(static_cast<uint32_t>(recno_ + n));
    }
    return;
  }
  int64_t target = recno_ + n;
  if (target < 1) {
    Load(1);
    bof_ = true;
  } else {
    Load(static_cast<uint32_t>(target));
  }
}

void Table::SkipKeyOrder(int64_t n) {
  const KeyIndex& keys = index_->keys();
  for (; n > 0; --n) {
    if (Eof()) break;
    uint32_t next = keys.Next(index_key_, static_cast<uint32_t>(recno_), &index_place_);
    if (next == 0) {
      ToPhantom(false);
      return;
    }
    Load(next);
  }
  for (; n < 0; ++n) {
    uint32_t prev = Eof() ? keys.Last() : keys.Previous(index_key_, static_cast<uint32_t>(recno_));
    if (prev == 0) {
      bof_ = true;
      return;
    }
    Load(prev);
  }
}

void Table::Append() { AppendRecord(true); }

void Table::AppendData(std::string_view bytes) {
  AppendRecord(false);
  Own()[0] = ' ';  // not marked; PutData sets every other byte
  PutData(bytes);
}

// A new record, current; blanks unless `blank` is false and its bytes
// are set next, every one.
void Table::AppendRecord(bool blank) {
  FlushRecord();
  ++count_;
  recno_ = count_;
  // The new record is built where the store keeps it, when it can be.
  in_place_ = store_->AppendInPlace(Count32(), blank);
  if (in_place_ != nullptr) {
    cur_ = in_place_;
  } else {
    record_.assign(layout_.record_length, ' ');
    cur_ = record_.data();
  }
  blank_fields_ = ~uint64_t{0};
  bof_ = found_ = false;
  record_state_ = RecordState::kAppended;
  header_due_ = true;
  AssertSettled();
}

void Table::Delete() {
  if (AtPhantom() || cur_[0] == '*') return;
  Own()[0] = '*';
  MarkChanged();
}

void Table::DeleteRecord(int64_t recno) {
  if (recno == recno_) {
    Delete();
  } else if (recno >= 1 && recno <= count_) {
    header_due_ |= HeaderMiscounts();
    store_->MarkDeleted(static_cast<uint32_t>(recno));
  }
}

void Table::Eval(const std::function<void()>& action, const std::function<bool()>& condition) {
  for (GoTop(); !Eof(); Skip(1)) {
    if (!condition || condition()) action();
  }
}

void Table::Locate(const std::function<bool()>& condition) {
  for (GoTop(); !Eof(); Skip(1)) {
    if (condition()) {
      found_ = true;
      return;
    }
  }
}

}  // namespace vellorin
