// The cited-journal selection: cuts the journal names of cr again and marks
// the references whose names the rules drop, copies the survivors into cr1
// in name order, marks there the journals at or below the threshold, keeps
// that state in cr2 and packs cr1. The decisions are taken on the names
// held in memory, by name group, in one walk over cr that also keeps the
// surviving records in a compact form; cr1 and cr2 are then each written
// once, cr1 already packed, with the bytes the table operations would
// leave, many records to a write. When the reference pass has handed over
// the records it wrote, and they are still what cr holds, the walk was
// done on them as they were written: only its few changes to cr are left
// to make.
#include "maps/journal_selection.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/reference_store.h"

namespace vellorin {
namespace {

constexpr int kCoreArea = 1;
constexpr int kReferenceArea = 2;
constexpr std::string_view kJournalCr = "JOURNALCR";
constexpr std::string_view kThreshold = "VTHRESH";
// Names below "A" (blank ones among them) are no journals.
constexpr unsigned char kFirstJournalByte = 65;
// The survivors go out in writes of about this size.
constexpr size_t kWriteBytes = 1 << 20;

// The references of cr by name group. A group is every record carrying the
// same stored name; groups are numbered in the order they are first met
// and found by a hash of the name.
class NameGroups {
 public:
  NameGroups(const std::vector<FieldDef>& fields, int name_field)
      : kept(fields, name_field),
        width_(static_cast<size_t>(std::max(fields[static_cast<size_t>(name_field)].width, 0))) {}

  // Room for up to `records` groups, set aside but not touched: vectors
  // that double as they grow would hold both their old and new bytes for
  // a moment, and a list of mostly single names has many groups.
  void Reserve(size_t records) {
    names_.reserve(records * width_);
    size.reserve(records);
    unmarked.reserve(records);
    first_unmarked.reserve(records);
    kept.Reserve(records);
  }

  size_t count() const { return size.size(); }
  std::string_view name(uint32_t g) const { return {names_.data() + g * width_, width_}; }
  // The first byte of the name; a name of no width counts as blank.
  unsigned char first(uint32_t g) const {
    return width_ == 0 ? ' ' : static_cast<unsigned char>(names_[g * width_]);
  }

  // One record of cr: its name as it now stands, whether it is marked.
  void Add(uint32_t recno, const char* name, bool is_marked, const char* record) {
    const uint32_t g = Find(name);
    ++size[g];
    if (is_marked) return;
    if (++unmarked[g] == 1) first_unmarked[g] = recno;
    // Every record of a group below "A" is dropped, whatever its count.
    if (first(g) < kFirstJournalByte) {
      below.push_back(recno);
    } else {
      kept.Add(g, record, name);
    }
  }

  std::vector<uint32_t> size;            // per group: its records in cr
  std::vector<uint32_t> unmarked;        // per group: those left unmarked
  std::vector<uint32_t> first_unmarked;  // per group: the first of them
  std::vector<uint32_t> below;           // unmarked records named below "A"
  ReferenceStore kept;                   // unmarked records of the other groups

 private:
  static constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;

  uint64_t Hash(const char* name) const {
    uint64_t h = width_;
    size_t i = 0;
    for (; i + 8 <= width_; i += 8) {
      uint64_t word;
      std::memcpy(&word, name + i, 8);
      h = (h ^ word) * kMix;
      h ^= h >> 32;
    }
    for (; i < width_; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * kMix;
    return h ^ (h >> 29);
  }

  bool Same(const char* a, const char* b) const {
    size_t i = 0;
    for (; i + 8 <= width_; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    return std::memcmp(a + i, b + i, width_ - i) == 0;
  }

  uint32_t Find(const char* name) {
    if (slots_.empty()) slots_.assign(1024, 0);
    size_t mask = slots_.size() - 1;
    for (size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
      const uint32_t slot = slots_[at];
      if (slot == 0) break;
      if (Same(names_.data() + (slot - 1) * width_, name)) return slot - 1;
    }
    const auto g = static_cast<uint32_t>(size.size());
    names_.insert(names_.end(), name, name + width_);
    size.push_back(0);
    unmarked.push_back(0);
    first_unmarked.push_back(0);
    kept.AddGroup();
    if (2 * size.size() > slots_.size()) {
      slots_.assign(2 * slots_.size(), 0);
      mask = slots_.size() - 1;
      for (uint32_t k = 0; k < size.size(); ++k) {
        size_t at = Hash(names_.data() + k * width_) & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = k + 1;
      }
      return g;
    }
    size_t at = Hash(name) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = g + 1;
    return g;
  }

  size_t width_;
  std::vector<char> names_;      // width_ bytes per group, as stored
  std::vector<uint32_t> slots_;  // open addressing: group + 1, 0 for none
};

// A name with an inner run of three blanks keeps what stands before it and
// that run's first blank; other names come back unchanged. A run at the
// end is the field's padding: the name is cut only when a run stands
// before its last non-blank byte, and then the length kept; 0 otherwise.
size_t CutAtBlankRun(const char* name, size_t width) {
  const size_t text = TrimmedLength(name, static_cast<uint32_t>(width));
  for (size_t i = 0; i + 2 < text; ++i) {
    if (name[i] == ' ' && name[i + 1] == ' ' && name[i + 2] == ' ') return i + 1;
  }
  return 0;
}

// "V" and a digit 1 to 9 (the only characters whose value is above 0): a
// volume number that the reference parse took for a journal name.
bool IsVolume(const char* name, size_t width) {
  return width >= 2 && name[0] == 'V' && name[1] >= '1' && name[1] <= '9';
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

// Where the name field begins in a record, past the deletion flag.
size_t NameOffset(const std::vector<FieldDef>& fields, int field) {
  size_t offset = 1;
  for (int f = 0; f < field; ++f) {
    offset += static_cast<size_t>(fields[static_cast<size_t>(f)].width);
  }
  return offset;
}

// The walk's step on one record of cr: its name cut again, a volume number
// marked, what is left gathered by name group. `cut(recno, name)` and
// `mark(recno)` make those changes in cr.
template <typename Cut, typename Mark>
void WalkRecord(NameGroups& groups, uint32_t recno, const char* record, size_t offset,
                size_t width, std::string& cut_name, Cut&& cut, Mark&& mark) {
  const char* name = record + offset;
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

// The walk of cr in record order, many records a read. The few
// records it changes are changed through the table.
void CutNamesAndMarkVolumes(Runtime& rt, Table& cr, int field, NameGroups& groups) {
  rt.At();
  const size_t offset = NameOffset(cr.Fields(), field);
  const auto width = static_cast<size_t>(cr.Field(field).width);
  const size_t length = cr.RecordLength();
  std::string cut_name;
  const auto cut = [&](uint32_t recno, std::string_view name) {
    cr.GoTo(recno);
    cr.PutRaw(field, name);
  };
  const auto mark = [&](uint32_t recno) { cr.DeleteRecord(recno); };
  cr.ScanRecords(1, cr.RecCount(), [&](int64_t first, const char* records, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      rt.Poll();
      const auto recno = static_cast<uint32_t>(first + static_cast<int64_t>(i));
      WalkRecord(groups, recno, records + i * length, offset, width, cut_name, cut, mark);
    }
  });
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

}  // namespace

// The walk done on the records as the reference pass wrote them.
struct HandedReferences::Gathered {
  Gathered(const std::vector<FieldDef>& table_fields, int name_field)
      : fields(table_fields),
        field(name_field),
        offset(NameOffset(table_fields, name_field)),
        width(static_cast<size_t>(
            std::max(table_fields[static_cast<size_t>(name_field)].width, 0))),
        groups(table_fields, name_field) {}

  // Whether the records can be what `cr` holds: its fields, its count.
  bool Describes(const Table& cr) const {
    if (!in_order || records != cr.RecCount() ||
        cr.FieldCount() != static_cast<int>(fields.size())) {
      return false;
    }
    for (int f = 0; f < cr.FieldCount(); ++f) {
      const FieldDef& a = cr.Field(f);
      const FieldDef& b = fields[static_cast<size_t>(f)];
      if (a.name != b.name || a.type != b.type || a.width != b.width || a.decimals != b.decimals) {
        return false;
      }
    }
    return true;
  }

  // The walk's changes to cr, made now and in the walk's order.
  void MakeChanges(Table& cr) const {
    size_t at = 0;
    for (const Change& c : changes) {
      if (c.cut) {
        cr.GoTo(c.recno);
        cr.PutRaw(field, std::string_view(cut_names).substr(at, width));
        at += width;
      } else {
        cr.DeleteRecord(c.recno);
      }
    }
  }

  struct Change {
    uint32_t recno;
    bool cut;  // the name cut (the next of cut_names), else the record marked
  };
  std::vector<FieldDef> fields;
  int field;
  size_t offset, width;
  NameGroups groups;
  std::vector<Change> changes;
  std::string cut_names;  // `width` bytes each
  std::string cut_name;   // the walk's scratch
  int64_t records = 0;
  bool in_order = true;  // the records came 1, 2, 3, ...
};

HandedReferences::HandedReferences(Runtime& rt) : rt_(rt) { rt_.set_reference_sink(this); }

HandedReferences::~HandedReferences() {
  if (rt_.reference_sink() == this) rt_.set_reference_sink(nullptr);
}

void HandedReferences::Start() {
  gathered_.reset();
  // The groups are built alongside the pass: the memory the passes before
  // it freed goes back first, so that the groups do not stand on top of it.
  ReleaseFreedMemory();
  failures_ = rt_.failures().raised();
}

void HandedReferences::Open(const std::vector<FieldDef>& fields, size_t expected) {
  gathered_.reset();
  int field = -1;
  for (int f = 0; f < static_cast<int>(fields.size()) && field < 0; ++f) {
    const std::string& name = fields[static_cast<size_t>(f)].name;
    if (name.size() == kJournalCr.size() &&
        std::equal(name.begin(), name.end(), kJournalCr.begin(),
                   [](char a, char b) { return AsciiUpper(a) == b; })) {
      field = f;
    }
  }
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
      g->groups, static_cast<uint32_t>(recno), record.data(), g->offset, g->width, g->cut_name,
      [g](uint32_t r, std::string_view name) {
        g->changes.push_back({r, true});
        g->cut_names.append(name);
      },
      [g](uint32_t r) { g->changes.push_back({r, false}); });
}

std::unique_ptr<HandedReferences::Gathered> HandedReferences::Release() {
  std::unique_ptr<Gathered> gathered = std::move(gathered_);
  if (rt_.failures().raised() != failures_) gathered.reset();
  return gathered;
}

namespace {

void SelectCitedJournalsFrom(Runtime& rt, HandedReferences* handed) {
  // Taken before the selection opens anything: what counts are the
  // failures between the pass and here.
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
  if (gathered != nullptr && !gathered->Describes(*cr)) gathered.reset();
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
  WriteSurvivors(rt, groups, order, cr1, cr2, limit);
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
