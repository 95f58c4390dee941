// GENERATE: the layouts read back from the files it makes and as it gives
// them to others, the emptying of the tables of an earlier run, and what
// it leaves behind.
#include "convert/generate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// "NR C8 AU C80 AUNR N4": each field as name, type and width (decimals
// are shown only when there are some).
std::string Layout(const std::vector<FieldDef>& fields) {
  std::string out;
  for (const FieldDef& f : fields) {
    if (!out.empty()) out += ' ';
    out += f.name + ' ' + f.type + std::to_string(f.width);
    if (f.decimals != 0) out += "." + std::to_string(f.decimals);
  }
  return out;
}

TEST(GenerateTest, TablesHaveTheirLayouts) {
  static const struct {
    const char* table;
    const char* layout;
    uint32_t record_length;
  } kCases[] = {
      {"data", "DATA C210 FIELDN C3", 214},
      {"au", "NR C8 AU C80 AUNR N4", 93},
      {"af", "NR C8 AU C80 AUNR N4", 93},
      {"em", "NR C8 AU C80 AUNR N4", 93},
      {"cs", "NR C8 CSNR N6 CS C254 COUNTRY C80", 349},
      {"cr", "NR C8 CR C254 RAU C254 RPY N5 JOURNALCR C40 DOI C90", 652},
      {"core",
       "NR C8 TI C254 SO C154 SE C154 LA C10 DT C50 AB M10 SN C15 PU C50 TC N6 "
       "BP C10 EP C10 PG C3 J9 C40 PY C10 PD C12 VL C10 IS C5 DOI C90 UT C30 "
       "PMID C10 RP C254 DE C254 NREF N5 WC C254 SC C254 ID C254 FU C254 "
       "FU_LONG M10 FX C254 FX_LONG M10 Z9 N6 U1 N6 U2 N6 GA C10 CR C80",
       2853},
      {"csau", "NR C8 AFNR N6 CSNR N6", 21},
  };
  RuntimeFixture f;
  Generate(*f.rt);
  for (const auto& c : kCases) {
    auto t = Table::Open(f.rt->env(), c.table);
    ASSERT_NE(t, nullptr) << c.table;
    EXPECT_EQ(Layout(t->Fields()), c.layout) << c.table;
    // The layout the tests and benchmarks make these tables with.
    EXPECT_EQ(Layout(ConversionFields(c.table)), c.layout) << c.table;
    EXPECT_EQ(t->RecordLength(), c.record_length) << c.table;
    EXPECT_EQ(t->RecCount(), 0) << c.table;
  }
  const std::string core = f.dir.Read("core.dbf");
  EXPECT_EQ(static_cast<unsigned char>(core[0]), 0x83);
  EXPECT_EQ(core.size(), 32u + 36 * 32 + 2 + 1);  // header and end byte
  EXPECT_EQ(f.dir.Read("core.dbt").size(), 512u);
  EXPECT_EQ(static_cast<unsigned char>(f.dir.Read("data.dbf")[0]), 0x03);
}

TEST(GenerateTest, TablesOfAnEarlierRunAreEmptiedAndNothingIsLeftOpen) {
  RuntimeFixture f;
  Runtime& rt = *f.rt;
  Generate(rt);
  // An earlier run's tables with records and memo texts, and a structure
  // table it left with a row that must not reach any layout.
  rt.areas().Use("core");
  Table* core = rt.areas().Current();
  core->Append();
  core->Put(core->FieldIndex("NR"), std::string_view("n1"));
  core->Put(core->FieldIndex("AB"), std::string_view(std::string(2000, 'a')));
  rt.areas().Select(2);
  rt.areas().Use("cr");
  rt.areas().Current()->Append();
  rt.CloseAll();
  ASSERT_GT(f.dir.Read("core.dbt").size(), 512u);
  rt.areas().Create("temp", {{"FIELD_NAME", 'C', 10}, {"FIELD_TYPE", 'C', 1},
                             {"FIELD_LEN", 'N', 3}, {"FIELD_DEC", 'N', 3}}, true);
  Table* stale = rt.areas().Current();
  stale->Append();
  stale->Put(0, std::string_view("stale"));
  stale->Put(1, std::string_view("c"));
  stale->Put(2, Number::Whole(5));
  rt.CloseAll();
  rt.Assign("VTHRESH", Number::Whole(1));

  Generate(rt);
  for (const char* name : {"core", "cr", "data"}) {
    auto t = Table::Open(rt.env(), name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->RecCount(), 0) << name;
    EXPECT_EQ(t->FieldIndex("STALE"), -1) << name;
  }
  EXPECT_EQ(f.dir.Read("core.dbt").size(), 512u);
  EXPECT_FALSE(f.dir.Has("temp.dbf"));
  for (int area = 1; area <= WorkAreas::kMaxAreas; ++area) {
    EXPECT_EQ(rt.areas().At(area), nullptr) << area;
  }
  EXPECT_EQ(rt.areas().CurrentArea(), 1);
  EXPECT_EQ(rt.vars().Find("VTHRESH"), nullptr);
}

TEST(GenerateTest, TableThatCannotBeMadeGoesToTheFailureHandler) {
  RuntimeFixture f;
  f.fs.ForbidCreate("cs.dbf");
  f.keys.Type("q");
  try {
    Generate(*f.rt);
    FAIL() << "Quit did not end the run";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 1);
    EXPECT_NE(exit.error_text.find("Create error: cs.dbf"), std::string::npos) << exit.error_text;
    EXPECT_NE(exit.error_text.find("Called from GENERATE("), std::string::npos) << exit.error_text;
  }
  // The tables before it were made.
  EXPECT_TRUE(f.dir.Has("em.dbf"));
  EXPECT_FALSE(f.dir.Has("cr.dbf"));
}

}  // namespace
}  // namespace vellorin
