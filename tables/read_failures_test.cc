// Reads of a table's records and memo texts that fail, or that find the
// file cut short by another program: each is the read failure of its own
// file, "Retry" reads again, and "Default" gives the read up without ever
// making a record or a text up.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tables/faulty_file_system.h"
#include "tables/table.h"
#include "tables/table_test_support.h"

namespace vellorin {
namespace {

// 5,000 records of 2,011 bytes: 10 MB, which a walk reads in more than one
// block and a pack in many.
const std::vector<FieldDef> kFields = {{"KEY", 'C', 10, 0}, {"TEXT", 'C', 2000, 0}};
constexpr int kCount = 5000;
constexpr uint64_t kHeader = 32 + 2 * 32 + 2;
constexpr uint64_t kLength = 2011;

// Record r as the table stores it; every fifth one is marked.
std::string RecordOf(int r) {
  std::string key = std::to_string(r % 7) + "-" + std::to_string(r);
  std::string text = "text of " + std::to_string(r);
  key.resize(10, ' ');
  text.resize(2000, ' ');
  return (r % 5 == 0 ? "*" : " ") + key + text;
}

uint64_t OffsetOf(int r) { return kHeader + uint64_t(r - 1) * kLength; }

// What an operation let its caller see: the records it gave, whether each
// was the record the file holds there, and how it ended.
struct Seen {
  int64_t records = 0;
  bool all_true = true;
  std::string end;
};

// Takes the records a walk gives, in order from record 1, as the table in
// the file holds them (`kept`: after a pack, the unmarked ones).
class Checker {
 public:
  explicit Checker(bool kept = false) : kept_(kept) {}
  void Take(std::string_view record, Seen* seen) {
    do ++r_;
    while (kept_ && r_ % 5 == 0);
    ++seen->records;
    seen->all_true = seen->all_true && record == RecordOf(r_);
  }

 private:
  bool kept_;
  int r_ = 0;
};

class ReadFailureTest : public TableTest {
 protected:
  void SetUp() override { Fresh(); }
  // The table t as the tests begin with it, and no other file.
  void Fresh() {
    faulty_.HealReads("t.dbf");
    sink_.raised.clear();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove(e.path());
    }
    ASSERT_TRUE(Table::Create(env_, "t", kFields));
    std::unique_ptr<Table> t = Table::Open(env_, "t");
    for (int r = 1; r <= kCount; ++r) t->AppendData(RecordOf(r).substr(1));
    for (int r = 5; r <= kCount; r += 5) t->DeleteRecord(r);
    t->Close();
  }
  std::unique_ptr<Table> Open() { return Table::Open(faulty_env_, "t"); }

  FaultyFileSystem faulty_{*fs_};
  TableEnv faulty_env_{faulty_, clock_, sink_};
};

struct Operation {
  const char* what;
  std::function<Seen(Table&)> run;
  // What "Default" leaves when the reads fail from record 4,500 on.
  std::function<void(const Seen& given_up, const Seen& clean)> check_given_up;
};

std::vector<Operation> Operations() {
  // A walk that gives up ends early, with true records only.
  auto shorter = [](const Seen& g, const Seen& clean) {
    EXPECT_LT(g.records, clean.records);
    EXPECT_GT(g.records, 0);
    EXPECT_TRUE(g.all_true);
  };
  return {
      {"walk",
       [](Table& t) {
         Seen seen;
         Checker check;
         const bool whole = t.ScanRecords(1, kCount, [&](int64_t, const char* records, size_t n) {
           for (size_t i = 0; i < n; ++i) {
             check.Take(std::string_view(records + i * kLength, kLength), &seen);
           }
         });
         seen.end = whole ? "whole" : "ended";
         return seen;
       },
       [shorter](const Seen& g, const Seen& clean) {
         shorter(g, clean);
         EXPECT_EQ(g.end, "ended");
       }},
      {"record by record",
       [](Table& t) {
         Seen seen;
         Checker check;
         t.Eval([&] { check.Take(t.Record(), &seen); });
         seen.end = t.Eof() ? "phantom" : "record";
         return seen;
       },
       shorter},
      {"jump",
       [](Table& t) {
         t.GoTo(4500);
         Seen seen;
         seen.end = t.Eof() ? "phantom" : "record " + std::to_string(t.RecNo());
         seen.all_true = t.Eof() || t.Record() == RecordOf(4500);
         return seen;
       },
       [](const Seen& g, const Seen&) { EXPECT_EQ(g.end, "phantom"); }},
      {"index",
       [](Table& t) {
         const bool made = t.CreateIndex("t", "key");
         Seen seen;
         seen.end = made && t.Indexed() ? "index" : "no index";
         return seen;
       },
       [](const Seen& g, const Seen&) { EXPECT_EQ(g.end, "no index"); }},
      {"pack",
       [](Table& t) {
         t.Pack();
         Seen seen;
         Checker check(/*kept=*/true);
         // A pack given up leaves marked records: the unmarked ones are
         // those of the table, in order.
         t.Eval([&] {
           if (!t.Deleted()) check.Take(t.Record(), &seen);
         });
         return seen;
       },
       shorter},
  };
}

TEST_F(ReadFailureTest, RecordReadsRaiseReadErrorAndRetryReadsAgain) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.what);
    Fresh();
    const Seen clean = op.run(*Open());
    ASSERT_TRUE(clean.all_true);
    ASSERT_EQ(sink_.raised.size(), 0u);

    Fresh();
    std::unique_ptr<Table> t = Open();
    faulty_.FailReadsFrom("t.dbf", OffsetOf(4500));
    sink_.script = {Answer::kRetry};
    sink_.on_raise = [&](const Failure&) { faulty_.HealReads("t.dbf"); };
    const Seen again = op.run(*t);
    sink_.on_raise = nullptr;
    ASSERT_EQ(sink_.raised.size(), 1u);
    const Failure& f = sink_.raised[0];
    EXPECT_EQ(f.subsystem, "DBFNTX");
    EXPECT_EQ(f.code, 1010);
    EXPECT_EQ(f.generic_code, kReadError);
    EXPECT_EQ(f.file_name, "t.dbf");
    EXPECT_EQ(f.platform_code, EIO);
    EXPECT_TRUE(f.can_retry);
    EXPECT_TRUE(f.can_default);
    EXPECT_EQ(again.records, clean.records);
    EXPECT_EQ(again.end, clean.end);
    EXPECT_TRUE(again.all_true);
  }
}

TEST_F(ReadFailureTest, DefaultGivesTheReadUpAndMakesNoRecordUp) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.what);
    Fresh();
    const Seen clean = op.run(*Open());

    Fresh();
    std::unique_ptr<Table> t = Open();
    faulty_.FailReadsFrom("t.dbf", OffsetOf(4500));
    const Seen given_up = op.run(*t);  // the sink answers "Default"
    faulty_.HealReads("t.dbf");
    t.reset();
    EXPECT_GE(sink_.raised.size(), 1u);
    for (const Failure& f : sink_.raised) EXPECT_EQ(f.code, 1010);
    EXPECT_TRUE(given_up.all_true);
    op.check_given_up(given_up, clean);
    EXPECT_FALSE(Exists("t.ntx"));  // no index was made, none is left
  }
}

// Another program cuts the table to half while a walk is at its first
// block: the next block is not there, which is the read failure of the
// table, as is any later jump to a record past the cut.
TEST_F(ReadFailureTest, ATableCutShortDuringAWalkIsAReadFailure) {
  std::unique_ptr<Table> t = Open();
  const std::string path = dir_.path() + "/t.dbf";
  Seen seen;
  Checker check;
  const bool whole = t->ScanRecords(1, kCount, [&](int64_t first, const char* records, size_t n) {
    if (first == 1) std::filesystem::resize_file(path, OffsetOf(kCount / 2));
    for (size_t i = 0; i < n; ++i) {
      check.Take(std::string_view(records + i * kLength, kLength), &seen);
    }
  });
  EXPECT_FALSE(whole);
  EXPECT_LT(seen.records, kCount);
  EXPECT_TRUE(seen.all_true);
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].code, 1010);
  EXPECT_EQ(sink_.raised[0].file_name, "t.dbf");
  EXPECT_EQ(sink_.raised[0].platform_code, EIO);

  t->GoTo(kCount - 1);
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(sink_.raised.size(), 2u);
}

// Texts of 600 bytes: two memo blocks each.
std::string TextOf(int r) { return std::string(600, static_cast<char>('a' + r)); }

class MemoReadFailureTest : public TableTest {
 protected:
  void SetUp() override {
    faulty_.HealReads("t.dbt");
    sink_.raised.clear();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove(e.path());
    }
    ASSERT_TRUE(Table::Create(env_, "t", {{"KEY", 'C', 4, 0}, {"AB", 'M', 10, 0}}));
    std::unique_ptr<Table> t = Table::Open(env_, "t");
    for (int r = 1; r <= 3; ++r) {
      t->Append();
      t->Put(0, std::string_view(std::to_string(r)));
      t->Put(1, std::string_view(TextOf(r)));
    }
  }
  std::unique_ptr<Table> Open() { return Table::Open(faulty_env_, "t"); }
  // Every record's text, as the open table reads it.
  static std::string Texts(Table& t) {
    std::string all;
    for (t.GoTop(); !t.Eof(); t.Skip()) all += t.Text(1).substr(0, 3) + "/";
    return all;
  }

  FaultyFileSystem faulty_{*fs_};
  TableEnv faulty_env_{faulty_, clock_, sink_};
};

// Reading a text, storing one (the memo file's next free block is read
// first), and a pack's copy of the kept records' texts: the box names the
// memo file that could not be read. "Default" here answers a read that
// then works again, so what is left is the choice's own doing: a pack
// given up leaves the table and its texts as they were, never a text that
// could not be read as an empty one.
TEST_F(MemoReadFailureTest, EachMemoReadIsTheReadFailureOfItsMemoFile) {
  const struct Case {
    const char* what;
    const char* file;  // whose reads fail
    std::function<std::string(Table&)> run;
    const char* given_up;  // what "Default" leaves
  } kCases[] = {
      {"text", "t.dbt",
       [](Table& t) {
         t.GoTo(2);
         return t.Text(1).substr(0, 3);
       },
       ""},
      {"store", "t.dbt",
       [&](Table& t) {
         t.GoTo(2);
         t.Put(1, std::string_view("new"));
         t.Close();
         return Texts(*Table::Open(env_, "t"));
       },
       "bbb/ccc/ddd/"},
      {"pack", "t.dbt",
       [&](Table& t) {
         t.GoTo(1);
         t.Delete();
         t.Pack();
         t.Close();
         return Texts(*Table::Open(env_, "t")) + (Exists("t.$dt") ? " and t.$dt" : "");
       },
       "bbb/ccc/ddd/"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const std::string clean = c.run(*Open());
    ASSERT_EQ(sink_.raised.size(), 0u);
    for (const Answer answer : {Answer::kRetry, Answer::kDefault}) {
      SetUp();
      std::unique_ptr<Table> t = Open();
      faulty_.FailReads(c.file);
      sink_.script = {answer};
      sink_.on_raise = [&](const Failure&) { faulty_.HealReads(c.file); };
      const std::string seen = c.run(*t);
      sink_.on_raise = nullptr;
      ASSERT_EQ(sink_.raised.size(), 1u);
      EXPECT_EQ(sink_.raised[0].code, 1010);
      EXPECT_EQ(sink_.raised[0].file_name, c.file);
      EXPECT_EQ(sink_.raised[0].platform_code, EIO);
      EXPECT_EQ(seen, answer == Answer::kRetry ? clean : c.given_up);
    }
  }
}

// A memo file that ends before a text's end mark: cut short inside the
// text, cut at its first block, or a reference past the file's end. The
// text is never what happens to be left of it: each is the read failure
// of the memo file, "Retry" reads the file as it is then (here made whole
// again), "Default" reads the text as empty, and "Quit" unwinds from the
// box.
TEST_F(MemoReadFailureTest, AMemoFileThatEndsBeforeTheTextIsAReadFailure) {
  struct Quit {};
  const std::string whole_memo = Bytes("t.dbt");
  // Record 3's text starts at block 5.
  const uint64_t third = 5 * MemoFile::kBlockSize;
  const struct Case {
    const char* what;
    int record;
    std::function<void()> damage, repair;
    std::string repaired;  // the text that "Retry" reads
  } kCases[] = {
      {"cut inside the text", 3,
       [&] { WriteBytes("t.dbt", whole_memo.substr(0, third + 300)); },
       [&] { WriteBytes("t.dbt", whole_memo); }, TextOf(3)},
      {"cut where the text begins", 3,
       [&] { WriteBytes("t.dbt", whole_memo.substr(0, third)); },
       [&] { WriteBytes("t.dbt", whole_memo); }, TextOf(3)},
      {"a reference past the end", 2,
       [&] {
         std::unique_ptr<Table> t = Table::Open(env_, "t");
         t->GoTo(2);
         t->PutRaw(1, "        40");
       },
       [&] { WriteBytes("t.dbt", whole_memo + std::string(40 * 512 - whole_memo.size(), '\0') +
                                     "late text\x1A\x1A"); },
       "late text"},
  };
  for (const Case& c : kCases) {
    for (const Answer answer : {Answer::kRetry, Answer::kDefault}) {
      for (const bool quit : {false, true}) {
        if (quit && answer == Answer::kRetry) continue;
        const std::string what = std::string(c.what) + (quit      ? ", Quit"
                                                         : answer == Answer::kRetry ? ", Retry"
                                                                                    : ", Default");
        SetUp();
        c.damage();
        std::unique_ptr<Table> t = Open();
        t->GoTo(c.record);
        sink_.script = {answer};
        sink_.on_raise = [&](const Failure&) {
          if (quit) throw Quit{};
          if (answer == Answer::kRetry) c.repair();
        };
        std::string text = "(unwound)";
        try {
          text = t->Text(1);
        } catch (const Quit&) {
        }
        sink_.on_raise = nullptr;
        EXPECT_EQ(text, quit                        ? "(unwound)"
                        : answer == Answer::kRetry ? c.repaired
                                                   : "")
            << what;
        EXPECT_EQ(sink_.raised.size(), 1u) << what;
        if (sink_.raised.empty()) continue;
        const Failure& f = sink_.raised[0];
        EXPECT_EQ(f.code, 1010) << what;
        EXPECT_EQ(f.generic_code, kReadError) << what;
        EXPECT_EQ(f.file_name, "t.dbt") << what;
        EXPECT_EQ(f.platform_code, EIO) << what;
        EXPECT_TRUE(f.can_retry && f.can_default) << what;
      }
    }
  }
}

}  // namespace
}  // namespace vellorin
