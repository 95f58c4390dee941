// The cr records that the reference pass hands over to the journal
// selection as it writes them: the selection's walk over cr done on them
// while they are written, so that a selection that is given them need not
// read cr again, only make the walk's few changes to it. They stand for
// cr.dbf while they may be taken (convert/hand_overs.h).
#ifndef VELLORIN_MAPS_HANDED_REFERENCES_H_
#define VELLORIN_MAPS_HANDED_REFERENCES_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/runtime.h"
#include "maps/name_groups.h"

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
  void Finish() override;

  struct Gathered;  // with the selection
  // What the pass gathered, when it may be taken for cr's records; let go
  // of here either way.
  std::unique_ptr<Gathered> Release();
  // Whether the last selection worked on the handed records, not on cr's.
  bool used() const { return used_; }
  void set_used(bool used) { used_ = used; }

 private:
  // Compares what was gathered with the walk over cr.dbf's records
  // (convert/hand_over_checks.h).
  void Check(const Gathered& gathered);

  Runtime& rt_;
  std::unique_ptr<Gathered> gathered_;
  HandOverStamp stamp_;
  std::optional<HandOverSeal> seal_;  // from the pass's start to its end
  bool used_ = false;
};

// The walk done on the records as the reference pass wrote them.
struct HandedReferences::Gathered {
  Gathered(const std::vector<FieldDef>& table_fields, int name_field)
      : fields(table_fields),
        field(name_field),
        name(SpanOf(table_fields, name_field)),
        groups(table_fields, name_field) {}

  // Whether the records are what `cr` holds, as far as its fields and
  // count tell: so where they may be taken, unless another program changed
  // cr unseen.
  bool Describes(const Table& cr) const {
    if (records != cr.RecCount() || cr.FieldCount() != static_cast<int>(fields.size())) {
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

  // The walk's step on the next record of cr, `recno`, whole.
  void Walk(uint32_t recno, const char* record) {
    ++records;
    WalkRecord(
        groups, recno, record, name, cut_name,
        [this](uint32_t r, std::string_view cut_to) {
          changes.push_back({r, true});
          cut_names.append(cut_to);
        },
        [this](uint32_t r) { changes.push_back({r, false}); });
  }

  // Where the walk on these records and the walk on `other`'s differ, in
  // words; empty where they are the same.
  std::string Difference(const Gathered& other) const;

  // The walk's changes to cr, made now and in the walk's order.
  void MakeChanges(Table& cr) const {
    size_t at = 0;
    for (const Change& c : changes) {
      if (c.cut) {
        cr.GoTo(c.recno);
        cr.PutRaw(field, std::string_view(cut_names).substr(at, name.width));
        at += name.width;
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
  FieldSpan name;  // of the name field in a record
  NameGroups groups;
  std::vector<Change> changes;
  std::string cut_names;  // a name field's width each
  std::string cut_name;   // the walk's scratch
  int64_t records = 0;
  bool in_order = true;  // the records came 1, 2, 3, ...
};

}  // namespace vellorin

#endif  // VELLORIN_MAPS_HANDED_REFERENCES_H_
