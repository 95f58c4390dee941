// Test helpers for the journal-map stages: core and cr written with the
// conversion's schemas (only the fields the stages read are filled; NR may
// be made wider or narrower, as another program may make it), and a table
// read back as one short text per record.
#ifndef VELLORIN_MAPS_JOURNAL_TEST_TABLES_H_
#define VELLORIN_MAPS_JOURNAL_TEST_TABLES_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/runtime.h"

namespace vellorin {

inline std::vector<FieldDef> CoreFields(int nr_width = 8) {
  std::vector<FieldDef> f;
  auto c = [&](const char* n, int w) { f.push_back({n, 'C', w, 0}); };
  auto num = [&](const char* n, int w) { f.push_back({n, 'N', w, 0}); };
  auto memo = [&](const char* n) { f.push_back({n, 'M', 10, 0}); };
  c("NR", nr_width), c("TI", 254), c("SO", 154), c("SE", 154), c("LA", 10), c("DT", 50);
  memo("AB"), c("SN", 15), c("PU", 50), num("TC", 6), c("BP", 10), c("EP", 10);
  c("PG", 3), c("J9", 40), c("PY", 10), c("PD", 12), c("VL", 10), c("IS", 5);
  c("DOI", 90), c("UT", 30), c("PMID", 10), c("RP", 254), c("DE", 254), num("NREF", 5);
  c("WC", 254), c("SC", 254), c("ID", 254), c("FU", 254), memo("FU_LONG"), c("FX", 254);
  memo("FX_LONG"), num("Z9", 6), num("U1", 6), num("U2", 6), c("GA", 10), c("CR", 80);
  return f;
}

inline std::vector<FieldDef> CrFields(int nr_width = 8) {
  return {{"NR", 'C', nr_width, 0},  {"CR", 'C', 254, 0},       {"RAU", 'C', 254, 0},
          {"RPY", 'N', 5, 0}, {"JOURNALCR", 'C', 40, 0}, {"DOI", 'C', 90, 0}};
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

#endif  // VELLORIN_MAPS_JOURNAL_TEST_TABLES_H_
