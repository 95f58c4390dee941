// The hand-over of cr's records from the reference pass to the journal
// selection.
#include "maps/handed_references.h"

#include <algorithm>

#include "convert/generate.h"

namespace vellorin {
namespace {

constexpr const char* kReferenceFileName = "cr.dbf";

}  // namespace

HandedReferences::HandedReferences(Runtime& rt) : rt_(rt) { rt_.set_reference_sink(this); }

HandedReferences::~HandedReferences() {
  if (rt_.reference_sink() == this) rt_.set_reference_sink(nullptr);
}

void HandedReferences::Start() {
  gathered_.reset();
  stamp_.Void();
  // The groups are built alongside the pass: the memory the passes before
  // it freed goes back first, so that the groups do not stand on top of it.
  ReleaseFreedMemory();
  failures_ = rt_.failures().given_up();
}

void HandedReferences::Open(const std::vector<FieldDef>& fields, size_t expected) {
  gathered_.reset();
  // The records carry no memo texts.
  if (std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M'; })) {
    return;
  }
  const int field = FieldPosition(fields, kJournalCr);
  if (field < 0) return;
  gathered_ = std::make_unique<Gathered>(fields, field);
  gathered_->groups.Reserve(expected);
}

void HandedReferences::Take(int64_t recno, std::string_view record) {
  Gathered* g = gathered_.get();
  if (g == nullptr || !g->in_order) return;
  if (recno != g->records + 1 || record.size() != g->groups.kept.record_length()) {
    g->in_order = false;
    return;
  }
  ++g->records;
  WalkRecord(
      g->groups, static_cast<uint32_t>(recno), record.data(), g->name, g->cut_name,
      [g](uint32_t r, std::string_view name) {
        g->changes.push_back({r, true});
        g->cut_names.append(name);
      },
      [g](uint32_t r) { g->changes.push_back({r, false}); });
}

void HandedReferences::Finish() {
  if (gathered_ != nullptr && gathered_->in_order && rt_.failures().given_up() == failures_) {
    stamp_.Seal(rt_, kReferenceFileName);
  }
}

std::unique_ptr<HandedReferences::Gathered> HandedReferences::Release() {
  std::unique_ptr<Gathered> gathered = std::move(gathered_);
  if (!stamp_.Holds(rt_)) gathered.reset();
  stamp_.Void();
  return gathered;
}

}  // namespace vellorin
