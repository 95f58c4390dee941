// The cited-journal selection: cuts the journal names of cr again and marks
// the references whose names the rules drop, copies the survivors into cr1
// in name order, marks there the journals at or below the threshold, keeps
// that state in cr2 and packs cr1. The decisions are taken on the names
// held in memory, by name group; the tables only see the writes they cause.
#include "maps/journal_selection.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr int kCoreArea = 1;
constexpr int kReferenceArea = 2;
constexpr std::string_view kJournalCr = "JOURNALCR";
constexpr std::string_view kThreshold = "VTHRESH";
// Names below "A" (blank ones among them) are no journals.
constexpr unsigned char kFirstJournalByte = 65;

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The references of cr by name group. A group is every record carrying the
// same stored name; groups are numbered in the order they are first met.
struct NameGroups {
  std::vector<uint32_t> group_of;     // per record (recno - 1)
  std::vector<uint8_t> marked;        // per record: its deletion flag
  std::vector<std::string> names;     // per group, as stored
  std::vector<uint32_t> size;         // per group: its records in cr
  std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> ids;

  void Add(std::string_view name, bool is_marked) {
    auto it = ids.find(name);
    if (it == ids.end()) {
      it = ids.emplace(std::string(name), static_cast<uint32_t>(names.size())).first;
      names.emplace_back(name);
      size.push_back(0);
    }
    ++size[it->second];
    group_of.push_back(it->second);
    marked.push_back(is_marked ? 1 : 0);
  }
};

// cr1 as it is laid out: runs of records of one group each, in name order.
struct Run {
  uint32_t first;  // record number in cr1
  uint32_t count;
};

// A name with an inner run of three blanks keeps what stands before it and
// that run's first blank; other names come back unchanged.
std::string_view CutAtBlankRun(std::string_view name) {
  const size_t run = name.find("   ");
  return run == std::string_view::npos ? name : name.substr(0, run + 1);
}

// "V" and a digit 1 to 9: a volume number that the reference parse took
// for a journal name.
bool IsVolume(std::string_view name) {
  return name.size() >= 2 && name[0] == 'V' && Val(name.substr(1, 1)).value() > 0;
}

void OpenCore(Runtime& rt) {
  rt.At();
  WorkAreas& areas = rt.areas();
  areas.Select(kCoreArea);
  if (!areas.Use("core")) return;
  rt.files().Erase("nr1.ntx");
  areas.Current()->CreateIndex("nr1", "nr");
}

// The walk of cr in record order: each name cut again, volume numbers
// marked; what the walk leaves is gathered by name group.
NameGroups CutNamesAndMarkVolumes(Runtime& rt, Table& cr, int field) {
  rt.At();
  NameGroups groups;
  groups.group_of.reserve(static_cast<size_t>(cr.RecCount()));
  groups.marked.reserve(static_cast<size_t>(cr.RecCount()));
  for (cr.GoTop(); !cr.Eof(); cr.Skip(1)) {
    rt.Poll();
    const std::string_view stored = cr.Raw(field);
    const std::string_view cut = CutAtBlankRun(stored);
    if (cut.size() != stored.size() &&
        stored.substr(cut.size()).find_first_not_of(' ') != std::string_view::npos) {
      cr.PutRaw(field, std::string(cut));
    }
    if (IsVolume(cut)) cr.Delete();
    groups.Add(cr.Raw(field), cr.Deleted());
  }
  return groups;
}

// Group numbers in ascending byte order of their names, the order of the
// name index.
std::vector<uint32_t> GroupsInNameOrder(const NameGroups& groups) {
  std::vector<uint32_t> order(groups.names.size());
  for (uint32_t g = 0; g < order.size(); ++g) order[g] = g;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return groups.names[a] < groups.names[b];  // char_traits compare bytes unsigned
  });
  return order;
}

// Names below "A" and names that occur once are dropped: the records that
// these rules mark, in record order.
std::vector<uint32_t> MarkByNameRules(NameGroups& groups) {
  std::vector<uint32_t> newly;
  for (uint32_t r = 0; r < groups.group_of.size(); ++r) {
    if (groups.marked[r]) continue;
    const uint32_t g = groups.group_of[r];
    const auto first = static_cast<unsigned char>(groups.names[g].empty() ? ' ' : groups.names[g][0]);
    if (first < kFirstJournalByte || groups.size[g] == 1) {
      groups.marked[r] = 1;
      newly.push_back(r + 1);
    }
  }
  return newly;
}

// The unmarked records in name order, equal names in record order (the
// order of the name index), and the run each group takes in that order.
std::vector<uint32_t> SurvivorsInNameOrder(const NameGroups& groups,
                                           const std::vector<uint32_t>& name_order,
                                           std::vector<Run>* runs) {
  std::vector<uint32_t> start(groups.names.size(), 0);
  std::vector<uint32_t> left(groups.names.size(), 0);
  for (uint32_t r = 0; r < groups.group_of.size(); ++r) {
    if (!groups.marked[r]) ++left[groups.group_of[r]];
  }
  uint32_t next = 0;
  for (uint32_t g : name_order) {
    start[g] = next;
    if (left[g] > 0) runs->push_back({next + 1, left[g]});
    next += left[g];
  }
  std::vector<uint32_t> recnos(next);
  for (uint32_t r = 0; r < groups.group_of.size(); ++r) {
    if (!groups.marked[r]) recnos[start[groups.group_of[r]]++] = r + 1;
  }
  return recnos;
}

// The given records of `source`, in the given order, into a new table of
// the same fields, made in the lowest empty work area and closed there.
void CopyInOrder(Runtime& rt, Table& source, const std::vector<uint32_t>& recnos,
                 const std::string& name) {
  WorkAreas& areas = rt.areas();
  const int spare = areas.LowestEmpty();
  if (spare == 0) return;
  if (!Table::Create(areas.env(), name, source.Fields(), "__DBCOPY")) return;
  if (!areas.UseIn(spare, name, "__DBCOPY")) return;
  Table& target = *areas.At(spare);
  for (uint32_t r : recnos) {
    rt.Poll();
    source.GoTo(r);
    target.Append();
    target.PutData(source.Record().substr(1));
    if (source.Deleted()) target.Delete();
  }
  areas.Close(spare);
}

// The record count of cr1 over 100, times the threshold, in that order.
double ThresholdCount(Runtime& rt, int64_t record_count) {
  rt.At();
  const Value threshold = rt.Read(kThreshold);
  const Number* n = std::get_if<Number>(&threshold);
  return (static_cast<double>(record_count) / 100.0) * (n != nullptr ? n->value() : 0.0);
}

// Journals whose count does not pass the threshold count are marked in
// cr1, whose records stand in runs of one journal each.
void MarkBelowThreshold(Runtime& rt, Table& cr1, const std::vector<Run>& runs) {
  const double limit = ThresholdCount(rt, cr1.RecCount());
  for (const Run& run : runs) {
    if (static_cast<double>(run.count) > limit) continue;
    for (uint32_t r = run.first; r < run.first + run.count; ++r) {
      rt.Poll();
      cr1.GoTo(r);
      cr1.Delete();
    }
  }
}

// cr1 in work area 2, its name index built anew; nullptr when it is not
// open.
Table* OpenSurvivors(Runtime& rt) {
  rt.At();
  WorkAreas& areas = rt.areas();
  areas.Select(kReferenceArea);
  if (!areas.Use("cr1")) return nullptr;
  rt.files().Erase("jcr.ntx");
  areas.Current()->CreateIndex("jcr", "journalcr");
  return areas.Current();
}

}  // namespace

void SelectCitedJournals(Runtime& rt) {
  OpenCore(rt);
  rt.areas().Select(kReferenceArea);
  rt.At();
  rt.areas().Use("cr");
  Table* cr = rt.Need("DBGOTOP");
  if (cr == nullptr) return;
  const int field = cr->FieldIndex(kJournalCr);
  if (field < 0) {
    rt.Read(kJournalCr);  // the failure of an unknown name
    return;
  }
  NameGroups groups = CutNamesAndMarkVolumes(rt, *cr, field);
  cr->GoTop();
  rt.files().Erase("jcr.ntx");
  cr->CreateIndex("jcr", "journalcr");
  for (uint32_t r : MarkByNameRules(groups)) {
    cr->GoTo(r);
    cr->Delete();
  }
  std::vector<Run> runs;
  const std::vector<uint32_t> survivors =
      SurvivorsInNameOrder(groups, GroupsInNameOrder(groups), &runs);
  groups = NameGroups();
  rt.At();
  CopyInOrder(rt, *cr, survivors, "cr1");
  Table* cr1 = OpenSurvivors(rt);
  if (cr1 == nullptr) return;
  MarkBelowThreshold(rt, *cr1, runs);
  rt.At();
  rt.files().Erase("cr2.dbf");
  CopyRecords(rt.areas(), "cr2");
  cr1->Pack();
}

}  // namespace vellorin
