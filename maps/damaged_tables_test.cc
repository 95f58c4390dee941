// Whole runs whose conversion is skipped, so the journal maps work on the
// tables an earlier run left, one of which has lost a field or has been
// widened in another program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "maps/program.h"
#include "maps/tables_left_run_test_support.h"
#include "tests/support/end_checks.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// The sample converted, the threshold 0.1: the tables a later run finds.
RunEnd Convert(const TempDir& dir) {
  std::filesystem::copy_file(kSampleExport, dir.File("data.txt"));
  KeysWithAction keys("k.1kk", 0, nullptr);
  return RunWithKeys(dir, keys);
}

// Renames the field `field` of a table file to "XX".
void DamageField(const TempDir& dir, const std::string& table, const std::string& field) {
  std::string bytes = dir.Read(table);
  std::string name(11, '\0');
  name.replace(0, field.size(), field);
  for (size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\x0D'; at += 32) {
    if (bytes.compare(at, 11, name) == 0) {
      bytes.replace(at, 11, std::string("XX") + std::string(9, '\0'));
      dir.Write(table, bytes);
      return;
    }
  }
  FAIL() << table << " has no field " << field;
}

// The field is read by name as the maps begin to work on its table: the
// failure of an unknown name is the one message, raised before a record
// is read through it, and nothing is built from that table.
TEST(DamagedTables, AFieldMissingFromATableLeftByAnEarlierRunIsAnUnknownName) {
  const struct {
    const char* table;
    const char* field;
  } kCases[] = {
      {"cr.dbf", "NR"},  // read for the journal numbering, and the key of nr2.ntx
      {"cr.dbf", "JOURNALCR"},
      {"core.dbf", "NR"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    const RunEnd first = Convert(dir);
    ASSERT_EQ(first.code, 0) << first.error;
    DamageField(dir, c.table, c.field);
    std::filesystem::remove(dir.File("words.dbf"));
    const RunEnd r = RunOnTablesLeft(dir);
    const std::string want = "\r\nError BASE/1003  Variable does not exist: " +
                             std::string(c.field) + "\r\nCalled from ";
    EXPECT_EQ(r.code, 1) << c.table << " " << c.field;
    EXPECT_EQ(Messages(r.error), 1) << r.error;
    EXPECT_EQ(r.error.rfind(want, 0), 0u) << c.table << " " << c.field << ": " << r.error;
    if (dir.Has("words.dbf")) {
      EXPECT_EQ(ReadDbfCounts(dir.File("words.dbf")).whole_records, 0u)
          << c.table << " " << c.field << ": journals numbered from a missing field";
    }
  }
}

// cr.dbf as another program may leave it: CR 300 wide and RAU 257 (a
// character field's width has a high byte), each filled beyond 255 bytes.
// Each value is its old text, a bar and the old text again as often as
// it fits, so a shifted or cut field shows.
std::string Widened(std::string_view value, size_t width) {
  const std::string text = Trim(value);
  std::string out = text + "|";
  while (!text.empty() && out.size() < width) out += text;
  out.resize(width, ' ');
  return out;
}

struct Reference {
  std::string nr, cr, rau, journal;
  bool operator==(const Reference&) const = default;
};

std::vector<Reference> References(Runtime& rt, const std::string& table) {
  std::vector<Reference> out;
  std::unique_ptr<Table> t = Table::Open(rt.env(), table);
  if (t == nullptr) return out;
  const int nr = t->FieldIndex("NR"), cr = t->FieldIndex("CR"), rau = t->FieldIndex("RAU"),
            journal = t->FieldIndex("JOURNALCR");
  for (t->GoTop(); !t->Eof(); t->Skip(1)) {
    out.push_back({std::string(t->Raw(nr)), std::string(t->Raw(cr)), std::string(t->Raw(rau)),
                   std::string(t->Raw(journal))});
  }
  return out;
}

TEST(DamagedTables, ATableWithFieldsWiderThan255IsReadAndCopiedWhole) {
  RuntimeFixture f;
  const RunEnd first = Convert(f.dir);
  ASSERT_EQ(first.code, 0) << first.error;
  Runtime& rt = *f.rt;
  // What the maps kept of the sample, widened as cr.dbf is widened below.
  std::vector<Reference> want = References(rt, "cr1");
  ASSERT_GT(want.size(), 10u);
  for (Reference& r : want) r.cr = Widened(r.cr, 300), r.rau = Widened(r.rau, 257);

  std::vector<FieldDef> fields;
  {
    std::unique_ptr<Table> old = Table::Open(rt.env(), "cr");
    ASSERT_NE(old, nullptr);
    fields = old->Fields();
    for (FieldDef& d : fields) d.width = d.name == "CR" ? 300 : d.name == "RAU" ? 257 : d.width;
    ASSERT_TRUE(Table::Create(rt.env(), "wide", fields));
    std::unique_ptr<Table> wide = Table::Open(rt.env(), "wide");
    for (old->GoTop(); !old->Eof(); old->Skip(1)) {
      wide->Append();
      for (int k = 0; k < old->FieldCount(); ++k) {
        const auto width = static_cast<size_t>(fields[static_cast<size_t>(k)].width);
        wide->PutRaw(k, width == old->Raw(k).size() ? std::string(old->Raw(k))
                                                    : Widened(old->Raw(k), width));
      }
      if (old->Deleted()) wide->Delete();
    }
    wide->Close();
  }
  std::filesystem::rename(f.dir.File("wide.dbf"), f.dir.File("cr.dbf"));
  const RunEnd r = RunOnTablesLeft(f.dir, "k.1knk");  // a key for the statistics screen
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(r.error, "");
  std::unique_ptr<Table> cr1 = Table::Open(rt.env(), "cr1");
  ASSERT_NE(cr1, nullptr);
  EXPECT_EQ(cr1->Fields().size(), fields.size());
  for (size_t k = 0; k < fields.size(); ++k) {
    EXPECT_EQ(cr1->Field(static_cast<int>(k)).width, fields[k].width) << fields[k].name;
  }
  cr1->Close();
  EXPECT_EQ(References(rt, "cr1"), want);
}

}  // namespace
}  // namespace vellorin
