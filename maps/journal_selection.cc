// The cited-journal selection: cuts the journal names of cr again and marks
// the references whose names the rules drop, copies the survivors into cr1
// in name order, marks there the journals at or below the threshold, keeps
// that state in cr2 and packs cr1. The decisions are taken on the names
// held in memory, by name group, in one walk over cr that also keeps the
// surviving records in a compact form; cr1 and cr2 are then each written
// once, cr1 already packed, with the bytes the table operations would
// leave, many records to a write. When the reference pass has handed over
// the records it wrote, and they may be taken (convert/hand_overs.h), the
// walk was done on them as they were written: only its few changes to cr
// are left to make.
#include "maps/journal_selection.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/generate.h"
#include "maps/name_groups.h"
#include "maps/reference_store.h"

namespace vellorin {
namespace {

constexpr int kCoreArea = 1;
constexpr int kReferenceArea = 2;
constexpr std::string_view kThreshold = "VTHRESH";
// The survivors go out in writes of about this size.
constexpr size_t kWriteBytes = 1 << 20;

// False when core is not open: its open was given up, and the index build,
// its first use, has raised that the work area is empty.
bool OpenCore(Runtime& rt) {
  rt.At();
  WorkAreas& areas = rt.areas();
  areas.Select(kCoreArea);
  areas.Use("core");
  rt.files().Erase("nr1.ntx");
  Table* core = areas.Need("DBCREATEINDEX");
  if (core == nullptr) return false;
  core->CreateIndex("nr1", "nr");
  return true;
}

// The walk of cr in record order, many records a read. The few
// records it changes are changed through the table.
void CutNamesAndMarkVolumes(Runtime& rt, Table& cr, int field, NameGroups& groups) {
  rt.At();
  const FieldSpan name = cr.Span(field);
  const size_t length = cr.RecordLength();
  std::string cut_name;
  const auto cut = [&](uint32_t recno, std::string_view cut_to) {
    cr.GoTo(recno);
    cr.PutRaw(field, cut_to);
  };
  const auto mark = [&](uint32_t recno) { cr.DeleteRecord(recno); };
  // A record kept carries the texts of its memo fields, read through cr.
  std::vector<int> memos;
  for (int f = 0; f < cr.FieldCount(); ++f) {
    if (cr.Field(f).type == 'M') memos.push_back(f);
  }
  std::vector<std::string> texts;
  if (!memos.empty()) {
    groups.TakeTextsFrom([&](uint32_t recno) {
      cr.GoTo(recno);
      texts.clear();
      for (int f : memos) texts.push_back(cr.Text(f));
      return &texts;
    });
  }
  cr.ScanRecords(1, cr.RecCount(), [&](int64_t first, const char* records, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      rt.Poll();
      const auto recno = static_cast<uint32_t>(first + static_cast<int64_t>(i));
      WalkRecord(groups, recno, records + i * length, name, cut_name, cut, mark);
    }
  });
  groups.TakeTextsFrom(nullptr);
}

// Group numbers in ascending byte order of their names, the order of the
// name index.
std::vector<uint32_t> GroupsInNameOrder(const NameGroups& groups) {
  std::vector<uint32_t> order(groups.count());
  for (uint32_t g = 0; g < order.size(); ++g) order[g] = g;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return groups.name(a) < groups.name(b);  // char_traits compare bytes unsigned
  });
  return order;
}

// Names below "A" and names that occur once are dropped: the records that
// these rules mark. The rules drop whole groups, whose kept records then
// count no more.
std::vector<uint32_t> MarkByNameRules(NameGroups& groups) {
  std::vector<uint32_t> newly = std::move(groups.below);
  for (uint32_t g = 0; g < groups.count(); ++g) {
    const bool below = groups.first(g) < kFirstJournalByte;
    if (!below && groups.size[g] == 1 && groups.unmarked[g] == 1) {
      newly.push_back(groups.first_unmarked[g]);
    }
    if (below || groups.size[g] == 1) groups.unmarked[g] = 0;
  }
  return newly;
}

// The record count of cr1 over 100, times the threshold, in that order.
double ThresholdCount(Runtime& rt, int64_t record_count) {
  rt.At();
  const Value threshold = rt.Read(kThreshold);
  const Number* n = std::get_if<Number>(&threshold);
  return (static_cast<double>(record_count) / 100.0) * (n != nullptr ? n->value() : 0.0);
}

// cr1 made anew with the fields of cr in work area 2, its name index
// built while it is empty; nullptr when it is not open.
Table* NewSurvivorTable(Runtime& rt, const std::vector<FieldDef>& fields) {
  rt.At();
  WorkAreas& areas = rt.areas();
  areas.Select(kReferenceArea);
  areas.CloseCurrent();
  // A copy given up leaves area 2 empty, for the next stage to find so.
  if (!Table::Create(areas.env(), "cr1", fields, "__DBCOPY")) return nullptr;
  areas.Use("cr1");
  rt.files().Erase("jcr.ntx");
  Table* cr1 = areas.Need("DBCREATEINDEX");
  if (cr1 == nullptr) return nullptr;
  cr1->CreateIndex("jcr", "journalcr");
  return cr1;
}

// cr2 made anew with the fields of cr in the lowest empty work area.
Table* NewCopyTable(Runtime& rt, const std::vector<FieldDef>& fields, int* area) {
  rt.At();
  WorkAreas& areas = rt.areas();
  rt.files().Erase("cr2.dbf");
  *area = areas.LowestEmpty();
  if (*area == 0 || !Table::Create(areas.env(), "cr2", fields, "__DBCOPY")) return nullptr;
  if (!areas.UseIn(*area, "cr2", "__DBCOPY")) return nullptr;
  return areas.At(*area);
}

bool Passes(const NameGroups& groups, uint32_t g, double limit) {
  return static_cast<double>(groups.unmarked[g]) > limit;
}

// The survivors in name order into cr2, each group marked there when its
// count does not pass the threshold count, and the groups that pass into
// cr1: the tables that marking in cr1, copying it and packing it give.
// Runs of records go to both tables in writes of about a megabyte.
void WriteSurvivors(Runtime& rt, const NameGroups& groups, const std::vector<uint32_t>& order,
                    Table* cr1, Table* cr2, double limit) {
  const size_t length = groups.kept.record_length();
  std::vector<char> buffer(std::max<size_t>(1, kWriteBytes / length) * length);
  size_t used = 0;
  bool passes = false;
  const auto write = [&] {
    const std::string_view records(buffer.data(), used);
    if (cr2 != nullptr) cr2->AppendRecords(records);
    if (cr1 != nullptr && passes) cr1->AppendRecords(records);
    used = 0;
  };
  for (uint32_t g : order) {
    if (groups.unmarked[g] == 0) continue;
    if (used > 0 && Passes(groups, g, limit) != passes) write();
    passes = Passes(groups, g, limit);
    groups.kept.Expand(g, groups.name(g).data(), passes ? ' ' : '*', [&] {
      rt.Poll();
      if (used + length > buffer.size()) write();
      used += length;
      return buffer.data() + used - length;
    });
  }
  if (used > 0) write();
}

// A survivor into a table with memo fields, as a copy of the records puts
// it there: its texts stored in the table's own memo file.
void AppendWithTexts(Table& t, const char* record, const std::vector<int>& memos,
                     std::span<const std::string_view> texts) {
  t.Append();
  t.PutData(std::string_view(record + 1, t.RecordLength() - 1));
  for (size_t k = 0; k < memos.size() && k < texts.size(); ++k) t.Put(memos[k], texts[k]);
  if (record[0] == '*') t.Delete();
}

// WriteSurvivors for a cr with memo fields, whose references point into
// cr's memo file: the survivors go into cr2 and cr1 one at a time, each
// table storing their texts anew.
void WriteSurvivorsWithTexts(Runtime& rt, const NameGroups& groups,
                             const std::vector<uint32_t>& order, Table& cr1, Table* cr2,
                             double limit) {
  std::vector<int> memos;
  for (int f = 0; f < cr1.FieldCount(); ++f) {
    if (cr1.Field(f).type == 'M') memos.push_back(f);
  }
  std::string record(groups.kept.record_length(), ' ');
  for (uint32_t g : order) {
    if (groups.unmarked[g] == 0) continue;
    const bool passes = Passes(groups, g, limit);
    groups.kept.Expand(
        g, groups.name(g).data(), passes ? ' ' : '*', [&] { return record.data(); },
        [&](const char* survivor, std::span<const std::string_view> texts) {
          rt.Poll();
          if (cr2 != nullptr) AppendWithTexts(*cr2, survivor, memos, texts);
          if (passes) AppendWithTexts(cr1, survivor, memos, texts);
        });
  }
}

// cr1's name index over the records written to it, which are in name
// order: every name of a group that passes, once per record.
void BuildNameIndex(Runtime& rt, Table& cr1, const NameGroups& groups,
                    const std::vector<uint32_t>& order, double limit) {
  rt.At();
  std::vector<char> keys;
  for (uint32_t g : order) {
    if (groups.unmarked[g] == 0 || !Passes(groups, g, limit)) continue;
    const std::string_view name = groups.name(g);
    for (uint32_t k = 0; k < groups.unmarked[g]; ++k) {
      keys.insert(keys.end(), name.begin(), name.end());
    }
  }
  rt.files().Erase("jcr.ntx");
  cr1.CreateIndexFromKeys("jcr", "journalcr", std::move(keys));
}

void SelectCitedJournalsFrom(Runtime& rt, HandedReferences* handed) {
  // Taken before the selection writes anything.
  std::unique_ptr<HandedReferences::Gathered> gathered =
      handed != nullptr ? handed->Release() : nullptr;
  if (handed != nullptr) handed->set_used(false);
  ReleaseFreedMemory();
  if (!OpenCore(rt)) return;
  rt.areas().Select(kReferenceArea);
  rt.At();
  rt.areas().Use("cr");
  Table* cr = rt.areas().Need("DBGOTOP");  // the walk over cr is its first use
  if (cr == nullptr) return;
  const int field = cr->FieldIndex(kJournalCr);
  if (field < 0) {
    rt.Read(kJournalCr);  // the failure of an unknown name
    return;
  }
  const std::vector<FieldDef> fields = cr->Fields();
  const bool has_memo = std::any_of(fields.begin(), fields.end(),
                                    [](const FieldDef& f) { return f.type == 'M'; });
  // Records that are not what cr now holds are let go: cr is walked.
  if (gathered != nullptr && (has_memo || !gathered->Describes(*cr))) gathered.reset();
  if (handed != nullptr) handed->set_used(gathered != nullptr);
  std::optional<NameGroups> walked;
  if (gathered != nullptr) {
    rt.At();
    gathered->MakeChanges(*cr);
  } else {
    walked.emplace(fields, field);
    walked->Reserve(static_cast<size_t>(cr->RecCount()));
    CutNamesAndMarkVolumes(rt, *cr, field, *walked);
  }
  NameGroups& groups = gathered != nullptr ? gathered->groups : *walked;
  // The name order of cr is worked out in memory, so cr needs no name
  // index of its own: jcr.ntx is built over cr1.
  for (uint32_t r : MarkByNameRules(groups)) cr->DeleteRecord(r);
  int64_t survivors = 0;
  for (uint32_t n : groups.unmarked) survivors += n;
  Table* cr1 = NewSurvivorTable(rt, fields);
  if (cr1 == nullptr) return;
  const double limit = ThresholdCount(rt, survivors);
  int copy_area = 0;
  Table* cr2 = NewCopyTable(rt, fields, &copy_area);
  const std::vector<uint32_t> order = GroupsInNameOrder(groups);
  int64_t retained = 0;
  for (uint32_t g : order) {
    if (Passes(groups, g, limit)) retained += groups.unmarked[g];
  }
  // The name index, made while cr1 was empty, is made again from the names
  // once every record is in: no entry per record on the way, and until
  // then no index file that would not be true to cr1.
  const bool rebuild = cr1->Indexed() && retained > 0;
  if (rebuild) {
    cr1->ClearIndexes();
    rt.files().Erase("jcr.ntx");
  }
  if (has_memo) {
    WriteSurvivorsWithTexts(rt, groups, order, *cr1, cr2, limit);
  } else {
    WriteSurvivors(rt, groups, order, cr1, cr2, limit);
  }
  if (copy_area != 0) rt.areas().Close(copy_area);
  groups.kept.Clear();
  if (rebuild) BuildNameIndex(rt, *cr1, groups, order, limit);
  rt.areas().Select(kReferenceArea);
  cr1->GoTop();
}

}  // namespace

void SelectCitedJournals(Runtime& rt) { SelectCitedJournalsFrom(rt, nullptr); }

void SelectCitedJournalsWith(Runtime& rt, HandedReferences& handed) {
  SelectCitedJournalsFrom(rt, &handed);
}

}  // namespace vellorin
