// Whole runs whose conversion is skipped ("n" at its check for data.txt),
// so the journal maps work on core and cr as another program made them:
// keys wider than ours, fields of no width, memo fields of their own, a
// header that does not count the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "maps/journal_tables_test_support.h"
#include "maps/program.h"
#include "maps/tables_left_run_test_support.h"
#include "tests/support/end_checks.h"
#include "tests/support/fixture.h"
#include "tests/support/pointer_checks.h"

namespace vellorin {
namespace {


// The records of a closed table, each whole but for its deletion flag.
std::vector<std::string> Records(Runtime& rt, const std::string& table) {
  std::vector<std::string> out;
  std::unique_ptr<Table> t = Table::Open(rt.env(), table);
  if (t == nullptr) return {"(cannot open " + table + ")"};
  for (t->GoTop(); !t->Eof(); t->Skip(1)) out.emplace_back(t->Record().substr(1));
  return out;
}

// The run ended in the one damaged-table box of cr.dbf, "Quit", before
// anything was built of it.
void ExpectEndInDamagedCr(RuntimeFixture& f, const RunEnd& r, const std::string& what) {
  EXPECT_EQ(r.code, 1) << what;
  EXPECT_EQ(Messages(r.error), 1) << what << ": " << r.error;
  EXPECT_EQ(r.error.rfind("\r\nError DBFNTX/1012  Corruption detected: cr.dbf\r\nCalled from ", 0),
            0u)
      << what << ": " << r.error;
  EXPECT_FALSE(f.dir.Has("cr1.dbf")) << what;
}

// The keys of the two documents agree in their first 8 bytes: each is its
// own document all the same, with its own row.
TEST(TablesFromElsewhere, DocumentKeysWiderThanEightKeepTheirRowsApart) {
  RuntimeFixture f;
  WriteCore(*f.rt, {"doc0000001", "doc0000002"}, 10);
  WriteCr(*f.rt,
          {{"doc0000001", "ALPHA"},
           {"doc0000001", "ALPHA"},
           {"doc0000001", "BETA"},
           {"doc0000002", "BETA"},
           {"doc0000002", "BETA"}},
          10);
  const RunEnd r = RunOnTablesLeft(f.dir, "k.1knk");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Records(*f.rt, "matrix"), (std::vector<std::string>{"     2     1", "     0     2"}));
}

// A character or numeric field of no width holds no text, no number and
// no key: its table is damaged, and opening it fails as for any other
// damaged header, before any index is made of it. "Quit" ends the run.
TEST(TablesFromElsewhere, AFieldOfNoWidth) {
  const struct {
    const char* table;
    const char* field;
    char type;
    const char* message;
  } kCases[] = {
      {"cr", "JOURNALCR", 'C', "DBFNTX/1012  Corruption detected: cr.dbf"},
      {"cr", "NR", 'C', "DBFNTX/1012  Corruption detected: cr.dbf"},
      {"cr", "DOI", 'C', "DBFNTX/1012  Corruption detected: cr.dbf"},  // never read
      {"core", "NR", 'C', "DBFNTX/1012  Corruption detected: core.dbf"},
      {"cr", "JOURNALCR", 'N', "DBFNTX/1012  Corruption detected: cr.dbf"},
      // The key of nr2.ntx over cr1, and of nr1.ntx over core.
      {"cr", "NR", 'N', "DBFNTX/1012  Corruption detected: cr.dbf"},
      {"core", "NR", 'N', "DBFNTX/1012  Corruption detected: core.dbf"},
  };
  for (const auto& c : kCases) {
    const std::string what = std::string(c.table) + " " + c.field + " " + c.type;
    RuntimeFixture f;
    // Such a table cannot be opened to be filled: its records go after
    // its header as bytes, the documents n1 and n2 citing ALPHA.
    for (const std::string table : {"core", "cr"}) {
      std::vector<FieldDef> fields = table == "core" ? CoreFields() : CrFields();
      for (FieldDef& d : fields) {
        if (table == c.table && d.name == c.field) {
          d.type = c.type;
          d.width = 0;
        }
      }
      ASSERT_TRUE(Table::Create(f.rt->env(), table, fields)) << what;
      std::string bytes = f.dir.Read(table + ".dbf");
      bytes.pop_back();  // the end byte
      for (const char* nr : {"n1", "n2"}) {
        bytes += ' ';
        for (const FieldDef& d : fields) {
          std::string value = d.name == "NR" ? nr : d.name == "JOURNALCR" ? "ALPHA" : "";
          value.resize(static_cast<size_t>(d.width), ' ');
          bytes += value;
        }
      }
      bytes[4] = 2;  // the record count
      f.dir.Write(table + ".dbf", bytes + '\x1A');
    }
    const RunEnd r = RunOnTablesLeft(f.dir);
    EXPECT_EQ(r.code, 1) << what;
    EXPECT_EQ(Messages(r.error), 1) << what << ": " << r.error;
    EXPECT_EQ(r.error.rfind("\r\nError " + std::string(c.message) + "\r\nCalled from ", 0), 0u)
        << what << ": " << r.error;
    // Nothing is built from a damaged table.
    EXPECT_FALSE(f.dir.Has("cr1.dbf")) << what;
    EXPECT_EQ(LyingIndexes(f.dir.path(), RunIndexTables()), std::vector<std::string>{}) << what;
  }
}

// cr as another program may leave it: its header counts none of the 6
// records on disk. The selection reads it by its length and marks 2 of
// them; the run closes it with a header that counts all 6.
TEST(TablesFromElsewhere, AHeaderThatCountsNoRecordsIsMadeTrueByTheSelection) {
  RuntimeFixture f;
  WriteCore(*f.rt, {"n1", "n2"});
  WriteCr(*f.rt, {{"n1", "ALPHA"},
                  {"n1", "ONCE"},
                  {"n2", "ALPHA"},
                  {"n2", "BETA"},
                  {"n1", "BETA"},
                  {"n2", "1994"}});
  std::string bytes = f.dir.Read("cr.dbf");
  bytes.replace(4, 4, std::string(4, '\0'));
  f.dir.Write("cr.dbf", bytes);
  const RunEnd r = RunOnTablesLeft(f.dir, "k.1knk");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(LyingTables(f.dir.path()), std::vector<std::string>{});
  EXPECT_EQ(Column(*f.rt, "cr", "JOURNALCR"),
            (std::vector<std::string>{"ALPHA", "*ONCE", "ALPHA", "BETA", "BETA", "*1994"}));
}

// cr with a memo field of its own, NOTE, between its other fields, whose
// texts lie in cr.dbt: cr1 and cr2 carry the texts into memo files of
// their own, as a copy of the records does, never references into cr's.
// At the threshold 40 the journals ALPHA and BETA stay in cr2, marked.
TEST(TablesFromElsewhere, MemoTextsOfCrReachCr1AndCr2) {
  RuntimeFixture f;
  WriteCore(*f.rt, {"n1", "n2"});
  std::vector<FieldDef> fields = CrFields();
  fields.insert(fields.begin() + 2, FieldDef{"NOTE", 'M', 10, 0});
  const struct {
    const char* nr;
    const char* journal;
    std::string note;
  } kRefs[] = {
      {"n1", "GAMMA", std::string(1500, 'g')},  // three blocks
      {"n2", "BETA", "beta of n2"},
      {"n1", "ONCE", "a name met once"},
      {"n2", "GAMMA", ""},
      {"n1", "ALPHA", std::string(511, 'a')},
      {"n2", "GAMMA", "gamma of n2"},
      {"n1", "BETA", std::string(700, 'b')},
      {"n2", "ALPHA", "alpha of n2"},
  };
  ASSERT_TRUE(Table::Create(f.rt->env(), "cr", fields));
  {
    std::unique_ptr<Table> cr = Table::Open(f.rt->env(), "cr");
    for (const auto& r : kRefs) {
      cr->Append();
      cr->PutRaw(cr->FieldIndex("NR"), r.nr);
      cr->PutRaw(cr->FieldIndex("JOURNALCR"), r.journal);
      cr->Put(cr->FieldIndex("NOTE"), std::string_view(r.note));
    }
  }
  const RunEnd r = RunOnTablesLeft(f.dir, "k40\rknk");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(BrokenMemoPointers(f.dir.path()), std::vector<std::string>{});
  // Each record as its mark, its name and its text.
  const auto notes = [&](const std::string& table) {
    std::vector<std::string> out;
    std::unique_ptr<Table> t = Table::Open(f.rt->env(), table);
    if (t == nullptr) return std::vector<std::string>{"(cannot open " + table + ")"};
    for (t->GoTop(); !t->Eof(); t->Skip(1)) {
      out.push_back((t->Deleted() ? "*" : "") + Trim(t->Raw(t->FieldIndex("JOURNALCR"))) + " " +
                    t->Text(t->FieldIndex("NOTE")));
    }
    return out;
  };
  const std::vector<std::string> gammas = {"GAMMA " + kRefs[0].note, "GAMMA ",
                                           "GAMMA gamma of n2"};
  EXPECT_EQ(notes("cr1"), gammas);
  std::vector<std::string> all = {"*ALPHA " + kRefs[4].note, "*ALPHA alpha of n2",
                                  "*BETA beta of n2", "*BETA " + kRefs[6].note};
  all.insert(all.end(), gammas.begin(), gammas.end());
  EXPECT_EQ(notes("cr2"), all);
}

// cr with a memo field NOTE of another width than 10, and its cr.dbt: cr1
// and cr2 are made with memo fields 10 wide, into which no such record
// fits. The table is damaged: the box names it, and nothing is built.
TEST(TablesFromElsewhere, AMemoFieldNotTenWideIsADamagedTable) {
  for (const int width : {0, 4, 8, 11}) {
    const std::string what = "width " + std::to_string(width);
    RuntimeFixture f;
    WriteCore(*f.rt, {"n1", "n2"});
    // NOTE is made a character field of the width, then a memo field.
    std::vector<FieldDef> fields = CrFields();
    fields.insert(fields.begin() + 2, FieldDef{"NOTE", 'C', std::max(width, 1), 0});
    ASSERT_TRUE(Table::Create(f.rt->env(), "cr", fields)) << what;
    std::string bytes = f.dir.Read("cr.dbf");
    bytes.pop_back();  // the end byte
    bytes[0] = static_cast<char>(kVersionMemo);
    bytes[32 + 2 * 32 + 11] = 'M';
    bytes[32 + 2 * 32 + 16] = static_cast<char>(width);
    fields[2].width = width;
    uint32_t length = 1;
    for (const FieldDef& d : fields) length += static_cast<uint32_t>(d.width);
    PutU16(&bytes[10], length);
    for (const char* nr : {"n1", "n2"}) {
      bytes += ' ';
      for (const FieldDef& d : fields) {
        std::string value = d.name == "NR"          ? nr
                            : d.name == "JOURNALCR" ? "ALPHA"
                            : d.name == "NOTE"      ? "1"
                                                    : "";
        if (d.name == "NOTE") value.insert(0, std::max(width - 1, 0), ' ');
        value.resize(static_cast<size_t>(d.width), ' ');
        bytes += value;
      }
    }
    bytes[4] = 2;  // the record count
    f.dir.Write("cr.dbf", bytes + '\x1A');
    f.dir.Write("cr.dbt", MemoFile::EncodeHeader(2) + "a note\x1A\x1A");
    const RunEnd r = RunOnTablesLeft(f.dir, "k.1knk");
    ExpectEndInDamagedCr(f, r, what);
  }
}

// cr with a memo field NOTE whose references another program stored as
// no block number: the table is damaged, the box names it as the first
// of them is read, and nothing is built. A blank reference is an empty
// text, as it was.
TEST(TablesFromElsewhere, AMemoReferenceThatIsNoBlockNumberIsADamagedTable) {
  const struct {
    const char* ref;
    bool damaged;
  } kCases[] = {{"-1", true}, {"x1", true}, {"", false}};
  for (const auto& c : kCases) {
    const std::string what = std::string("\"") + c.ref + "\"";
    RuntimeFixture f;
    WriteCore(*f.rt, {"n1", "n2"});
    std::vector<FieldDef> fields = CrFields();
    fields.insert(fields.begin() + 2, FieldDef{"NOTE", 'M', 10, 0});
    ASSERT_TRUE(Table::Create(f.rt->env(), "cr", fields)) << what;
    {
      std::unique_ptr<Table> cr = Table::Open(f.rt->env(), "cr");
      const int note = cr->FieldIndex("NOTE");
      for (const char* nr : {"n1", "n2"}) {
        for (const char* journal : {"ALPHA", "BETA"}) {
          cr->Append();
          cr->PutRaw(cr->FieldIndex("NR"), nr);
          cr->PutRaw(cr->FieldIndex("JOURNALCR"), journal);
          std::string ref(c.ref);
          ref.insert(0, 10 - ref.size(), ' ');
          cr->PutRaw(note, ref);
        }
      }
    }
    const RunEnd r = RunOnTablesLeft(f.dir, "k.1knk");
    if (!c.damaged) {
      EXPECT_EQ(r.code, 0) << what << ": " << r.error;
      EXPECT_EQ(r.error, "") << what;
      EXPECT_EQ(Column(*f.rt, "cr1", "NOTE"), std::vector<std::string>(4, "")) << what;
      continue;
    }
    ExpectEndInDamagedCr(f, r, what);
    EXPECT_EQ(LyingTables(f.dir.path()), std::vector<std::string>{}) << what;
  }
}

// Another program appended 35 records to core, of the 50 its header
// counts, without counting them. The run reads core by its length, and
// nr1.ntx covers all 85: core is closed with a header that counts them,
// so a reader that trusts the header finds every record the index points
// at. The appended documents cite nothing and make no rows.
TEST(TablesFromElsewhere, AnIndexOverRecordsTheHeaderDoesNotCountMakesTheHeaderCountThem) {
  RuntimeFixture f;
  std::vector<std::string> keys;
  for (int k = 1; k <= 85; ++k) keys.push_back("n" + std::to_string(k));
  WriteCore(*f.rt, keys);
  WriteCr(*f.rt, {{"n1", "ALPHA"}, {"n2", "ALPHA"}, {"n2", "BETA"}, {"n70", "BETA"}});
  std::string core = f.dir.Read("core.dbf");
  PutU32(&core[4], 50);
  f.dir.Write("core.dbf", core);
  const RunEnd r = RunOnTablesLeft(f.dir, "k.1knk");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(LyingTables(f.dir.path()), std::vector<std::string>{});
  EXPECT_EQ(LyingIndexes(f.dir.path(), RunIndexTables()), std::vector<std::string>{});
  EXPECT_EQ(ReadDbfCounts(f.dir.File("core.dbf")).header_count, 85u);
  EXPECT_EQ(Records(*f.rt, "matrix"),
            (std::vector<std::string>{"     1     0", "     1     1", "     0     1"}));
}

}  // namespace
}  // namespace vellorin
