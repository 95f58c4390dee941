// A field that a table does not have: the look-up by name raises the
// failure of an unknown name, and a position that names no field never
// reaches the record.
#include <gtest/gtest.h>

#include "tables/table.h"
#include "tables/table_test_support.h"

namespace vellorin {
namespace {

const std::vector<FieldDef> kAuFields = {{"nr", 'c', 8, 0}, {"au", 'c', 80, 0}, {"aunr", 'n', 4, 0}};

using MissingFieldTest = TableTest;

TEST_F(MissingFieldTest, LookUpRaisesUnknownNameAndRetryLooksAgain) {
  ASSERT_TRUE(Table::Create(env_, "au", kAuFields));
  auto t = Table::Open(env_, "au");
  EXPECT_EQ(t->NeedField("aUnR"), 2);
  EXPECT_TRUE(sink_.raised.empty());

  sink_.script = {Answer::kRetry, Answer::kDefault};
  EXPECT_EQ(t->NeedField("journalcr"), -1);
  ASSERT_EQ(sink_.raised.size(), 2u);
  const Failure& f = sink_.raised[0];
  EXPECT_EQ(f.subsystem, "BASE");
  EXPECT_EQ(f.code, 1003);
  EXPECT_EQ(f.generic_code, kNoVariable);
  EXPECT_EQ(f.operation, "JOURNALCR");
  EXPECT_TRUE(f.file_name.empty());
  EXPECT_TRUE(f.can_retry);
  EXPECT_FALSE(f.can_default);

  // An index keyed on a field the table lacks is the same failure, and its
  // "Retry" looks again too.
  sink_.raised.clear();
  sink_.script = {Answer::kRetry, Answer::kDefault};
  EXPECT_FALSE(t->CreateIndex("x", "upper(journalcr)"));
  ASSERT_EQ(sink_.raised.size(), 2u);
  EXPECT_EQ(sink_.raised[1].operation, "JOURNALCR");
  EXPECT_FALSE(Exists("x.ntx"));
}

// What a look-up that was given up leaves (-1), or a position past the
// last field, reads as blank and writes nothing.
TEST_F(MissingFieldTest, PositionOfNoFieldReadsBlankAndWritesNothing) {
  ASSERT_TRUE(Table::Create(env_, "au", kAuFields));
  auto t = Table::Open(env_, "au");
  t->Append();
  t->Put(0, std::string_view("n1"));
  t->Put(1, std::string_view("Smith, J"));
  t->Put(2, Number::Whole(7));
  const std::string record(t->Record());
  for (const int f : {-1, 3, -1000, 1 << 20}) {
    EXPECT_EQ(t->Raw(f), "") << f;
    EXPECT_EQ(t->Text(f), "") << f;
    EXPECT_EQ(t->Num(f).value(), 0) << f;
    EXPECT_EQ(std::get<std::string>(t->Get(f)), "") << f;
    EXPECT_EQ(t->Field(f).width, 0) << f;
    t->Put(f, std::string_view("over"));
    t->Put(f, Number::Whole(12345));
    t->Put(f, Value(std::string("over")));
    t->PutRaw(f, std::string(200, 'x'));
    EXPECT_EQ(t->Record(), record) << f;
  }
  EXPECT_TRUE(sink_.raised.empty());
  t->Close();
  auto again = Table::Open(env_, "au");
  EXPECT_EQ(again->Record(), record);
}

}  // namespace
}  // namespace vellorin
