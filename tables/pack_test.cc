// A pack whose read, write or rename fails, for each answer: the table is
// afterwards as it was before the pack (the pack given up, or "Quit"
// unwinding from the box) or as a clean pack leaves it ("Retry"), never
// anything between, with its memo file and its open index.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tables/faulty_file_system.h"
#include "tables/table.h"
#include "tables/table_test_support.h"
#include "tables/text_bytes.h"

namespace vellorin {
namespace {

// 8,000 records of 97 bytes: three blocks of a pack.
constexpr int kRecords = 8000;
bool Marked(int r) { return r == 2 || r % 7 == 0 || r == kRecords - 1; }
std::string Key(int r) { return std::to_string((r * 37) % 1000) + "-" + std::to_string(r); }
// A text for every fourth record: two memo blocks for every third of
// those, one for the others.
std::string Note(int r) {
  if (r % 4 != 0) return "";
  return r % 3 == 0 ? std::string(600, static_cast<char>('a' + r % 26)) : "n" + std::to_string(r);
}

struct Kind {
  const char* what;
  bool memo, index;
};
constexpr Kind kKinds[] = {
    {"plain", false, false}, {"an open index", false, true}, {"memo texts", true, false}};

// The pack's own names: new files, and old ones moved aside.
const char* const kPackNames[] = {"t.$df", "t.$dt", "t.$of", "t.$ot"};

enum class Reply { kRetry, kDefault, kQuit };
struct Quit {};  // "Quit" in a box: it unwinds, as the run's handler does

// What a pack did: the reads of the table and of its memo file before its
// first rename, its writes and its renames.
struct Counts {
  int table_reads = 0, memo_reads = 0, writes = 0, renames = 0;
};

class PackTest : public TableTest {
 protected:
  // The table of `kind` with its records, those of Marked() marked,
  // closed; made once, then laid down again from its bytes.
  void Lay(const Kind& kind) {
    if (made_for_ != &kind) {
      for (const char* f : {"t.dbf", "t.dbt", "t.ntx"}) {
        std::filesystem::remove(dir_.path() + "/" + f);
      }
      std::vector<FieldDef> fields = {{"K", 'C', 10, 0}, {"T", 'C', 86, 0}};
      if (kind.memo) {
        fields[1].width = 76;
        fields.push_back({"NOTE", 'M', 10, 0});
      }
      ASSERT_TRUE(Table::Create(env_, "t", fields));
      {
        std::unique_ptr<Table> t = Table::Open(env_, "t");
        for (int r = 1; r <= kRecords; ++r) {
          t->Append();
          t->PutRaw(0, Key(r));
          t->PutRaw(1, "text of " + std::to_string(r));
          if (kind.memo) t->Put(2, std::string_view(Note(r)));
        }
        for (int r = 1; r <= kRecords; ++r) {
          if (Marked(r)) t->DeleteRecord(r);
        }
      }
      made_ = {Bytes("t.dbf"), Bytes("t.dbt")};
      made_for_ = &kind;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove(e.path());
    }
    WriteBytes("t.dbf", made_[0]);
    if (kind.memo) WriteBytes("t.dbt", made_[1]);
  }

  // Opens the laid table through the faulty file system, builds its index
  // when the kind has one, arms the fault, packs (unless not `pack`) and
  // closes. A "Quit" unwinds through the pack, and the table closes on
  // the way out as the run's tables do.
  Counts Run(const Kind& kind, const std::function<void()>& arm, Reply reply, bool pack = true) {
    sink_.raised.clear();
    sink_.script = {reply == Reply::kRetry ? Answer::kRetry : Answer::kDefault};
    sink_.on_raise = [reply](const Failure&) {
      if (reply == Reply::kQuit) throw Quit{};
    };
    Counts counts;
    std::unique_ptr<Table> t = Table::Open(faulty_env_, "t");
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return counts;
    if (kind.index) {
      EXPECT_TRUE(t->CreateIndex("t", "k"));
    }
    faulty_.BeforeRead([&](const std::string& name, uint64_t) {
      if (faulty_.renames() != counts.renames) return;  // the pack put its files in place
      counts.table_reads += name == "t.dbf";
      counts.memo_reads += name == "t.dbt";
    });
    const int writes = faulty_.writes();
    counts.renames = faulty_.renames();
    arm();
    try {
      if (pack) t->Pack();
    } catch (const Quit&) {
    }
    faulty_.BeforeRead(nullptr);
    faulty_.FailOnlyReadNumber(0);
    faulty_.FailOnlyWriteNumber(0);
    faulty_.FailOnlyRenameNumber(0);
    counts.writes = faulty_.writes() - writes;
    counts.renames = faulty_.renames() - counts.renames;
    sink_.on_raise = nullptr;
    t.reset();
    return counts;
  }

  // The table's files as they are.
  std::vector<std::string> Files() const {
    return {Bytes("t.dbf"), Bytes("t.dbt"), Bytes("t.ntx")};
  }
  // The pack's own files that are still there.
  std::string Leftovers() const {
    std::string left;
    for (const char* name : kPackNames) {
      if (Exists(name)) left += std::string(name) + " ";
    }
    return left;
  }

  // The table reopened holds every record of Lay() once, in order: all of
  // them with their marks, or (`packed`) the unmarked ones; each with its
  // text, and a header that counts the records the file holds.
  void ExpectRecords(const Kind& kind, bool packed) {
    const std::string file = Bytes("t.dbf");
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(GetU32(&file[4]), (file.size() - GetU16(&file[8])) / GetU16(&file[10]));
    std::unique_ptr<Table> t = Table::Open(env_, "t");
    ASSERT_NE(t, nullptr);
    int r = 0;
    bool all_there = true;
    for (t->GoTop(); !t->Eof(); t->Skip()) {
      do ++r;
      while (packed && Marked(r));
      all_there = all_there && t->Deleted() == Marked(r) && TrimEnd(t->Raw(0)) == Key(r) &&
                  (!kind.memo || t->Text(2) == Note(r));
    }
    EXPECT_TRUE(all_there) << kind.what;
    int last = kRecords;
    while (packed && Marked(last)) --last;
    EXPECT_EQ(r, last) << kind.what;
    EXPECT_TRUE(sink_.raised.empty());
  }

  FaultyFileSystem faulty_{*fs_};
  TableEnv faulty_env_{faulty_, clock_, sink_};
  std::vector<std::string> made_;
  const Kind* made_for_ = nullptr;
};

TEST_F(PackTest, AFailureLeavesTheTableAsBeforeThePackOrAsAfterIt) {
  const struct Fault {
    const char* what;
    std::function<int(const Counts&)> count;  // of a clean pack
    std::function<void(FaultyFileSystem&, int k)> arm;
    bool can_retry;
    // The box: the failure of the file that failed.
    std::function<bool(const Failure&, const FaultyFileSystem&)> told;
  } kFaults[] = {
      {"read of t.dbf", [](const Counts& c) { return c.table_reads; },
       [](FaultyFileSystem& fs, int k) { fs.FailOnlyReadNumber(k, EIO, "t.dbf"); }, true,
       [](const Failure& f, const FaultyFileSystem&) {
         return f.code == 1010 && f.file_name == "t.dbf";
       }},
      {"read of t.dbt", [](const Counts& c) { return c.memo_reads; },
       [](FaultyFileSystem& fs, int k) { fs.FailOnlyReadNumber(k, EIO, "t.dbt"); }, true,
       [](const Failure& f, const FaultyFileSystem&) {
         return f.code == 1010 && f.file_name == "t.dbt";
       }},
      {"write", [](const Counts& c) { return c.writes; },
       [](FaultyFileSystem& fs, int k) { fs.FailOnlyWriteNumber(k); }, false,
       [](const Failure& f, const FaultyFileSystem& fs) {
         return f.code == 1011 && f.file_name == fs.failed_file();
       }},
      // The box names the table file or memo file the move was for.
      {"rename", [](const Counts& c) { return c.renames; },
       [](FaultyFileSystem& fs, int k) { fs.FailOnlyRenameNumber(k); }, true,
       [](const Failure& f, const FaultyFileSystem&) {
         return ((f.code == 1004 && f.file_name == "t.dbf") ||
                 (f.code == 1005 && f.file_name == "t.dbt")) &&
                f.platform_code == EACCES && f.can_retry && f.can_default;
       }},
  };
  for (const Kind& kind : kKinds) {
    ASSERT_NO_FATAL_FAILURE(Lay(kind));
    Run(kind, [] {}, Reply::kDefault, /*pack=*/false);
    const std::vector<std::string> before = Files();
    ASSERT_NO_FATAL_FAILURE(ExpectRecords(kind, false));
    ASSERT_NO_FATAL_FAILURE(Lay(kind));
    const Counts clean = Run(kind, [] {}, Reply::kDefault);
    ASSERT_TRUE(sink_.raised.empty()) << kind.what;
    const std::vector<std::string> after = Files();
    ASSERT_NE(before, after);
    ASSERT_NO_FATAL_FAILURE(ExpectRecords(kind, true));
    EXPECT_EQ(Leftovers(), "") << kind.what;
    ASSERT_GT(clean.table_reads, 3) << kind.what;
    ASSERT_EQ(clean.memo_reads > 0, kind.memo) << kind.what;
    ASSERT_EQ(clean.renames, kind.memo ? 4 : 1) << kind.what;
    for (const Fault& fault : kFaults) {
      for (int k = 1; k <= fault.count(clean); ++k) {
        for (const Reply reply : {Reply::kRetry, Reply::kDefault, Reply::kQuit}) {
          if (reply == Reply::kRetry && !fault.can_retry) continue;
          const std::string what = std::string(kind.what) + ", " + fault.what + " " +
                                   std::to_string(k) +
                                   (reply == Reply::kRetry     ? ", Retry"
                                    : reply == Reply::kDefault ? ", Default"
                                                               : ", Quit");
          ASSERT_NO_FATAL_FAILURE(Lay(kind));
          Run(kind, [&] { fault.arm(faulty_, k); }, reply);
          EXPECT_TRUE(Files() == (reply == Reply::kRetry ? after : before)) << what;
          EXPECT_EQ(Leftovers(), "") << what;
          ASSERT_EQ(sink_.raised.size(), 1u) << what;
          EXPECT_TRUE(fault.told(sink_.raised[0], faulty_))
              << what << ": " << sink_.raised[0].code << " " << sink_.raised[0].file_name;
        }
      }
    }
  }
}

// A kept record whose memo reference is no block number: its text cannot
// be had, and none is made up for it. "Default" and "Quit" leave the table
// and its memo file as they were; "Retry" reads the reference from the
// table again, here mended meanwhile by another program.
TEST_F(PackTest, ADamagedMemoReferenceGivenUpLeavesTheTableAsItWas) {
  ASSERT_TRUE(Table::Create(env_, "w", {{"K", 'C', 2}, {"NOTE", 'M', 10}, {"BY", 'M', 10}}));
  std::string table = Bytes("w.dbf");
  table.insert(table.size() - 1, "*k1         1          " " k2         2        x1" +
                                     std::string(" k3         3          "));
  PutU32(&table[4], 3);
  const std::string memo = MemoFile::EncodeHeader(4) + "one\x1A\x1A" + std::string(507, '\0') +
                           "two\x1A\x1A" + std::string(507, '\0') + "three\x1A\x1A";
  for (const Reply reply : {Reply::kRetry, Reply::kDefault, Reply::kQuit}) {
    const char* what = reply == Reply::kRetry     ? "Retry"
                       : reply == Reply::kDefault ? "Default"
                                                  : "Quit";
    WriteBytes("w.dbf", table);
    WriteBytes("w.dbt", memo);
    sink_.raised.clear();
    sink_.script = {reply == Reply::kRetry ? Answer::kRetry : Answer::kDefault};
    sink_.on_raise = [&](const Failure&) {
      if (reply == Reply::kQuit) throw Quit{};
      if (reply != Reply::kRetry) return;
      std::string mended = Bytes("w.dbf");
      mended.replace(mended.find("        x1"), 10, "         3");
      WriteBytes("w.dbf", mended);
    };
    {
      std::unique_ptr<Table> t = Table::Open(env_, "w");
      ASSERT_NE(t, nullptr);
      try {
        t->Pack();
      } catch (const Quit&) {
      }
    }
    sink_.on_raise = nullptr;
    ASSERT_EQ(sink_.raised.size(), 1u) << what;
    EXPECT_EQ(sink_.raised[0].code, 1012) << what;
    EXPECT_EQ(sink_.raised[0].file_name, "w.dbf") << what;
    std::unique_ptr<Table> t = Table::Open(env_, "w");
    ASSERT_NE(t, nullptr);
    std::string texts;
    for (t->GoTop(); !t->Eof(); t->Skip()) {
      texts += std::string(t->Deleted() ? "*" : "") + t->Text(1) + "/" + t->Text(2) + " ";
    }
    if (reply == Reply::kRetry) {
      EXPECT_EQ(texts, "two/three three/ ") << what;
    } else {
      EXPECT_EQ(Bytes("w.dbf"), table) << what;
      EXPECT_EQ(Bytes("w.dbt"), memo) << what;
    }
    EXPECT_EQ(Leftovers(), "") << what;
  }
}

}  // namespace
}  // namespace vellorin
