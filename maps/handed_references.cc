// The hand-over of cr's records from the reference pass to the journal
// selection.
#include "maps/handed_references.h"

#include <algorithm>

#include "convert/generate.h"
#include "convert/hand_over_checks.h"

namespace vellorin {
namespace {

constexpr const char* kReferenceFileName = "cr.dbf";

// The records a group keeps, as they will be written.
std::string KeptRecords(const NameGroups& groups, uint32_t g) {
  std::string out;
  const size_t length = groups.kept.record_length();
  // Expand asks for one slot per kept record: each call grows `out` by one record length and hands
  // back the start of that new tail, so the records end up back to back in the order Expand writes
  // them.
  groups.kept.Expand(g, groups.name(g).data(), ' ', [&] {
    out.resize(out.size() + length);
    return out.data() + out.size() - length;
  });
  return out;
}

}  // namespace

HandedReferences::HandedReferences(Runtime& rt) : rt_(rt) { rt_.set_reference_sink(this); }

HandedReferences::~HandedReferences() {
  // Clears the runtime's sink only while it is still this object, so a sink registered after this
  // one is left in place.
  if (rt_.reference_sink() == this) rt_.set_reference_sink(nullptr);
}

void HandedReferences::Start() {
  // Drops anything gathered and voids the stamp before the new seal is made, so nothing from an
  // earlier pass can be taken for this one.
  gathered_.reset();
  stamp_.Void();
  // The groups are built alongside the pass: the memory the passes before
  // it freed goes back first, so that the groups do not stand on top of it.
  ReleaseFreedMemory();
  seal_.emplace(rt_, stamp_, kReferenceFileName);
}

void HandedReferences::Open(const std::vector<FieldDef>& fields, size_t expected) {
  // Reset first: the early returns below then leave nothing gathered, and Finish seals the pass as
  // not taken.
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
  // Records must come 1, 2, 3, … at the table's record length; after 1 and 2, a record 4 finds
  // `records` at 2, expects 3, and stops all further gathering.
  if (recno != g->records + 1 || record.size() != g->groups.kept.record_length()) {
    g->in_order = false;
    return;
  }
  g->Walk(static_cast<uint32_t>(recno), record.data());
}

void HandedReferences::Finish() {
  // The seal learns whether every record arrived in order; resetting it makes a second Finish do
  // nothing.
  if (seal_) seal_->Finish(gathered_ != nullptr && gathered_->in_order);
  seal_.reset();
}

std::unique_ptr<HandedReferences::Gathered> HandedReferences::Release() {
  std::unique_ptr<Gathered> gathered = std::move(gathered_);
  // The gathered records are moved out whatever the outcome, and are dropped when the stamp no
  // longer allows them to be taken.
  if (!stamp_.MayTake(rt_)) {
    gathered.reset();
  } else if constexpr (kCheckHandOvers) {
    Check(*gathered);
  }
  stamp_.Void();
  return gathered;
}

void HandedReferences::Check(const Gathered& gathered) {
  CheckedTable cr;
  if (!cr.Open(rt_.fs(), kReferenceFileName)) return;
  const auto differs = [&](const std::string& what) {
    HandOverDiffers(rt_, stamp_, "the references handed over: " + what + " (cr.dbf)");
  };
  const std::vector<FieldDef>& fields = cr.layout().fields;
  const bool same_fields = std::equal(
      fields.begin(), fields.end(), gathered.fields.begin(), gathered.fields.end(),
      [](const FieldDef& a, const FieldDef& b) {
        return a.name == b.name && a.type == b.type && a.width == b.width &&
               a.decimals == b.decimals;
      });
  // Fields are compared first and then the count, and only then is cr walked; an unopenable file
  // or an unreadable record ends the check with nothing reported.
  if (!same_fields) return differs("the fields");
  if (cr.records() != gathered.records) return differs("the record count");
  // The selection's walk over cr, its changes noted instead of made.
  Gathered walked(gathered.fields, gathered.field);
  for (int64_t r = 1; r <= cr.records(); ++r) {
    const char* record = cr.Record(r);
    if (record == nullptr) return;
    walked.Walk(static_cast<uint32_t>(r), record);
  }
  const std::string difference = gathered.Difference(walked);
  if (!difference.empty()) differs(difference);
}

std::string HandedReferences::Gathered::Difference(const Gathered& other) const {
  if (records != other.records) return "the record count";
  const auto same_changes = [](const Change& a, const Change& b) {
    return a.recno == b.recno && a.cut == b.cut;
  };
  // Changes match on record number and kind only; the cut names are compared as one concatenated
  // string.
  if (!std::equal(changes.begin(), changes.end(), other.changes.begin(), other.changes.end(),
                  same_changes) ||
      cut_names != other.cut_names) {
    return "the changes to cr";
  }
  const NameGroups& a = groups;
  const NameGroups& b = other.groups;
  if (a.count() != b.count() || a.size != b.size || a.unmarked != b.unmarked ||
      a.first_unmarked != b.first_unmarked || a.below != b.below) {
    return "the name groups";
  }
  // Only with equal group summaries are the groups compared one by one, name before kept records,
  // and the first difference found is the one reported.
  for (uint32_t g = 0; g < a.count(); ++g) {
    if (a.name(g) != b.name(g)) return "the name of group " + std::to_string(g);
    if (KeptRecords(a, g) != KeptRecords(b, g)) return "the records of group " + std::to_string(g);
  }
  return "";
}

}  // namespace vellorin
