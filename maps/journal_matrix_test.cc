// Journal numbering and the document-by-journal matrix, run after the
// selection on made-up core and cr tables: words, the structure rows, the
// matrix bytes, the work areas left open, and the abort beyond 1024
// journals.
#include "maps/journal_matrix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "maps/journal_selection.h"
#include "maps/journal_tables_test_support.h"
#include "tables/transfer.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

using Names = std::vector<std::string>;

// Selection at threshold 0, then the numbering and matrix; `result` is
// what the stage returned. Tables stay open.
struct MatrixRun {
  MatrixRun(const std::vector<std::string>& documents, const std::vector<CitedRef>& refs) {
    Runtime::Procedure main(rt(), "MAIN");
    WriteCore(rt(), documents);
    WriteCr(rt(), refs);
    rt().Assign("VTHRESH", Number::WithForm(0, 10, 1));
    SelectCitedJournals(rt());
    result = BuildJournalMatrix(rt());
  }
  Runtime& rt() { return *f.rt; }
  // The matrix records as stored: deletion flag, then the cells.
  Names MatrixRecords() {
    rt().CloseAll();
    Names out;
    std::unique_ptr<Table> m = Table::Open(rt().env(), "matrix");
    if (m == nullptr) return {"(no matrix)"};
    for (m->GoTop(); !m->Eof(); m->Skip(1)) out.emplace_back(m->Record());
    return out;
  }

  RuntimeFixture f;
  bool result = false;
};

std::vector<std::string> DocumentKeys(int count) {
  std::vector<std::string> keys;
  for (int i = 1; i <= count; ++i) keys.push_back("n" + std::to_string(i));
  return keys;
}

// Every journal of the list cited twice by document n1.
std::vector<CitedRef> EachTwice(int journals) {
  std::vector<CitedRef> refs;
  for (int j = 0; j < journals; ++j) {
    const std::string name = "J" + std::to_string(100000 + j);
    refs.push_back({"n1", name});
    refs.push_back({"n1", name});
  }
  return refs;
}

// After the selection cr1 holds (n1 ANNU), (n2 ANNU), (n1 J APPL) twice
// and (n10 J APPL), in that order.
const std::vector<CitedRef> kWorkedExample = {{"n1", "J APPL TEXT STUD"},
                                              {"n3", "V45"},
                                              {"n4", "1994"},
                                              {"n1", "ANNU REP STAT"},
                                              {"n1", "J APPL TEXT STUD"},
                                              {"n5", ""},
                                              {"n6", "ZEITSCHR KLEIN"},
                                              {"n10", "J APPL TEXT STUD"},
                                              {"n2", "ANNU REP STAT"},
                                              {"n7", "V45"},
                                              {"n8", "BRIT J LOOM"}};

TEST(JournalMatrixTest, TenDocumentsGiveThreeRows) {
  MatrixRun run(DocumentKeys(10), kWorkedExample);
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.MatrixRecords(), (Names{"      1     2", "            1", "      1      "}));
  EXPECT_EQ(Column(run.rt(), "words", "VAR"), (Names{"v1", "v2"}));
  EXPECT_EQ(Column(run.rt(), "words", "WORD"), (Names{"ANNU REP STAT", "J APPL TEXT STUD"}));
  EXPECT_EQ(Column(run.rt(), "temp", "FIELD_NAME"), (Names{"v1", "v2"}));
  EXPECT_EQ(Column(run.rt(), "temp", "FIELD_TYPE"), (Names{"n", "n"}));
  EXPECT_EQ(Column(run.rt(), "temp", "FIELD_LEN"), (Names{"  6", "  6"}));
  EXPECT_EQ(Column(run.rt(), "temp", "FIELD_DEC"), (Names{"", ""}));
  std::unique_ptr<Table> matrix = Table::Open(run.rt().env(), "matrix");
  ASSERT_EQ(matrix->FieldCount(), 2);
  EXPECT_EQ(matrix->Field(0).name, "V1");
  EXPECT_EQ(matrix->Field(1).type, 'N');
  EXPECT_EQ(matrix->Field(1).width, 6);
  std::unique_ptr<Table> words = Table::Open(run.rt().env(), "words");
  ASSERT_EQ(words->FieldCount(), 2);
  EXPECT_EQ(words->Field(0).name + words->Field(0).type + std::to_string(words->Field(0).width),
            "VARC5");
  EXPECT_EQ(words->Field(1).name + words->Field(1).type + std::to_string(words->Field(1).width),
            "WORDC40");
  EXPECT_TRUE(run.f.dir.Has("word.ntx"));
  EXPECT_TRUE(run.f.dir.Has("nr2.ntx"));
}

TEST(JournalMatrixTest, LeavesFourAreasForTheLabelFile) {
  MatrixRun run(DocumentKeys(10), kWorkedExample);
  WorkAreas& areas = run.rt().areas();
  EXPECT_EQ(areas.CurrentArea(), 1);
  const struct {
    int area;
    const char* alias;
    bool indexed;
  } kAreas[] = {{1, "CORE", true}, {2, "CR1", true}, {3, "MATRIX", false}, {4, "WORDS", true}};
  for (const auto& a : kAreas) {
    ASSERT_NE(areas.At(a.area), nullptr) << a.area;
    EXPECT_EQ(areas.At(a.area)->Alias(), a.alias);
    EXPECT_EQ(areas.At(a.area)->Indexed(), a.indexed) << a.alias;
  }
  EXPECT_TRUE(areas.At(1)->Eof());
  // cr1 is in document order now.
  Table* cr1 = areas.At(2);
  cr1->GoTop();
  EXPECT_EQ(Trim(cr1->Raw(cr1->FieldIndex("NR"))), "n1");
  cr1->GoBottom();
  EXPECT_EQ(Trim(cr1->Raw(cr1->FieldIndex("NR"))), "n2");
}

TEST(JournalMatrixTest, RowsFollowTheByteOrderOfTheDocumentKeys) {
  // Document i cites journal X i times, so each row names its document;
  // documents 3 and 30 also cite journal Y.
  std::vector<CitedRef> refs;
  for (int i = 1; i <= 100; ++i) {
    for (int k = 0; k < i; ++k) refs.push_back({"n" + std::to_string(i), "X"});
  }
  refs.push_back({"n3", "Y"});
  refs.push_back({"n30", "Y"});
  MatrixRun run(DocumentKeys(101), refs);
  Names want;
  Names keys = DocumentKeys(100);
  std::sort(keys.begin(), keys.end());  // n1, n10, n100, n11, ..., n2, ...
  for (const std::string& k : keys) {
    const std::string count = std::string(6 - (k.size() - 1), ' ') + k.substr(1);
    want.push_back(" " + count + (k == "n3" || k == "n30" ? "     1" : "      "));
  }
  EXPECT_EQ(run.MatrixRecords(), want);
}

TEST(JournalMatrixTest, AtMostTenTwentyFourJournals) {
  MatrixRun run({"n1"}, EachTwice(1024));
  EXPECT_TRUE(run.result);
  const Names rows = run.MatrixRecords();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(
      rows[0], " " + [] {
        std::string cells;
        for (int j = 0; j < 1024; ++j) cells += "     2";
        return cells;
      }());
  std::unique_ptr<Table> matrix = Table::Open(run.rt().env(), "matrix");
  EXPECT_EQ(matrix->FieldCount(), 1024);
  EXPECT_EQ(matrix->Field(1023).name, "V1024");
}

TEST(JournalMatrixTest, MoreThanTenTwentyFourJournalsEndTheRun) {
  RuntimeFixture f;
  // A matrix of an earlier run must not survive the abort.
  ASSERT_TRUE(Table::Create(f.rt->env(), "matrix", {{"V1", 'N', 6, 0}}));
  f.keys.Type("x");
  Runtime::Procedure main(*f.rt, "MAIN");
  WriteCore(*f.rt, {"n1"});
  WriteCr(*f.rt, EachTwice(1025));
  f.rt->Assign("VTHRESH", Number::WithForm(0, 10, 1));
  SelectCitedJournals(*f.rt);
  EXPECT_FALSE(BuildJournalMatrix(*f.rt));
  const Screen& screen = f.console.screen();
  const Names want = {"",
                      "      This routine can process not more than 1024 cited journal names.",
                      "      Consider raising the threshold and return with a lower number.",
                      "      This run now terminates.",
                      "",
                      "Press any key to continue...x"};
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(Trim(screen.RowText(row)), want[static_cast<size_t>(row - 1)]) << row;
  }
  EXPECT_EQ(f.keys.pending(), 0u);
  for (int a = 1; a <= WorkAreas::kMaxAreas; ++a) EXPECT_EQ(f.rt->areas().At(a), nullptr);
  EXPECT_FALSE(f.dir.Has("matrix.dbf"));
  EXPECT_EQ(Column(*f.rt, "words", "VAR").size(), 1025u);
  EXPECT_EQ(Column(*f.rt, "temp", "FIELD_NAME").back(), "v1025");
}

// The numbering and matrix step by step with table operations alone: a
// seek per document and per reference, one count added per reference. The
// reference the row-at-a-time version must match byte for byte.
void AppendRow(Table& t, std::initializer_list<Value> values) {
  t.Append();
  int f = 0;
  for (const Value& v : values) t.Put(f++, v);
}

void MatrixStepByStep(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  areas.Select(4);
  CreateStructureTable(areas, "temp");
  AppendRow(*areas.Current(), {std::string("var"), std::string("c"), Number::Whole(5)});
  AppendRow(*areas.Current(), {std::string("word"), std::string("c"), Number::Whole(40)});
  CreateFromStructure(areas, "words", "temp");
  Table& words = *areas.Current();
  words.CreateIndex("word", "word");
  areas.Select(3);
  CreateStructureTable(areas, "temp");
  Table& temp = *areas.Current();
  Table& cr1 = *areas.At(2);
  const int j = cr1.FieldIndex("JOURNALCR"), nr = cr1.FieldIndex("NR");
  for (int n = 1; !cr1.Eof(); ++n) {
    const std::string name(cr1.Raw(j)), var = "v" + LTrim(Str(Number::Whole(n)));
    AppendRow(words, {var, name});
    AppendRow(temp, {var, std::string("n"), Number::Whole(6)});
    while (!cr1.Eof() && std::string(cr1.Raw(j)) == name) cr1.Skip(1);
  }
  CreateFromStructure(areas, "matrix", "temp");
  Table& matrix = *areas.Current();
  cr1.GoTop();
  cr1.CreateIndex("nr2", "nr");
  Table& core = *areas.At(1);
  for (core.GoTop(); !core.Eof(); core.Skip(1)) {
    const std::string key(core.Raw(0));
    cr1.Seek(key);
    if (!cr1.Found()) continue;
    matrix.Append();
    for (; !cr1.Eof() && std::string(cr1.Raw(nr)) == key; cr1.Skip(1)) {
      words.Seek(cr1.Raw(j));
      const int f = matrix.FieldIndex(Trim(words.Raw(0)));
      matrix.Put(f, Add(matrix.Num(f), Number::Whole(1)));
    }
  }
  areas.Select(1);
}

TEST(JournalMatrixTest, MatchesTheStepByStepCountByteForByte) {
  std::mt19937 random(9);
  std::vector<CitedRef> refs;
  for (int i = 0; i < 4000; ++i) {
    const int journal = static_cast<int>(random() % 40) * static_cast<int>(random() % 3);
    refs.push_back({"n" + std::to_string(1 + random() % 150), "J " + std::to_string(journal)});
  }
  MatrixRun fast(DocumentKeys(200), refs);
  RuntimeFixture slow;
  {
    Runtime::Procedure main(*slow.rt, "MAIN");
    WriteCore(*slow.rt, DocumentKeys(200));
    WriteCr(*slow.rt, refs);
    slow.rt->Assign("VTHRESH", Number::WithForm(0, 10, 1));
    SelectCitedJournals(*slow.rt);
    MatrixStepByStep(*slow.rt);
  }
  EXPECT_EQ(fast.rt().areas().CurrentArea(), slow.rt->areas().CurrentArea());
  fast.rt().CloseAll();
  slow.rt->CloseAll();
  for (const char* file : {"words.dbf", "temp.dbf", "matrix.dbf", "word.ntx", "nr2.ntx"}) {
    EXPECT_EQ(fast.f.dir.Read(file), slow.dir.Read(file)) << file;
  }
  EXPECT_EQ(Column(fast.rt(), "matrix", "V1").size(), 150u);
}

// cr1 and core as the stage may meet them from elsewhere: cr1 written out
// of name order with its name index, core with or without its key index.
// Each is walked in its own order, as the step-by-step version walks it.
TEST(JournalMatrixTest, TablesInAnotherOrderAreWalkedInTheirOrder) {
  const std::vector<CitedRef> refs = {{"n2", "ZETA"}, {"n1", "ALPHA"}, {"n10", "ZETA"},
                                      {"n1", "MID"},  {"n3", "ALPHA"}, {"n2", "ALPHA"},
                                      {"n10", "MID"}, {"n1", "ZETA"}};
  for (const bool core_indexed : {false, true}) {
    for (const bool cr1_indexed : {false, true}) {
      RuntimeFixture fast, slow;
      for (RuntimeFixture* f : {&fast, &slow}) {
        Runtime& rt = *f->rt;
        Runtime::Procedure main(rt, "MAIN");
        WriteCore(rt, {"n3", "n10", "n1", "n4", "n2"});
        WriteCr(rt, refs);
        std::filesystem::rename(f->dir.File("cr.dbf"), f->dir.File("cr1.dbf"));
        WorkAreas& areas = rt.areas();
        areas.Select(1);
        ASSERT_TRUE(areas.Use("core"));
        if (core_indexed) areas.Current()->CreateIndex("nr1", "nr");
        areas.Select(2);
        ASSERT_TRUE(areas.Use("cr1"));
        if (cr1_indexed) areas.Current()->CreateIndex("jcr", "journalcr");
        if (f == &fast) {
          EXPECT_TRUE(BuildJournalMatrix(rt));
        } else {
          MatrixStepByStep(rt);
        }
        rt.CloseAll();
      }
      for (const char* file : {"words.dbf", "temp.dbf", "matrix.dbf", "word.ntx", "nr2.ntx"}) {
        EXPECT_EQ(fast.dir.Read(file), slow.dir.Read(file))
            << file << (core_indexed ? ", core indexed" : "")
            << (cr1_indexed ? ", cr1 indexed" : "");
      }
    }
  }
}

// Document keys wider than 8 that share their first 8 bytes, keys that
// begin other keys, and a core whose NR is not as wide as cr's, as other
// programs may make them: each document gets the row that a seek for its
// key and an exact comparison give, step by step.
TEST(JournalMatrixTest, DocumentKeysCompareAtTheirTablesOwnWidths) {
  const std::vector<std::string> documents = {"doc0000002", "doc0000001", "doc00000010",
                                              "doc000000",  "d1",         "doc00000"};
  const std::vector<CitedRef> refs = {
      {"doc0000001", "ALPHA"}, {"doc0000002", "BETA"},   {"doc0000001", "BETA"},
      {"doc0000001", "ALPHA"}, {"doc0000002", "BETA"},   {"doc00000010", "ALPHA"},
      {"doc000000", "GAMMA"},  {"d1", "GAMMA"},          {"doc000000", "ALPHA"}};
  const struct {
    int core, cr;
  } kWidths[] = {{8, 8},   {9, 9},   {10, 10}, {11, 11}, {16, 16},
                 {10, 8},  {8, 10},  {10, 11}, {11, 10}, {2, 10}};
  for (const auto& w : kWidths) {
    RuntimeFixture fast, slow;
    for (RuntimeFixture* f : {&fast, &slow}) {
      Runtime& rt = *f->rt;
      Runtime::Procedure main(rt, "MAIN");
      WriteCore(rt, documents, w.core);
      WriteCr(rt, refs, w.cr);
      rt.Assign("VTHRESH", Number::WithForm(0, 10, 1));
      SelectCitedJournals(rt);
      if (f == &fast) {
        EXPECT_TRUE(BuildJournalMatrix(rt));
      } else {
        MatrixStepByStep(rt);
      }
      rt.CloseAll();
    }
    for (const char* file : {"words.dbf", "matrix.dbf", "nr2.ntx"}) {
      EXPECT_EQ(fast.dir.Read(file), slow.dir.Read(file))
          << file << ", NR " << w.core << " wide in core, " << w.cr << " in cr";
    }
  }
}

TEST(JournalMatrixTest, NoJournalGivesAMatrixWithoutFields) {
  MatrixRun run(DocumentKeys(3), {{"n1", "ONCE"}, {"n2", "1994"}, {"n2", "1994"}});
  EXPECT_TRUE(run.result);
  ASSERT_NE(run.rt().areas().At(3), nullptr);
  EXPECT_EQ(run.rt().areas().At(3)->FieldCount(), 0);
  EXPECT_TRUE(run.MatrixRecords().empty());
  EXPECT_TRUE(Column(run.rt(), "words", "VAR").empty());
  EXPECT_TRUE(Column(run.rt(), "temp", "FIELD_NAME").empty());
}

}  // namespace
}  // namespace vellorin
