// The cited-journal selection: cr1 (the retained cited references in
// journal-name order) and cr2 from cr, by the name rules and the threshold.
#ifndef VELLORIN_MAPS_JOURNAL_SELECTION_H_
#define VELLORIN_MAPS_JOURNAL_SELECTION_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "convert/runtime.h"

namespace vellorin {

// The records of cr as the reference pass hands them over, gathered by
// name group the way the selection's walk over cr gathers them, with the
// changes that walk makes to cr noted to be made there later: a selection
// that is given them need not read cr again. While it lives it is the
// runtime's reference sink.
class HandedReferences : public ReferenceSink {
 public:
  explicit HandedReferences(Runtime& rt);
  ~HandedReferences() override;
  HandedReferences(const HandedReferences&) = delete;
  HandedReferences& operator=(const HandedReferences&) = delete;

  void Start() override;
  void Open(const std::vector<FieldDef>& fields, size_t expected) override;
  void Take(int64_t recno, std::string_view record) override;

  struct Gathered;  // with the selection
  // What was gathered since the pass began, unless a failure has been
  // raised since then; let go of here either way.
  std::unique_ptr<Gathered> Release();
  // Whether the last selection worked on the handed records, not on cr's.
  bool used() const { return used_; }
  void set_used(bool used) { used_ = used; }

 private:
  Runtime& rt_;
  std::unique_ptr<Gathered> gathered_;
  uint64_t failures_ = 0;  // raised before the pass began
  bool used_ = false;
};

// Leaves core (area 1, nr1.ntx) and cr1 (area 2, jcr.ntx, packed) open,
// area 2 current.
void SelectCitedJournals(Runtime& rt);
// The same, where the records `handed` holds stand in for cr's when they
// are what cr holds.
void SelectCitedJournalsWith(Runtime& rt, HandedReferences& handed);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_JOURNAL_SELECTION_H_
