// Runs of whole records: walks that read the file many records at a time,
// and appends written at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tables/dbf_format.h"
#include "tables/faulty_file_system.h"
#include "tables/table.h"
#include "tables/table_test_support.h"

namespace vellorin {
namespace {

// Two fields, wide enough that a few thousand records cross the walk's
// windows.
const std::vector<FieldDef> kFields = {{"KEY", 'C', 10, 0}, {"TEXT", 'C', 2000, 0}};

// Record r as the table stores it, deletion flag first.
std::string RecordOf(int r, bool marked = false) {
  std::string key = std::to_string(r % 7) + "-" + std::to_string(r);
  std::string text = "text of " + std::to_string(r) + std::string(static_cast<size_t>(r % 50), 'x');
  key.resize(10, ' ');
  text.resize(2000, ' ');
  return (marked ? "*" : " ") + key + text;
}

class TableRunsTest : public TableTest {
 protected:
  // A table made one record at a time; records whose number is divisible
  // by 5 are marked.
  std::unique_ptr<Table> Filled(TableEnv& env, const std::string& name, int count) {
    EXPECT_TRUE(Table::Create(env, name, kFields));
    std::unique_ptr<Table> t = Table::Open(env, name);
    for (int r = 1; r <= count; ++r) {
      t->Append();
      t->PutData(RecordOf(r).substr(1));
      if (r % 5 == 0) t->Delete();
    }
    return t;
  }

  // The records a walk gives, and whether they came in order, each run
  // right after the one before.
  static std::vector<std::string> Walk(Table& t, int64_t first, int64_t last, bool* in_order) {
    std::vector<std::string> seen;
    int64_t next = std::max<int64_t>(first, 1);
    *in_order = true;
    t.ScanRecords(first, last, [&](int64_t from, const char* records, size_t n) {
      *in_order = *in_order && from == next;
      next = from + static_cast<int64_t>(n);
      for (size_t i = 0; i < n; ++i) {
        seen.emplace_back(records + i * t.RecordLength(), t.RecordLength());
      }
    });
    return seen;
  }

  FaultyFileSystem faulty_{*fs_};
  TableEnv faulty_env_{faulty_, clock_, sink_};
};

TEST_F(TableRunsTest, WalkSeesEveryRecordAsTheTableHoldsIt) {
  constexpr int kCount = 5000;  // 10 MB: more than one block of the walk
  std::unique_ptr<Table> t = Filled(faulty_env_, "t", kCount);
  t->GoTo(3);
  t->PutRaw(0, "changed");  // pending: the walk writes it first
  std::vector<std::string> want;
  for (int r = 1; r <= kCount; ++r) want.push_back(RecordOf(r, r % 5 == 0));
  want[2].replace(1, 10, "changed   ");
  static const struct {
    int64_t first, last;
    size_t from, count;  // in `want`
  } kRanges[] = {{1, kCount, 0, kCount},
                 {-4, kCount + 9, 0, kCount},
                 {4000, 4002, 3999, 3},
                 {kCount, kCount, kCount - 1, 1},
                 {7, 6, 0, 0}};
  for (const auto& range : kRanges) {
    bool in_order = false;
    const std::vector<std::string> seen = Walk(*t, range.first, range.last, &in_order);
    const std::vector<std::string> expected(
        want.begin() + static_cast<std::ptrdiff_t>(range.from),
        want.begin() + static_cast<std::ptrdiff_t>(range.from + range.count));
    EXPECT_TRUE(seen == expected) << range.first << ".." << range.last;
    EXPECT_TRUE(in_order);
  }
  EXPECT_EQ(t->RecNo(), 3);  // the walk does not move
  EXPECT_EQ(std::string(t->Raw(0)), "changed   ");
}

TEST_F(TableRunsTest, WalkReadsBlanksWhereTheFileEnds) {
  // The disk fills at the first write: half of it reaches the file, the
  // table still counts its eight records. The records that the told write
  // failure left out are the only ones that read as blanks.
  ASSERT_TRUE(Table::Create(faulty_env_, "t", kFields));
  std::unique_ptr<Table> t = Table::Open(faulty_env_, "t");
  faulty_.FillDiskAtWrite(1);
  for (int r = 1; r <= 8; ++r) {
    t->Append();
    t->PutData(RecordOf(r).substr(1));
  }
  t->ScanRecords(1, 0, [](int64_t, const char*, size_t) {});  // writes what is pending
  ASSERT_EQ(t->RecCount(), 8);
  ASSERT_EQ(sink_.raised.size(), 1u);
  const std::string file = Bytes("t.dbf");
  const size_t header = 32 + 2 * 32 + 2;
  bool in_order = false;
  const std::vector<std::string> seen = Walk(*t, 1, 8, &in_order);
  ASSERT_EQ(seen.size(), 8u);
  for (size_t i = 0; i < seen.size(); ++i) {
    std::string want = file.size() > header + i * t->RecordLength()
                           ? file.substr(header + i * t->RecordLength(), t->RecordLength())
                           : "";
    want.resize(t->RecordLength(), ' ');
    EXPECT_EQ(seen[i], want) << "record " << i + 1;
  }
}

TEST_F(TableRunsTest, AppendingRunsGivesTheFilesOfAppendingOneByOne) {
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "with an index" : "without an index");
    std::unique_ptr<Table> one = Filled(env_, "one", 0);
    ASSERT_TRUE(Table::Create(env_, "runs", kFields));
    std::unique_ptr<Table> runs = Table::Open(env_, "runs");
    if (indexed) {
      one->CreateIndex("one", "key");
      runs->CreateIndex("runs", "key");
    }
    std::string run;
    for (int r = 1; r <= 30; ++r) {
      one->Append();
      one->PutData(RecordOf(r).substr(1));
      if (r % 5 == 0) one->Delete();
      run += RecordOf(r, r % 5 == 0);
      if (r == 12 || r == 30) {
        runs->AppendRecords(run);
        run.clear();
      }
    }
    EXPECT_TRUE(runs->Eof());
    EXPECT_EQ(runs->RecNo(), 31);
    if (indexed) {
      runs->Seek("3-10");
      EXPECT_TRUE(runs->Found());
      EXPECT_EQ(runs->RecNo(), 10);
    }
    one->Close();
    runs->Close();
    EXPECT_EQ(Bytes("runs.dbf"), Bytes("one.dbf"));
    if (indexed) {
      EXPECT_EQ(Bytes("runs.ntx"), Bytes("one.ntx"));
    }
  }
}

TEST_F(TableRunsTest, AppendingOnAFullDiskLeavesATruthfulHeader) {
  ASSERT_TRUE(Table::Create(faulty_env_, "t", kFields));
  std::unique_ptr<Table> t = Table::Open(faulty_env_, "t");
  faulty_.FillDiskAtWrite(1);
  std::string run;
  for (int r = 1; r <= 10; ++r) run += RecordOf(r);
  t->AppendRecords(run);
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].file_name, "t.dbf");
  EXPECT_EQ(sink_.raised[0].code, 1011);
  t->AppendRecords(run);  // the table writes nothing more
  EXPECT_EQ(sink_.raised.size(), 1u);
  t->Close();
  const std::string file = Bytes("t.dbf");
  const uint32_t header = GetU16(file.data() + 8), length = GetU16(file.data() + 10);
  EXPECT_EQ(GetU32(file.data() + 4), (file.size() - header) / length);
  EXPECT_LT(GetU32(file.data() + 4), 10u);
}

}  // namespace
}  // namespace vellorin
