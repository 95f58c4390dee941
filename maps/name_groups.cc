// The name groups of the journal selection, numbered in the order met.
#include "maps/name_groups.h"

#include <algorithm>

namespace vellorin {

NameGroups::NameGroups(const std::vector<FieldDef>& fields, int name_field)
    : kept(fields, name_field), names_(SpanOf(fields, name_field).width) {}

void NameGroups::Reserve(size_t records) {
  names_.Reserve(records);
  size.reserve(records);
  unmarked.reserve(records);
  first_unmarked.reserve(records);
  kept.Reserve(records);
}

void NameGroups::Add(uint32_t recno, const char* name, bool is_marked, const char* record) {
  bool added = false;
  const uint32_t g = names_.Number(name, &added);
  if (added) {
    size.push_back(0);
    unmarked.push_back(0);
    first_unmarked.push_back(0);
    kept.AddGroup();
  }
  ++size[g];
  if (is_marked) return;
  if (++unmarked[g] == 1) first_unmarked[g] = recno;
  // Every record of a group below "A" is dropped, whatever its count.
  if (first(g) < kFirstJournalByte) {
    below.push_back(recno);
  } else {
    kept.Add(g, record, name, texts_of_ ? texts_of_(recno) : nullptr);
  }
}

size_t CutAtBlankRun(const char* name, size_t width) {
  const size_t text = TrimmedLength(name, width);
  for (size_t i = 0; i + 2 < text; ++i) {
    if (name[i] == ' ' && name[i + 1] == ' ' && name[i + 2] == ' ') return i + 1;
  }
  return 0;
}

}  // namespace vellorin
