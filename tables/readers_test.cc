// Tables written here, read back by an outside reader (Debian's
// python3-dbfread): the same fields, records, deletion marks and memo
// texts. Skipped where that reader is not installed.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "tables/faulty_file_system.h"
#include "tables/table.h"
#include "tables/table_test_support.h"

namespace vellorin {
namespace {

// Interpreter path used both to check for dbfread and to run the reader scripts.
constexpr const char* kPython = "/usr/bin/python3";

// Runs `command` through the shell and returns everything it printed on stdout, reading it in
// 4096-byte chunks until fread returns 0. `*status` gets pclose's result, which is nonzero when
// the command failed, or -1 with an empty result when popen could not start it.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  *status = ::pclose(pipe);
  return out;
}

class ReadersTest : public TableTest {};

TEST_F(ReadersTest, DbfreadSeesTheSameRecordsAndMemos) {
  int status = 0;
  // Importing dbfread with stderr discarded; a nonzero status means the reader is absent and the
  // test skips.
  RunCommand(std::string(kPython) + " -c 'import dbfread' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "python3-dbfread is not installed";

  // The memo field is declared with width 0, yet the expected output below has dbfread reporting
  // it 10 wide.
  ASSERT_TRUE(Table::Create(env_, "core", {{"NR", 'C', 8}, {"TC", 'N', 6}, {"D", 'N', 10, 6},
                                           {"AB", 'M', 0}, {"CR", 'C', 12}}));
  auto t = Table::Open(env_, "core");
  const std::string long_text(600, 'x');
  t->Append();
  t->Put(0, std::string_view("A1"));
  t->Put(1, Number::Whole(42));
  t->Put(2, Number::Real(0.5, 2));
  t->Put(3, std::string_view("first draft"));
  // The second Put replaces the first text, so the reader sees only "short memo".
  t->Put(3, std::string_view("short memo"));
  t->Put(4, std::string_view("tail"));
  t->Append();
  t->Put(0, std::string_view("B2"));
  t->Put(1, Number::Whole(-7));
  t->Put(2, Number::Real(12.25, 2));
  t->Put(3, std::string_view(long_text));
  // Marks record 2 deleted, so dbfread lists it under 'deleted', not 'live'.
  t->Delete();
  t->Append();
  // Only NR is set here: the expected output shows null for the blank numbers and memo, and "" for
  // CR.
  t->Put(0, std::string_view("C3"));
  t->Close();

  WriteBytes("read.py",
             "import dbfread, json, sys\n"
             "t = dbfread.DBF(sys.argv[1], load=True)\n"
             "print(json.dumps({'fields': [[f.name, f.type, f.length, f.decimal_count]"
             " for f in t.fields],\n"
             "  'live': [list(r.values()) for r in t.records],\n"
             "  'deleted': [list(r.values()) for r in t.deleted]}))\n");
  // With 2>&1, a Python traceback becomes the assertion message.
  const std::string out = RunCommand(std::string(kPython) + " " + dir_.path() + "/read.py " +
                                  dir_.path() + "/core.dbf 2>&1",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "{\"fields\": [[\"NR\", \"C\", 8, 0], [\"TC\", \"N\", 6, 0], [\"D\", \"N\", 10, 6], "
            "[\"AB\", \"M\", 10, 0], [\"CR\", \"C\", 12, 0]], "
            "\"live\": [[\"A1\", 42, 0.5, \"short memo\", \"tail\"], "
            "[\"C3\", null, null, null, \"\"]], "
            "\"deleted\": [[\"B2\", -7, 12.25, \"" + long_text + "\", \"\"]]}\n");
}

// The disk fills half-way through the second of three writes of appended
// records: the reader is told of exactly the records that made it, and
// reads each of them whole.
TEST_F(ReadersTest, AfterAFullDiskDbfreadReadsTheRecordsTheHeaderCounts) {
  int status = 0;
  RunCommand(std::string(kPython) + " -c 'import dbfread' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "python3-dbfread is not installed";

  // Writes go through `faulty`, which the loop below makes run out of space.
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  ASSERT_TRUE(Table::Create(env, "au", {{"NR", 'C', 8}, {"AU", 'C', 84}}));
  auto t = Table::Open(env, "au");
  // Records are 93 bytes: the deletion flag plus fields of 8 and 84. 1048576 / 93 = 11275, the
  // records that fill 1 MB.
  constexpr uint32_t kPerWrite = (1u << 20) / 93;  // 1 MB of 93-byte records
  // The disk fills during the second write.
  faulty.FillDiskAtWrite(2);
  for (uint32_t n = 1; n <= 3 * kPerWrite; ++n) {
    t->Append();
    t->Put(0, std::string_view(std::to_string(n)));
  }
  t->Close();
  // The full disk must have been reported to the sink.
  ASSERT_FALSE(sink_.raised.empty());

  WriteBytes("count.py",
             "import dbfread, sys\n"
             "t = dbfread.DBF(sys.argv[1])\n"
             "records = list(t)\n"
             "print(t.header.numrecords, len(records), records[-1]['NR'])\n");
  const std::string out = RunCommand(std::string(kPython) + " " + dir_.path() + "/count.py " +
                                         dir_.path() + "/au.dbf 2>&1",
                                     &status);
  ASSERT_EQ(status, 0) << out;
  // 11275 + 5637 = 16912. The header count, the records read and the last NR (numbered from 1)
  // must all equal this.
  const std::string whole = std::to_string(kPerWrite + kPerWrite / 2);
  EXPECT_EQ(out, whole + " " + whole + " " + whole + "\n");
}

}  // namespace
}  // namespace vellorin
