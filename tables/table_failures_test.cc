// Failures of table files: opening a missing, held or damaged table,
// creating files that cannot be made, a full disk while writing.
#include <gtest/gtest.h>

#include "tables/faulty_file_system.h"
#include "tables/table.h"
#include "tables/table_test_support.h"

namespace vellorin {
namespace {

const std::vector<FieldDef> kAuFields = {{"nr", 'c', 8, 0}, {"au", 'c', 80, 0}, {"aunr", 'n', 4, 0}};

using TableFailureTest = TableTest;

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

TEST_F(TableFailureTest, QuitDuringCloseIsNotRaisedAgain) {
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  ASSERT_TRUE(Table::Create(env, "q", kAuFields));
  auto t = Table::Open(env, "q");
  t->Append();
  faulty.FailWriteNumber(1);
  struct Quit {};
  sink_.on_raise = [](const Failure&) { throw Quit{}; };
  EXPECT_THROW(t->Close(), Quit);
  t.reset();
  EXPECT_EQ(sink_.raised.size(), 1u);
}

}  // namespace
}  // namespace vellorin
