// Test helpers for the journal-map stages: core and cr written with the
// conversion's schemas (only the fields the stages read are filled; NR may
// be made wider or narrower, as another program may make it), and a table
// read back as one short text per record.
#ifndef VELLORIN_MAPS_JOURNAL_TABLES_TEST_SUPPORT_H_
#define VELLORIN_MAPS_JOURNAL_TABLES_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/generate.h"
#include "convert/runtime.h"

namespace vellorin {

// The conversion's own layouts; the document key as wide as a test asks,
// for tables that other programs made.
inline std::vector<FieldDef> WithKeyWidth(std::vector<FieldDef> fields, int nr_width) {
  for (FieldDef& f : fields) {
    if (f.name == "NR") f.width = nr_width;
  }
  return fields;
}

inline std::vector<FieldDef> CoreFields(int nr_width = 8) {
  return WithKeyWidth(ConversionFields("core"), nr_width);
}

inline std::vector<FieldDef> CrFields(int nr_width = 8) {
  return WithKeyWidth(ConversionFields("cr"), nr_width);
}

// One cited reference as the selection reads it.
struct CitedRef {
  std::string nr;
  std::string journal;
  bool marked = false;
};

// core.dbf with one record per document key, in the order given.
inline void WriteCore(Runtime& rt, const std::vector<std::string>& keys, int nr_width = 8) {
  ASSERT_TRUE(Table::Create(rt.env(), "core", CoreFields(nr_width)));
  std::unique_ptr<Table> t = Table::Open(rt.env(), "core");
  for (const std::string& k : keys) {
    t->Append();
    t->PutRaw(0, k);
  }
  t->Close();
}

// cr.dbf; CR holds "r" and the record number, so copies can be traced.
inline void WriteCr(Runtime& rt, const std::vector<CitedRef>& refs, int nr_width = 8) {
  ASSERT_TRUE(Table::Create(rt.env(), "cr", CrFields(nr_width)));
  std::unique_ptr<Table> t = Table::Open(rt.env(), "cr");
  const int nr = t->FieldIndex("NR"), cr = t->FieldIndex("CR"), j = t->FieldIndex("JOURNALCR");
  for (size_t i = 0; i < refs.size(); ++i) {
    t->Append();
    t->PutRaw(nr, refs[i].nr);
    t->PutRaw(cr, "r" + std::to_string(i + 1));
    t->PutRaw(j, refs[i].journal);
    if (refs[i].marked) t->Delete();
  }
  t->Close();
}

// Each record of a closed table as its field's value without trailing
// blanks, after a "*" when the record is marked.
inline std::vector<std::string> Column(Runtime& rt, const std::string& table,
                                       const std::string& field) {
  std::vector<std::string> out;
  std::unique_ptr<Table> t = Table::Open(rt.env(), table);
  if (t == nullptr) return {"(cannot open " + table + ")"};
  const int f = t->FieldIndex(field);
  for (t->GoTop(); !t->Eof(); t->Skip(1)) {
    out.push_back((t->Deleted() ? "*" : "") + Trim(t->Raw(f)));
  }
  return out;
}

}  // namespace vellorin

#endif  // VELLORIN_MAPS_JOURNAL_TABLES_TEST_SUPPORT_H_
