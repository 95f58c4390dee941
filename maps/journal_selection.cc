// The cited-journal selection: cuts the journal names of cr again and marks
// the references whose names the rules drop, copies the survivors into cr1
// in name order, marks there the journals at or below the threshold, keeps
// that state in cr2 and packs cr1. The decisions are taken on the names
// held in memory, by name group; the tables only see the writes they cause.
#include "maps/journal_selection.h"

#include <algorithm>
#include <cstring>
#include <deque>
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
// References fetched together when cr1 is written.
constexpr size_t kCopyBlock = 4096;

// The references of cr by name group. A group is every record carrying the
// same stored name; groups are numbered in the order they are first met.
struct NameGroups {
  std::vector<uint32_t> group_of;                      // per record (recno - 1)
  std::vector<uint8_t> marked;                         // per record: its deletion flag
  std::deque<std::string> names;                       // per group, as stored; never moved
  std::vector<uint32_t> size;                          // per group: its records in cr
  std::unordered_map<std::string_view, uint32_t> ids;  // views into names

  void Add(std::string_view name, bool is_marked) {
    auto it = ids.find(name);
    if (it == ids.end()) {
      const auto id = static_cast<uint32_t>(names.size());
      it = ids.emplace(names.emplace_back(name), id).first;
      size.push_back(0);
    }
    ++size[it->second];
    group_of.push_back(it->second);
    marked.push_back(is_marked ? 1 : 0);
  }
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
    const std::string& name = groups.names[g];
    const auto first = static_cast<unsigned char>(name.empty() ? ' ' : name[0]);
    if (first < kFirstJournalByte || groups.size[g] == 1) {
      groups.marked[r] = 1;
      newly.push_back(r + 1);
    }
  }
  return newly;
}

// The unmarked records in name order, equal names in record order: the
// order of the name index.
std::vector<uint32_t> SurvivorsInNameOrder(const NameGroups& groups,
                                           const std::vector<uint32_t>& name_order) {
  std::vector<uint32_t> start(groups.names.size(), 0);
  std::vector<uint32_t> left(groups.names.size(), 0);
  for (uint32_t r = 0; r < groups.group_of.size(); ++r) {
    if (!groups.marked[r]) ++left[groups.group_of[r]];
  }
  uint32_t next = 0;
  for (uint32_t g : name_order) {
    start[g] = next;
    next += left[g];
  }
  std::vector<uint32_t> recnos(next);
  for (uint32_t r = 0; r < groups.group_of.size(); ++r) {
    if (!groups.marked[r]) recnos[start[groups.group_of[r]]++] = r + 1;
  }
  return recnos;
}

// The given records of `source` (none of them marked), in the given order,
// into a new table of the same fields, made in the lowest empty work area
// and closed there.
// The records are fetched a block at a time, in record order but every
// second one first: the table reads ahead a whole window whenever a record
// follows the one read before, and the references of one journal often
// stand next to each other while the rest of that window is not wanted.
void CopyInOrder(Runtime& rt, Table& source, const std::vector<uint32_t>& recnos,
                 const std::string& name) {
  WorkAreas& areas = rt.areas();
  const int spare = areas.LowestEmpty();
  if (spare == 0) return;
  if (!Table::Create(areas.env(), name, source.Fields(), "__DBCOPY")) return;
  if (!areas.UseIn(spare, name, "__DBCOPY")) return;
  Table& target = *areas.At(spare);
  const size_t length = source.RecordLength();
  std::vector<char> block(kCopyBlock * length);
  std::vector<std::pair<uint32_t, size_t>> reads;  // record number, slot
  for (size_t first = 0; first < recnos.size(); first += kCopyBlock) {
    const size_t n = std::min(kCopyBlock, recnos.size() - first);
    reads.clear();
    for (size_t i = 0; i < n; ++i) reads.emplace_back(recnos[first + i], i);
    std::sort(reads.begin(), reads.end());
    for (size_t start : {0, 1}) {
      for (size_t i = start; i < n; i += 2) {
        source.GoTo(reads[i].first);
        std::memcpy(&block[reads[i].second * length], source.Record().data(), length);
      }
    }
    for (size_t i = 0; i < n; ++i) {
      rt.Poll();
      target.Append();
      target.PutData(std::string_view(&block[i * length] + 1, length - 1));
    }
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

// The threshold rule, one name group of cr1 at a time in name order: a
// group whose count does not pass the threshold count is marked.
void MarkBelowThreshold(Runtime& rt, Table& cr1) {
  const double limit = ThresholdCount(rt, cr1.RecCount());
  const int field = cr1.FieldIndex(kJournalCr);
  if (field < 0) return;
  std::string name;
  std::vector<int64_t> group;
  cr1.GoTop();
  while (!cr1.Eof()) {
    name.assign(cr1.Raw(field));
    group.clear();
    for (; !cr1.Eof() && cr1.Raw(field) == name; cr1.Skip(1)) {
      rt.Poll();
      group.push_back(cr1.RecNo());
    }
    if (static_cast<double>(group.size()) > limit) continue;
    const int64_t next = cr1.RecNo();  // the next group, or the phantom record
    for (int64_t r : group) {
      cr1.GoTo(r);
      cr1.Delete();
    }
    cr1.GoTo(next);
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
  if (!rt.areas().Use("cr")) return;  // the open failure was the message
  Table* cr = rt.areas().Current();
  const int field = cr->FieldIndex(kJournalCr);
  if (field < 0) {
    rt.Read(kJournalCr);  // the failure of an unknown name
    return;
  }
  NameGroups groups = CutNamesAndMarkVolumes(rt, *cr, field);
  // The name order of cr is worked out in memory, so cr needs no name
  // index of its own: jcr.ntx is built once, over cr1.
  for (uint32_t r : MarkByNameRules(groups)) {
    cr->GoTo(r);
    cr->Delete();
  }
  const std::vector<uint32_t> survivors = SurvivorsInNameOrder(groups, GroupsInNameOrder(groups));
  groups = NameGroups();
  rt.At();
  CopyInOrder(rt, *cr, survivors, "cr1");
  Table* cr1 = OpenSurvivors(rt);
  if (cr1 == nullptr) return;
  MarkBelowThreshold(rt, *cr1);
  rt.At();
  rt.files().Erase("cr2.dbf");
  CopyRecords(rt.areas(), "cr2");
  cr1->Pack();
}

}  // namespace vellorin
