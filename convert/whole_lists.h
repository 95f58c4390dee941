// The keyword and category lists that run past core's fields, kept whole
// by the multi-line pass for the keyword split. core keeps each list cut
// at its field's width; splitting that would lose the items past the cut
// and make a record of the cut piece. Only the lists longer than their
// field are kept (in real exports a few lists in a hundred), so the store
// stays small. They stand for core.dbf while they match it
// (convert/hand_overs.h).
#ifndef VELLORIN_CONVERT_WHOLE_LISTS_H_
#define VELLORIN_CONVERT_WHOLE_LISTS_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/hand_over_checks.h"
#include "convert/hand_overs.h"
#include "tables/text_bytes.h"

namespace vellorin {

class WholeLists {
 public:
  // Forgets every list: core is being filled anew, or has been split.
  void Clear() {
    entries_.clear();
    stamp_.Void();
  }
  // Sealed once core is closed after the lists were kept.
  HandOverStamp& stamp() { return stamp_; }
  const HandOverStamp& stamp() const { return stamp_; }
  // The lists when they match core, else null. The runtime never declines
  // them: what they hold past core's fields is in no file.
  WholeLists* IfMatchesFile(Runtime& rt) {
    if (!stamp_.MatchesFile(rt)) return nullptr;
    if constexpr (kCheckHandOvers) CheckHandOver(rt, *this);
    return this;
  }

  // Whether a field's stored value is the beginning of `whole` as storing
  // it leaves it: cut at the field's width, a character split by that cut
  // left out, and filled with blanks. A failed write of the field does
  // not leave it so.
  static bool Begins(std::string_view stored, std::string_view whole) {
    const std::string_view head = LeftWhole(whole, stored.size());
    return stored.starts_with(head) &&
           stored.find_first_not_of(' ', head.size()) == std::string_view::npos;
  }
  // Calls `visit(field, recno, whole)` for each list kept, in record order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const Entry& e : entries_) visit(std::string_view(e.field), e.recno, e.text);
  }

  // The list in core's field `field` of record `recno` is `text`, whole;
  // it replaces what was kept for that field of that record.
  void Keep(std::string_view field, int64_t recno, std::string_view text) {
    if (Entry* e = Find(field, recno)) {
      e->text.assign(text);
      return;
    }
    entries_.insert(First(recno), Entry{recno, std::string(field), std::string(text)});
  }
  // The list of that field and record fits its field: nothing is kept.
  void Forget(std::string_view field, int64_t recno) {
    if (Entry* e = Find(field, recno)) entries_.erase(entries_.begin() + (e - entries_.data()));
  }

  // The whole list of that field and record, or null when core's field
  // holds it all.
  const std::string* Whole(std::string_view field, int64_t recno) {
    const Entry* e = Find(field, recno);
    return e == nullptr ? nullptr : &e->text;
  }

 private:
  struct Entry {
    int64_t recno;
    std::string field;
    std::string text;
  };

  // The first entry of the record or of a later one. The pass walks core
  // forward, so entries are added at the end and stay in record order.
  std::vector<Entry>::iterator First(int64_t recno) {
    return std::lower_bound(entries_.begin(), entries_.end(), recno,
                            [](const Entry& e, int64_t r) { return e.recno < r; });
  }
  Entry* Find(std::string_view field, int64_t recno) {
    for (auto it = First(recno); it != entries_.end() && it->recno == recno; ++it) {
      if (it->field == field) return &*it;
    }
    return nullptr;
  }

  std::vector<Entry> entries_;
  HandOverStamp stamp_;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_WHOLE_LISTS_H_
