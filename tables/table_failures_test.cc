// Failures of table files: opening a missing, held or damaged table,
// creating files that cannot be made, a full disk while writing.
#include <gtest/gtest.h>

#include "tables/dbf_format.h"
#include "tables/faulty_file_system.h"
#include "tables/table.h"
#include "tables/table_test_support.h"

namespace vellorin {
namespace {

const std::vector<FieldDef> kAuFields = {{"nr", 'c', 8, 0}, {"au", 'c', 80, 0}, {"aunr", 'n', 4, 0}};

using TableFailureTest = TableTest;

// The damaged-table box of `file`, with its two answers.
bool IsDamagedTableBox(const Failure& f, const std::string& file) {
  return f.code == 1012 && f.generic_code == kCorruption && f.file_name == file && f.can_retry &&
         f.can_default;
}

TEST_F(TableFailureTest, MissingTableRaisesOpenErrorUntilGivenUp) {
  sink_.script = {Answer::kRetry, Answer::kDefault};
  EXPECT_EQ(Table::Open(env_, "gone"), nullptr);
  ASSERT_EQ(sink_.raised.size(), 2u);
  const Failure& f = sink_.raised[0];
  EXPECT_EQ(f.subsystem, "DBFNTX");
  EXPECT_EQ(f.code, 1001);
  EXPECT_EQ(f.generic_code, kOpenError);
  EXPECT_EQ(f.file_name, "gone.dbf");
  EXPECT_EQ(f.platform_code, kMissing);
  EXPECT_TRUE(f.can_retry);
  EXPECT_TRUE(f.can_default);
  EXPECT_EQ(f.inner_operation, "DBUSEAREA");

  sink_.raised.clear();
  sink_.script = {Answer::kRetry};
  sink_.on_raise = [&](const Failure&) { Table::Create(env_, "gone", kAuFields); };
  EXPECT_NE(Table::Open(env_, "gone"), nullptr);
  EXPECT_EQ(sink_.raised.size(), 1u);
}

TEST_F(TableFailureTest, TableHeldElsewhereIsLeftUnopened) {
  ASSERT_TRUE(Table::Create(env_, "h", kAuFields));
  auto first = Table::Open(env_, "h");
  ASSERT_NE(first, nullptr);
  sink_.script = {Answer::kRetry};  // never consulted: the hold is answered silently
  EXPECT_EQ(Table::Open(env_, "h"), nullptr);
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].platform_code, kHeld);
  EXPECT_EQ(sink_.raised[0].code, 1001);
}

TEST_F(TableFailureTest, MissingMemoFileAndDamagedHeader) {
  ASSERT_TRUE(Table::Create(env_, "m", {{"M", 'M', 0}}));
  std::filesystem::remove(dir_.path() + "/m.dbt");
  EXPECT_EQ(Table::Open(env_, "m"), nullptr);
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].code, 1002);
  EXPECT_EQ(sink_.raised[0].file_name, "m.dbt");

  WriteBytes("bad.dbf", std::string("\x03\x7c\x01\x01\0\0\0\0\x60\x00\x05\x00", 12));
  sink_.raised.clear();
  EXPECT_EQ(Table::Open(env_, "bad"), nullptr);
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].code, 1012);
  EXPECT_EQ(sink_.raised[0].generic_code, kCorruption);
  EXPECT_TRUE(sink_.raised[0].can_retry);
  EXPECT_TRUE(sink_.raised[0].can_default);
}

// A memo field of a width other than 10, as another program may write it
// (with its memo file beside it): the table is damaged, as one with a
// character field of no width is. Ten wide, it opens and reads.
TEST_F(TableFailureTest, AMemoFieldThatIsNotTenWideIsADamagedTable) {
  for (const int width : {0, 4, 8, 11, 10}) {
    const std::string what = "width " + std::to_string(width);
    sink_.raised.clear();
    // Made with a character field in its place, which Create keeps at the
    // width given, then made a memo field.
    ASSERT_TRUE(Table::Create(env_, "w", {{"K", 'C', 2}, {"NOTE", 'C', width == 0 ? 1 : width}}));
    std::string bytes = Bytes("w.dbf");
    bytes[0] = static_cast<char>(kVersionMemo);
    bytes[32 + 32 + 11] = 'M';
    bytes[32 + 32 + 16] = static_cast<char>(width);
    PutU16(&bytes[10], static_cast<uint32_t>(1 + 2 + width));
    const std::string note = width >= 1 ? std::string(static_cast<size_t>(width) - 1, ' ') + "1" : "";
    bytes.insert(bytes.size() - 1, " k1" + note);
    bytes[4] = 1;
    WriteBytes("w.dbf", bytes);
    WriteBytes("w.dbt", MemoFile::EncodeHeader(2) + "text\x1A\x1A");
    std::unique_ptr<Table> t = Table::Open(env_, "w");
    if (width == 10) {
      ASSERT_NE(t, nullptr) << what;
      EXPECT_EQ(t->Text(1), "text") << what;
      EXPECT_TRUE(sink_.raised.empty()) << what;
      continue;
    }
    EXPECT_EQ(t, nullptr) << what;
    ASSERT_EQ(sink_.raised.size(), 1u) << what;
    EXPECT_TRUE(IsDamagedTableBox(sink_.raised[0], "w.dbf")) << what;
  }
}

// Numeric fields as another program may write them, each with one record
// holding `stored`: a field of no width, or whose decimals leave no room
// for the point and a digit before it, is a damaged table, as a character
// field of no width is. The widths and decimals this system makes (3 to 10
// wide, 10 with 6 decimals) and those other programs commonly write open.
TEST_F(TableFailureTest, ANumericFieldOfImpossibleWidthIsADamagedTable) {
  const struct {
    int width;
    int decimals;
    const char* stored;
    bool damaged;
  } kCases[] = {
      {0, 0, "", true},
      {1, 1, "5", true},
      {2, 1, ".5", true},
      {3, 3, "125", true},
      {5, 4, ".1250", true},
      {4, 6, "0.12", true},
      {1, 0, "7", false},
      {3, 1, "1.5", false},
      {10, 6, "  0.123456", false},
      {24, 15, "     3.141592653589793", false},
      {255, 0, "12", false},
  };
  for (const auto& c : kCases) {
    const std::string what = "N " + std::to_string(c.width) + "." + std::to_string(c.decimals);
    sink_.raised.clear();
    ASSERT_TRUE(Table::Create(env_, "n", {{"K", 'C', 2}, {"V", 'N', c.width, c.decimals}})) << what;
    std::string bytes = Bytes("n.dbf");
    std::string value(c.stored);
    value.insert(0, static_cast<size_t>(c.width) - value.size(), ' ');
    bytes.insert(bytes.size() - 1, " k1" + value);
    bytes[4] = 1;
    WriteBytes("n.dbf", bytes);
    std::unique_ptr<Table> t = Table::Open(env_, "n");
    if (!c.damaged) {
      ASSERT_NE(t, nullptr) << what;
      EXPECT_DOUBLE_EQ(t->Num(1).value(), std::stod(c.stored)) << what;
      EXPECT_TRUE(sink_.raised.empty()) << what;
      continue;
    }
    EXPECT_EQ(t, nullptr) << what;
    ASSERT_EQ(sink_.raised.size(), 1u) << what;
    EXPECT_TRUE(IsDamagedTableBox(sink_.raised[0], "n.dbf")) << what;
  }
}

// Memo references as another program may store them. Blank, and digits
// with blanks before or after them, read as they say; one that is no
// block number points at no text and none is made up for it: the table's
// damaged-table failure, "Default" giving the text up as empty.
TEST_F(TableFailureTest, AMemoReferenceThatIsNoBlockNumberIsADamagedTable) {
  const struct {
    std::string ref;  // 10 bytes
    const char* text;
    bool damaged;
  } kCases[] = {
      {"        -1", "", true},
      {"        x1", "", true},
      {"-1        ", "", true},
      {"        +1", "", true},
      {"     1   1", "", true},
      {"      1.0 ", "", true},
      {"9999999999", "", true},  // past the blocks a memo file counts
      {"          ", "", false},
      {std::string(10, '\0'), "", false},
      {"         1", "one", false},
      {"1         ", "one", false},
      {"0000000002", "two", false},
      {"         0", "", false},  // the memo file's header: no text
  };
  for (const auto& c : kCases) {
    const std::string& ref = c.ref;
    const std::string what = "\"" + ref + "\"";
    sink_.raised.clear();
    ASSERT_TRUE(Table::Create(env_, "w", {{"K", 'C', 2}, {"NOTE", 'M', 10}}));
    std::string bytes = Bytes("w.dbf");
    bytes.insert(bytes.size() - 1, " k1" + ref);
    bytes[4] = 1;
    WriteBytes("w.dbf", bytes);
    WriteBytes("w.dbt", MemoFile::EncodeHeader(3) + "one\x1A\x1A" + std::string(507, '\0') +
                            "two\x1A\x1A");
    std::unique_ptr<Table> t = Table::Open(env_, "w");
    ASSERT_NE(t, nullptr) << what;
    EXPECT_EQ(t->Text(1), c.text) << what;
    EXPECT_EQ(std::get<std::string>(t->Get(1)), c.text) << what;
    if (!c.damaged) {
      EXPECT_TRUE(sink_.raised.empty()) << what;
      continue;
    }
    EXPECT_EQ(sink_.raised.size(), 2u) << what;
    for (const Failure& f : sink_.raised) EXPECT_TRUE(IsDamagedTableBox(f, "w.dbf")) << what;
  }
}

// "Retry" on a damaged reference reads the record again: mended by then
// (here by the test, as another program would), its text is read.
TEST_F(TableFailureTest, RetryOnADamagedMemoReferenceReadsTheRecordAgain) {
  ASSERT_TRUE(Table::Create(env_, "w", {{"K", 'C', 2}, {"NOTE", 'M', 10}}));
  std::string bytes = Bytes("w.dbf");
  bytes.insert(bytes.size() - 1, " k1        x1 k2         1");
  bytes[4] = 2;
  WriteBytes("w.dbf", bytes);
  WriteBytes("w.dbt", MemoFile::EncodeHeader(2) + "one\x1A\x1A");
  std::unique_ptr<Table> t = Table::Open(env_, "w");
  ASSERT_NE(t, nullptr);
  sink_.script = {Answer::kRetry, Answer::kRetry};
  int boxes = 0;
  sink_.on_raise = [&](const Failure&) {
    if (++boxes == 2) {
      std::string mended = Bytes("w.dbf");
      mended.replace(mended.find("        x1"), 10, "         1");
      WriteBytes("w.dbf", mended);
    }
  };
  EXPECT_EQ(t->Text(1), "one");
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(t->RecNo(), 1);
}

// A header that another program left counting other than the 3 records on
// disk (none, fewer, more): a table only read keeps it as it is, and every
// way of writing into the table, an index file of it too, has it count the
// records when the table is closed: those the index covers.
TEST_F(TableFailureTest, AHeaderThatMiscountsIsMadeTrueWhenTheTableIsWritten) {
  const struct {
    const char* what;
    std::function<void(Table&)> use;
    bool writes;
    bool indexes = false;
  } kCases[] = {
      {"read", [](Table& t) { for (t.GoTop(); !t.Eof(); t.Skip(1)) t.Text(0); }, false},
      {"a field changed", [](Table& t) { t.GoTo(2); t.Put(0, std::string_view("x")); }, true},
      {"the current record marked", [](Table& t) { t.GoTo(2); t.Delete(); }, true},
      {"another record marked", [](Table& t) { t.DeleteRecord(3); }, true},
      {"packed with no mark", [](Table& t) { t.Pack(); }, true},
      {"indexed", [](Table& t) { t.CreateIndex("s", "c"); }, true, true},
      {"indexed from its keys",
       [](Table& t) { t.CreateIndexFromKeys("s", "c", std::vector<char>(12, ' ')); }, true, true},
      {"indexed from the keys of fewer records",
       [](Table& t) { t.CreateIndexFromKeys("s", "c", std::vector<char>(4, ' ')); }, true, true},
  };
  for (const uint32_t header : {0u, 1u, 5u}) {
    for (const auto& c : kCases) {
      const std::string what = std::string(c.what) + ", header " + std::to_string(header);
      std::filesystem::remove(dir_.path() + "/s.ntx");
      {
        ASSERT_TRUE(Table::Create(env_, "s", {{"C", 'C', 4, 0}}));
        auto t = Table::Open(env_, "s");
        for (int i = 0; i < 3; ++i) t->Append();
      }
      std::string file = Bytes("s.dbf");
      PutU32(&file[4], header);
      WriteBytes("s.dbf", file);
      auto t = Table::Open(env_, "s");
      ASSERT_EQ(t->RecCount(), 3) << what;
      c.use(*t);
      t->Close();
      const std::string closed = Bytes("s.dbf");
      if (c.writes) {
        EXPECT_EQ(closed.substr(4, 4), std::string("\x03\0\0\0", 4)) << what;
        EXPECT_EQ(closed.size(), file.size()) << what;
      } else {
        EXPECT_EQ(closed, file) << what;
      }
      const std::string index = Bytes("s.ntx");
      EXPECT_EQ(index.size() >= 12 ? GetU32(&index[8]) : 0u, c.indexes ? 3u : 0u) << what;
    }
  }
  EXPECT_TRUE(sink_.raised.empty());
}

TEST_F(TableFailureTest, CreateFailuresAndBadFields) {
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  faulty.ForbidCreate("x.dbf");
  EXPECT_FALSE(Table::Create(env, "x", kAuFields));
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].code, 1004);
  EXPECT_EQ(sink_.raised[0].generic_code, kCreateError);
  EXPECT_TRUE(sink_.raised[0].can_default);
  EXPECT_FALSE(Exists("x.dbf"));

  sink_.raised.clear();
  faulty.AllowCreate("x.dbf");
  faulty.ForbidCreate("x.dbt");
  sink_.script = {Answer::kRetry};
  sink_.on_raise = [&](const Failure&) { faulty.AllowCreate("x.dbt"); };
  EXPECT_TRUE(Table::Create(env, "x.dbf", {{"M", 'M', 0}}));
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].code, 1005);
  EXPECT_FALSE(sink_.raised[0].can_default);
  EXPECT_EQ(Bytes("x.dbt").size(), 512u);

  sink_.raised.clear();
  sink_.on_raise = nullptr;
  EXPECT_FALSE(Table::Create(env, "y", {{"A", 'D', 8}}));
  EXPECT_FALSE(Table::Create(env, "y", {{"A", 'N', 256}}));
  ASSERT_EQ(sink_.raised.size(), 2u);
  EXPECT_EQ(sink_.raised[0].subsystem, "DBCMD");
  EXPECT_EQ(sink_.raised[0].code, 1014);
  EXPECT_FALSE(Exists("y.dbf"));
}

TEST_F(TableFailureTest, FullDiskRaisesWriteErrorWithoutChoices) {
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  ASSERT_TRUE(Table::Create(env, "f", kAuFields));
  auto t = Table::Open(env, "f");
  t->Append();
  faulty.FailWriteNumber(1);
  t->Close();
  ASSERT_FALSE(sink_.raised.empty());
  const Failure& f = sink_.raised[0];
  EXPECT_EQ(f.subsystem, "DBFNTX");
  EXPECT_EQ(f.code, 1011);
  EXPECT_EQ(f.generic_code, kWriteError);
  EXPECT_EQ(f.file_name, "f.dbf");
  EXPECT_EQ(f.platform_code, ENOSPC);
  EXPECT_FALSE(f.can_retry);
  EXPECT_FALSE(f.can_default);
}

TEST_F(TableFailureTest, CreateThatCannotWriteItsHeaderLeavesNoFile) {
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  faulty.FillDiskAtWrite(1);
  EXPECT_FALSE(Table::Create(env, "x", kAuFields));
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].code, 1011);
  EXPECT_FALSE(Exists("x.dbf"));
}

// The header's record count (bytes 4-7) and the whole records the file
// holds after its header.
struct OnDisk {
  uint32_t header_count;
  uint64_t whole_records;
  bool ends_with_eof;
};

class FullDiskAppendTest : public TableFailureTest {
 protected:
  OnDisk Look(const std::string& name) {
    const std::string bytes = Bytes(name);
    const uint32_t header_length = GetU16(&bytes[8]);
    return {GetU32(&bytes[4]), (bytes.size() - header_length) / kRecordLength,
            bytes.back() == kEndOfFile};
  }
  static constexpr uint32_t kRecordLength = 93;
  // Changes are written once 1 MB of them has gathered.
  static constexpr uint32_t kPerFlush = (1u << 20) / kRecordLength;
};

// Appends that reach the disk in three writes, the second of which meets
// a full disk: the header never counts a record the file lacks, also when
// "Quit" unwinds from the failed write, and also when not even the header
// can be rewritten (the file is then cut to what the old header counts).
TEST_F(FullDiskAppendTest, HeaderCountsTheWholeRecordsOnDisk) {
  const struct {
    const char* what;
    bool disk_full;  // else every write fails from the second on
    bool quit;
    uint32_t want;
    bool eof_byte;
    size_t failures;
  } kCases[] = {
      // Half of the second write's records are on disk, the last of them
      // cut short: the end byte goes where that one began.
      {"disk full", true, false, kPerFlush + kPerFlush / 2, true, 1},
      {"disk full, Quit", true, true, kPerFlush + kPerFlush / 2, true, 1},
      // The header rewrite fails too, and is raised.
      {"failing disk", false, false, 0, false, 2},
  };
  for (const auto& c : kCases) {
    FaultyFileSystem faulty(*fs_);
    TableEnv env{faulty, clock_, sink_};
    sink_.raised.clear();
    struct Quit {};
    sink_.on_raise = [&](const Failure&) {
      if (c.quit) throw Quit{};
    };
    ASSERT_TRUE(Table::Create(env, "f", kAuFields));
    auto t = Table::Open(env, "f");
    if (c.disk_full) {
      faulty.FillDiskAtWrite(2);
    } else {
      faulty.FailWriteNumber(2);
    }
    try {
      for (uint32_t n = 1; n <= 3 * kPerFlush; ++n) {
        t->Append();
        t->Put(2, Number::Whole(n % 1000));
      }
    } catch (const Quit&) {
      EXPECT_TRUE(c.quit) << c.what;
    }
    sink_.on_raise = nullptr;
    t.reset();
    ASSERT_EQ(sink_.raised.size(), c.failures) << c.what;
    EXPECT_EQ(sink_.raised[0].file_name, "f.dbf") << c.what;
    const OnDisk d = Look("f.dbf");
    EXPECT_EQ(d.header_count, c.want) << c.what;
    EXPECT_EQ(d.whole_records, c.want) << c.what;
    EXPECT_EQ(d.ends_with_eof, c.eof_byte) << c.what;
  }
}

TEST_F(FullDiskAppendTest, QuitWhileClosingLeavesTheTableClosedAndTruthful) {
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  ASSERT_TRUE(Table::Create(env, "q", kAuFields));
  auto t = Table::Open(env, "q");
  for (int n = 0; n < 10; ++n) t->Append();
  faulty.FillDiskAtWrite(1);
  struct Quit {};
  sink_.on_raise = [](const Failure&) { throw Quit{}; };
  EXPECT_THROW(t->Close(), Quit);
  t.reset();
  EXPECT_EQ(sink_.raised.size(), 1u);
  const OnDisk d = Look("q.dbf");
  EXPECT_EQ(d.header_count, 5u);  // the half of the write that got there
  EXPECT_EQ(d.whole_records, 5u);
}

// The reads of a close: the file's length, for the header after appends,
// and the header's own count, read back when the header could not be
// rewritten. Each that fails is the read failure of the table; neither
// "Retry" nor "Default" ever takes it for 0 records, and the index file
// written while the table was open, true to the records the header counts,
// stays.
TEST_F(FullDiskAppendTest, AReadThatFailsWhileClosingIsToldAndCountsNoRecordAway) {
  const struct Case {
    const char* what;
    bool header_write_fails;  // else only the length fails
    uint32_t want;             // what the header and the file count
    std::vector<int> codes;    // the failures raised
  } kCases[] = {
      {"the length", false, 103, {1010}},
      // The header counts the 3 records it did before the rewrite, and the
      // file is cut there.
      {"the header's count", true, 3, {1010, 1011}},
  };
  for (const Case& c : kCases) {
    for (const Answer answer : {Answer::kRetry, Answer::kDefault}) {
      const std::string what =
          std::string(c.what) + (answer == Answer::kRetry ? ", Retry" : ", Default");
      std::filesystem::remove(dir_.path() + "/f.ntx");
      ASSERT_TRUE(Table::Create(env_, "f", kAuFields));
      {
        auto t = Table::Open(env_, "f");
        for (int n = 0; n < 3; ++n) t->Append();
      }
      FaultyFileSystem faulty(*fs_);
      TableEnv env{faulty, clock_, sink_};
      auto t = Table::Open(env, "f");
      ASSERT_TRUE(t->CreateIndex("f", "nr")) << what;
      t->ClearIndexes();
      for (int n = 0; n < (c.header_write_fails ? 1 : 100); ++n) t->Append();
      sink_.raised.clear();
      sink_.script = {answer};
      sink_.on_raise = [&](const Failure& f) {
        if (f.code != 1010 || answer != Answer::kRetry) return;
        faulty.HealSizes("f.dbf");
        faulty.HealReads("f.dbf");
      };
      if (c.header_write_fails) {
        faulty.FailOnlyWriteNumber(2, ENOSPC, "f.dbf");  // the record, then the header
        faulty.FailReads("f.dbf");
      } else {
        faulty.FailSizes("f.dbf");
      }
      t->Close();
      sink_.on_raise = nullptr;
      if (c.header_write_fails) {
        EXPECT_EQ(faulty.failed_offset(), 0u) << what;
      }
      std::vector<int> codes;
      for (const Failure& f : sink_.raised) {
        codes.push_back(f.code);
        EXPECT_EQ(f.file_name, "f.dbf") << what;
        if (f.code == 1010) {
          EXPECT_TRUE(f.can_retry && f.can_default) << what;
        }
      }
      EXPECT_EQ(codes, c.codes) << what;
      const OnDisk d = Look("f.dbf");
      EXPECT_EQ(d.header_count, c.want) << what;
      EXPECT_EQ(d.whole_records, c.want) << what;
      EXPECT_TRUE(Exists("f.ntx")) << what;
    }
  }
}

}  // namespace
}  // namespace vellorin
