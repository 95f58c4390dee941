// The memo and index files beside a table on a disk that fills or fails:
// whatever write fails, every memo pointer of the table on disk reads a
// whole text, a table with memo fields keeps its memo file, and every
// index file is whole and true to its table, or absent.
#include <gtest/gtest.h>

#include "tables/faulty_file_system.h"
#include "tables/table.h"
#include "tables/table_test_support.h"
#include "tests/support/end_checks.h"
#include "tests/support/pointer_checks.h"

namespace vellorin {
namespace {

// Records of 781 bytes: the table writes its changes every 1342 records,
// the memo file (a block per text) every 2048 texts.
const std::vector<FieldDef> kMemoFields = {
    {"NR", 'C', 8, 0}, {"PAD", 'C', 254, 0}, {"PAD2", 'C', 254, 0},
    {"PAD3", 'C', 254, 0}, {"AB", 'M', 10, 0}};
const std::vector<FieldDef> kAuFields = {{"NR", 'C', 8, 0}, {"AU", 'C', 80, 0}};

using CompanionFilesTest = TableTest;

// Appends `n` records, each with a text of its own, until a failure
// unwinds ("Quit") or all are there.
void AppendTexts(Table& t, int n) {
  for (int r = 1; r <= n; ++r) {
    t.Append();
    t.Put(0, std::string_view("n" + std::to_string(r)));
    t.Put(4, std::string_view("abstract " + std::to_string(r) + std::string(190, 'a')));
  }
}

TEST_F(CompanionFilesTest, MemoPointersOnDiskReadWholeTextsWhereverTheDiskFails) {
  const struct {
    const char* file;  // whose k-th write fails
    int k;
    bool fills;  // the disk fills there (else every write fails from there)
    bool quit;
  } kCases[] = {
      {"m.dbt", 1, true, false}, {"m.dbt", 2, true, false}, {"m.dbt", 3, true, true},
      {"m.dbt", 2, false, false}, {"m.dbf", 1, true, false}, {"m.dbf", 2, true, true},
      {"m.dbf", 3, false, false},
  };
  for (const auto& c : kCases) {
    const std::string what = std::string(c.file) + " write " + std::to_string(c.k);
    FaultyFileSystem faulty(*fs_);
    TableEnv env{faulty, clock_, sink_};
    sink_.raised.clear();
    struct Quit {};
    sink_.on_raise = [&](const Failure&) {
      if (c.quit) throw Quit{};
    };
    ASSERT_TRUE(Table::Create(env, "m", kMemoFields)) << what;
    auto t = Table::Open(env, "m");
    if (c.fills) {
      faulty.FillDiskAtWrite(c.k, c.file);
    } else {
      faulty.FailWriteNumber(c.k, ENOSPC, c.file);
    }
    try {
      AppendTexts(*t, 5000);
    } catch (const Quit&) {
    }
    t.reset();
    sink_.on_raise = nullptr;
    ASSERT_FALSE(sink_.raised.empty()) << what;
    EXPECT_EQ(sink_.raised[0].file_name, c.file) << what;
    EXPECT_EQ(sink_.raised[0].code, 1011) << what;
    EXPECT_EQ(LyingTables(dir_.path()), std::vector<std::string>{}) << what;
    EXPECT_EQ(BrokenMemoPointers(dir_.path()), std::vector<std::string>{}) << what;
  }
}

// The memo file cannot be made, or its header cannot be written, and the
// answer gives up or unwinds: the table file goes with it.
TEST_F(CompanionFilesTest, TableWhoseMemoFileIsNotMadeIsRemoved) {
  for (const bool quit : {false, true}) {
    for (const bool forbidden : {true, false}) {
      FaultyFileSystem faulty(*fs_);
      TableEnv env{faulty, clock_, sink_};
      struct Quit {};
      sink_.on_raise = [&](const Failure&) {
        if (quit) throw Quit{};
      };
      if (forbidden) {
        faulty.ForbidCreate("m.dbt");
      } else {
        faulty.FillDiskAtWrite(1, "m.dbt");
      }
      try {
        EXPECT_FALSE(Table::Create(env, "m", kMemoFields));
      } catch (const Quit&) {
      }
      EXPECT_FALSE(Exists("m.dbf")) << "quit " << quit << ", forbidden " << forbidden;
      EXPECT_FALSE(Exists("m.dbt")) << "quit " << quit << ", forbidden " << forbidden;
    }
  }
}

TEST_F(CompanionFilesTest, IndexFileIsWholeAndTrueToItsTableOrAbsent) {
  const std::map<std::string, std::vector<std::string>> kIndexOf = {{"a.ntx", {"a.dbf"}}};
  const struct {
    const char* what;
    // Builds a.ntx over the open table a, arming the disk on the way.
    std::function<void(Table&, FaultyFileSystem&)> steps;
  } kCases[] = {
      {"the index's own write fills the disk",
       [](Table& t, FaultyFileSystem& disk) {
         for (int r = 0; r < 20000; ++r) t.Append();
         t.GoTop();
         disk.FillDiskAtWrite(2, "a.ntx");
         t.CreateIndex("a", "au");
       }},
      {"appends after the index is built do not reach the disk",
       [](Table& t, FaultyFileSystem& disk) {
         t.CreateIndex("a", "au");
         disk.FillDiskAtWrite(2, "a.dbf");
         for (int r = 0; r < 30000; ++r) {
           t.Append();
           t.Put(1, std::string_view(std::to_string(r % 97)));
         }
       }},
      {"the header cannot be rewritten, the table is cut back",
       [](Table& t, FaultyFileSystem& disk) {
         for (int r = 0; r < 10; ++r) t.Append();
         t.CreateIndex("a", "au");
         t.ClearIndexes();
         t.Append();
         disk.FailWriteNumber(1);
       }},
  };
  for (const auto& c : kCases) {
    std::filesystem::remove(dir_.path() + "/a.ntx");
    FaultyFileSystem faulty(*fs_);
    TableEnv env{faulty, clock_, sink_};
    sink_.raised.clear();
    ASSERT_TRUE(Table::Create(env, "a", kAuFields));
    auto t = Table::Open(env, "a");
    c.steps(*t, faulty);
    t->Close();
    EXPECT_FALSE(sink_.raised.empty()) << c.what;
    EXPECT_EQ(LyingTables(dir_.path()), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(LyingIndexes(dir_.path(), kIndexOf), std::vector<std::string>{}) << c.what;
  }
}

}  // namespace
}  // namespace vellorin
