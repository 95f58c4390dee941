// The cited references of cr gathered by journal name: the groups the
// selection's name rules and threshold decide on, and the walk's step on
// one record of cr (its name cut again, a volume number marked), which the
// selection takes over cr itself and the hand-over takes over the records
// the reference pass writes.
#ifndef VELLORIN_MAPS_NAME_GROUPS_H_
#define VELLORIN_MAPS_NAME_GROUPS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/key_numbers.h"
#include "maps/reference_store.h"
#include "tables/dbf_format.h"
#include "tables/table_env.h"

namespace vellorin {

// Names below "A" (blank ones among them) are no journals.
inline constexpr unsigned char kFirstJournalByte = 65;

// The references of cr by name group. A group is every record carrying the
// same stored name; groups are numbered in the order they are first met
// and found by a hash of the name.
class NameGroups {
 public:
  NameGroups(const std::vector<FieldDef>& fields, int name_field);

  // Room for up to `records` groups, set aside but not touched: vectors
  // that double as they grow would hold both their old and new bytes for
  // a moment, and a list of mostly single names has many groups.
  void Reserve(size_t records);

  size_t count() const { return size.size(); }
  std::string_view name(uint32_t g) const { return names_.Key(g); }
  // The first byte of the name; a name of no width counts as blank.
  unsigned char first(uint32_t g) const {
    return names_.width() == 0 ? ' ' : static_cast<unsigned char>(names_.Key(g)[0]);
  }

  // One record of cr: its name as it now stands, whether it is marked.
  void Add(uint32_t recno, const char* name, bool is_marked, const char* record);

  // For a table with memo fields: the texts of record `recno`'s memo
  // fields, in field order, which the kept records carry.
  void TakeTextsFrom(std::function<const std::vector<std::string>*(uint32_t)> texts_of) {
    texts_of_ = std::move(texts_of);
  }

  std::vector<uint32_t> size;            // per group: its records in cr
  std::vector<uint32_t> unmarked;        // per group: those left unmarked
  std::vector<uint32_t> first_unmarked;  // per group: the first of them
  std::vector<uint32_t> below;           // unmarked records named below "A"
  ReferenceStore kept;                   // unmarked records of the other groups

 private:
  KeyNumbers names_;  // the groups' names as stored, by group
  std::function<const std::vector<std::string>*(uint32_t)> texts_of_;
};

// A name with an inner run of three blanks keeps what stands before it and
// that run's first blank; other names come back unchanged. A run at the
// end is the field's padding: the name is cut only when a run stands
// before its last non-blank byte, and then the length kept; 0 otherwise.
size_t CutAtBlankRun(const char* name, size_t width);

// "V" and a digit 1 to 9 (the only characters whose value is above 0): a
// volume number that the reference parse took for a journal name.
inline bool IsVolume(const char* name, size_t width) {
  return width >= 2 && name[0] == 'V' && name[1] >= '1' && name[1] <= '9';
}

// The walk's step on one record of cr: its name cut again, a volume number
// marked, what is left gathered by name group. `cut(recno, name)` and
// `mark(recno)` make those changes in cr.
template <typename Cut, typename Mark>
void WalkRecord(NameGroups& groups, uint32_t recno, const char* record, FieldSpan span,
                std::string& cut_name, Cut&& cut, Mark&& mark) {
  const size_t width = span.width;
  const char* name = span.In(record).data();
  if (const size_t n = CutAtBlankRun(name, width); n > 0) {
    cut_name.assign(name, n);
    cut_name.resize(width, ' ');
    cut(recno, std::string_view(cut_name));
    name = cut_name.data();
  }
  bool marked = record[0] == '*';
  if (!marked && IsVolume(name, width)) {
    mark(recno);
    marked = true;
  }
  groups.Add(recno, name, marked, record);
}

}  // namespace vellorin

#endif  // VELLORIN_MAPS_NAME_GROUPS_H_
