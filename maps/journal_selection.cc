// The cited-journal selection: cuts the journal names of cr again and marks
// the references whose names the rules drop, copies the survivors into cr1
// in name order, marks there the journals at or below the threshold, keeps
// that state in cr2 and packs cr1. The decisions are taken on the names
// held in memory, by name group, in one walk over cr that also keeps the
// surviving records trimmed in memory; cr1 and cr2 are then each written
// once, cr1 already packed, with the bytes the table operations would
// leave.
#include "maps/journal_selection.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/record_trimmer.h"

namespace vellorin {
namespace {

constexpr int kCoreArea = 1;
constexpr int kReferenceArea = 2;
constexpr std::string_view kJournalCr = "JOURNALCR";
constexpr std::string_view kThreshold = "VTHRESH";
// Names below "A" (blank ones among them) are no journals.
constexpr unsigned char kFirstJournalByte = 65;

// The records of each name group that the walk leaves unmarked, trimmed,
// in record order, in chains of chunks cut from large blocks: a group's
// records are read back one after the other, and memory holds little more
// than their bytes.
class GroupRecords {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  explicit GroupRecords(const std::vector<FieldDef>& fields) : trimmer_(fields) {}

  const RecordTrimmer& trimmer() const { return trimmer_; }

  void AddGroup() { chains_.push_back({kNone, kNone}); }
  void Add(uint32_t group, std::string_view fields) {
    record_.clear();
    trimmer_.Add(fields, record_);
    Chain& chain = chains_[group];
    if (chain.last == kNone ||
        chunks_[chain.last].size + record_.size() > chunks_[chain.last].capacity) {
      const uint32_t grown = chain.last == kNone ? kFirstChunk : 2 * chunks_[chain.last].capacity;
      const uint32_t chunk = NewChunk(std::max<uint32_t>(std::min(grown, kLargestChunk),
                                                         static_cast<uint32_t>(record_.size())));
      if (chain.last == kNone) {
        chain.first = chunk;
      } else {
        chunks_[chain.last].next = chunk;
      }
      chain.last = chunk;
    }
    Chunk& c = chunks_[chain.last];
    std::memcpy(c.data + c.size, record_.data(), record_.size());
    c.size += static_cast<uint32_t>(record_.size());
  }

  // Calls `visit(fields)` with each record of the group, filled out.
  template <typename Visit>
  void ForEach(uint32_t group, std::string& fields, Visit&& visit) const {
    for (uint32_t k = chains_[group].first; k != kNone; k = chunks_[k].next) {
      const std::string_view run(chunks_[k].data, chunks_[k].size);
      for (size_t at = 0; at < run.size();) {
        trimmer_.Expand(run, &at, fields.data());
        visit(std::string_view(fields));
      }
    }
  }

 private:
  static constexpr uint32_t kFirstChunk = 256;
  static constexpr uint32_t kLargestChunk = 64 << 10;
  static constexpr size_t kBlock = 16 << 20;

  struct Chain {
    uint32_t first, last;
  };
  struct Chunk {
    char* data;
    uint32_t size, capacity, next;
  };

  uint32_t NewChunk(uint32_t capacity) {
    if (blocks_.empty() || used_ + capacity > kBlock) {
      blocks_.push_back(std::make_unique<char[]>(std::max<size_t>(kBlock, capacity)));
      used_ = 0;
    }
    chunks_.push_back({blocks_.back().get() + used_, 0, capacity, kNone});
    used_ += capacity;
    return static_cast<uint32_t>(chunks_.size() - 1);
  }

  RecordTrimmer trimmer_;
  std::vector<Chain> chains_;
  std::vector<Chunk> chunks_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;
  std::string record_;
};

// The references of cr by name group. A group is every record carrying the
// same stored name; groups are numbered in the order they are first met.
struct NameGroups {
  explicit NameGroups(const std::vector<FieldDef>& fields) : kept(fields) {}

  std::vector<uint32_t> group_of;                      // per record (recno - 1)
  std::vector<uint8_t> marked;                         // per record: its deletion flag
  std::deque<std::string> names;                       // per group, as stored; never moved
  std::vector<uint32_t> size;                          // per group: its records in cr
  std::vector<uint32_t> unmarked;                      // per group: those kept
  std::unordered_map<std::string_view, uint32_t> ids;  // views into names
  GroupRecords kept;

  void Add(std::string_view name, bool is_marked, std::string_view fields) {
    auto it = ids.find(name);
    if (it == ids.end()) {
      const auto id = static_cast<uint32_t>(names.size());
      it = ids.emplace(names.emplace_back(name), id).first;
      size.push_back(0);
      unmarked.push_back(0);
      kept.AddGroup();
    }
    const uint32_t g = it->second;
    ++size[g];
    group_of.push_back(g);
    marked.push_back(is_marked ? 1 : 0);
    if (!is_marked) {
      ++unmarked[g];
      kept.Add(g, fields);
    }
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

// The walk of cr in record order: each name cut again, volume numbers
// marked; what the walk leaves is gathered by name group.
void CutNamesAndMarkVolumes(Runtime& rt, Table& cr, int field, NameGroups& groups) {
  rt.At();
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
    groups.Add(cr.Raw(field), cr.Deleted(), cr.Record().substr(1));
  }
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
// these rules mark, in record order. The rules drop whole groups, whose
// kept records then count no more.
std::vector<uint32_t> MarkByNameRules(NameGroups& groups) {
  std::vector<uint8_t> dropped(groups.names.size(), 0);
  for (uint32_t g = 0; g < groups.names.size(); ++g) {
    const std::string& name = groups.names[g];
    const auto first = static_cast<unsigned char>(name.empty() ? ' ' : name[0]);
    dropped[g] = first < kFirstJournalByte || groups.size[g] == 1;
    if (dropped[g]) groups.unmarked[g] = 0;
  }
  std::vector<uint32_t> newly;
  for (uint32_t r = 0; r < groups.group_of.size(); ++r) {
    if (groups.marked[r] || !dropped[groups.group_of[r]]) continue;
    groups.marked[r] = 1;
    newly.push_back(r + 1);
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
// built while it is empty so that each record enters it as it is
// appended; nullptr when it is not open.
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

// The survivors in name order into cr2, each group marked there when its
// count does not pass the threshold count, and the groups that pass into
// cr1: the tables that marking in cr1, copying it and packing it give.
void WriteSurvivors(Runtime& rt, const NameGroups& groups, const std::vector<uint32_t>& order,
                    Table* cr1, Table* cr2, double limit) {
  std::string fields(groups.kept.trimmer().length(), ' ');
  for (uint32_t g : order) {
    if (groups.unmarked[g] == 0) continue;
    const bool passes = static_cast<double>(groups.unmarked[g]) > limit;
    groups.kept.ForEach(g, fields, [&](std::string_view record) {
      rt.Poll();
      if (cr2 != nullptr) {
        cr2->Append();
        cr2->PutData(record);
        if (!passes) cr2->Delete();
      }
      if (cr1 != nullptr && passes) {
        cr1->Append();
        cr1->PutData(record);
      }
    });
  }
}

}  // namespace

void SelectCitedJournals(Runtime& rt) {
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
  NameGroups groups(fields);
  CutNamesAndMarkVolumes(rt, *cr, field, groups);
  // The name order of cr is worked out in memory, so cr needs no name
  // index of its own: jcr.ntx is built once, over cr1.
  for (uint32_t r : MarkByNameRules(groups)) cr->DeleteRecord(r);
  int64_t survivors = 0;
  for (uint32_t n : groups.unmarked) survivors += n;
  Table* cr1 = NewSurvivorTable(rt, fields);
  if (cr1 == nullptr) return;
  const double limit = ThresholdCount(rt, survivors);
  int copy_area = 0;
  Table* cr2 = NewCopyTable(rt, fields, &copy_area);
  WriteSurvivors(rt, groups, GroupsInNameOrder(groups), cr1, cr2, limit);
  if (copy_area != 0) rt.areas().Close(copy_area);
  rt.areas().Select(kReferenceArea);
  cr1->GoTop();
}

}  // namespace vellorin
