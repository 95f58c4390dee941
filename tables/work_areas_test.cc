// Work areas: selection, opening over an open table, aliases, close-all and
// operations in an empty area.
#include "tables/work_areas.h"

#include <gtest/gtest.h>

#include "tables/table_test_support.h"

namespace vellorin {
namespace {

class WorkAreasTest : public TableTest {
 protected:
  // Three closed tables, each with one C2 field, for the tests to open.
  void SetUp() override {
    for (const char* name : {"data", "core", "au"}) {
      ASSERT_TRUE(Table::Create(env_, name, {{"C", 'C', 2}}));
    }
  }
  WorkAreas areas_{env_};
};

TEST_F(WorkAreasTest, SelectKeepsEachAreaAsItWasLeft) {
  EXPECT_EQ(areas_.CurrentArea(), 1);
  ASSERT_TRUE(areas_.Use("data"));
  areas_.Current()->Append();
  areas_.Current()->Append();
  // Text selects too; the newly selected area stays empty until a table is opened in it.
  areas_.Select("2");
  EXPECT_EQ(areas_.CurrentArea(), 2);
  EXPECT_EQ(areas_.Current(), nullptr);
  ASSERT_TRUE(areas_.Use("core"));
  // The leading blank is skipped and the digit before "x" is read: area 1, whose table has kept
  // record 2.
  areas_.Select(" 1x");
  EXPECT_EQ(areas_.Current()->Alias(), "DATA");
  EXPECT_EQ(areas_.Current()->RecNo(), 2);
  // No digit, an area above 16, empty text or blank text: each leaves area 1 current.
  for (const char* ignored : {"x", "", "99", " "}) {
    areas_.Select(ignored);
    EXPECT_EQ(areas_.CurrentArea(), 1) << ignored;
  }
  EXPECT_EQ(areas_.LowestEmpty(), 3);
  EXPECT_EQ(areas_.FindAlias("CORE"), 2);
}

TEST_F(WorkAreasTest, UseClosesWhatTheAreaHeld) {
  ASSERT_TRUE(areas_.Use("data"));
  areas_.Current()->Append();
  ASSERT_TRUE(areas_.Use("core"));
  // A 32-byte header, one descriptor, 2 more bytes, one 3-byte record (flag and C2) and the end
  // byte: the close wrote out the appended record.
  EXPECT_EQ(Bytes("data.dbf").size(), 32u + 32 + 2 + 3 + 1);  // closed: header rewritten
  areas_.Select(2);
  EXPECT_TRUE(areas_.Use("data"));  // no alias clash, no hold left behind
  EXPECT_TRUE(sink_.raised.empty());
}

TEST_F(WorkAreasTest, AliasInUseLeavesAreaEmpty) {
  ASSERT_TRUE(areas_.Use("au"));
  areas_.Select(2);
  ASSERT_TRUE(areas_.Use("core"));
  // Area 2's core is closed before the alias AU is found in area 1, so the area ends empty and the
  // failure names the alias.
  EXPECT_FALSE(areas_.Use("AU.dbf"));
  EXPECT_EQ(areas_.Current(), nullptr);
  ASSERT_EQ(sink_.raised.size(), 1u);
  const Failure& f = sink_.raised[0];
  EXPECT_EQ(f.subsystem, "DBCMD");
  EXPECT_EQ(f.code, 1011);
  EXPECT_EQ(f.operation, "AU");
  EXPECT_TRUE(f.can_default);
  EXPECT_FALSE(f.can_retry);
  EXPECT_NE(areas_.At(1), nullptr);
}

TEST_F(WorkAreasTest, CloseAllReturnsToAreaOneOnlyWhenSomethingWasOpen) {
  // With nothing open, CloseAll leaves area 3 current.
  areas_.Select(3);
  areas_.CloseAll();
  EXPECT_EQ(areas_.CurrentArea(), 3);
  ASSERT_TRUE(areas_.Use("au"));
  areas_.Select(5);
  ASSERT_TRUE(areas_.Use("data"));
  areas_.CloseAll();
  EXPECT_EQ(areas_.CurrentArea(), 1);
  EXPECT_EQ(areas_.At(3), nullptr);
  EXPECT_EQ(areas_.At(5), nullptr);
}

TEST_F(WorkAreasTest, OperationInEmptyAreaNamesIt) {
  EXPECT_EQ(areas_.Need("DBAPPEND"), nullptr);
  ASSERT_EQ(sink_.raised.size(), 1u);
  const Failure& f = sink_.raised[0];
  EXPECT_EQ(f.subsystem, "DBCMD");
  EXPECT_EQ(f.code, 2001);
  EXPECT_EQ(f.generic_code, kNotInUse);
  EXPECT_EQ(f.operation, "DBAPPEND");
  EXPECT_FALSE(f.can_retry);
  EXPECT_FALSE(f.can_default);
}

TEST_F(WorkAreasTest, CreateCanOpenInTheCurrentArea) {
  ASSERT_TRUE(areas_.Use("au"));
  ASSERT_TRUE(areas_.Create("new", {{"X", 'N', 3}}, false));
  EXPECT_EQ(areas_.Current()->Alias(), "AU");
  // Opening closes AU and leaves the new, empty table at its end.
  ASSERT_TRUE(areas_.Create("new", {{"X", 'N', 3}}, true));
  EXPECT_EQ(areas_.Current()->Alias(), "NEW");
  EXPECT_TRUE(areas_.Current()->Eof());
}

}  // namespace
}  // namespace vellorin
