// The line table load: the worked example, and the one-pass load against
// the three steps it stands for, byte for byte, on awkward line files.
#include "convert/line_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/preprocess.h"
#include "tables/transfer.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

const std::vector<FieldDef> kLineTable = {{"DATA", 'C', 210}, {"FIELDN", 'C', 3}};

// The load as three steps: append as fixed-width text, FIELDN from the
// first three characters of DATA, DATA from its fourth character on.
void LoadInThreeSteps(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  areas.Select(1);
  areas.Use("data");
  AppendFromText(areas, "data2.txt");
  Table& t = *areas.Current();
  const int data = t.FieldIndex("DATA"), tag = t.FieldIndex("FIELDN");
  for (t.GoTop(); !t.Eof(); t.Skip(1)) t.Put(tag, std::string_view(Substr(t.Raw(data), 1, 3)));
  for (t.GoTop(); !t.Eof(); t.Skip(1)) t.Put(data, std::string_view(Substr(t.Raw(data), 4)));
  t.GoTop();
}

// data.dbf as the load leaves it, from a line file and an empty table of
// the given layout.
std::string LoadedBytes(const std::string& lines, const std::vector<FieldDef>& layout,
                        size_t read_block, bool in_three_steps) {
  RuntimeFixture f;
  f.dir.Write("data2.txt", lines);
  f.rt->areas().Create("data", layout, false);
  if (in_three_steps) {
    LoadInThreeSteps(*f.rt);
  } else {
    LoadLineTable(*f.rt, read_block);
  }
  f.rt->CloseAll();
  return f.dir.Read("data.dbf");
}

TEST(LineTableTest, WorkedExampleGivesFourRecords) {
  RuntimeFixture f;
  f.dir.Write("data.txt", "PT J\r\nTI " + std::string(250, 'x') + "\r\nER\r\n");
  PreprocessData(*f.rt);
  f.rt->areas().Create("data", kLineTable, false);
  LoadLineTable(*f.rt);

  // The load closes the table it made whole.
  EXPECT_EQ(f.rt->areas().CurrentArea(), 1);
  EXPECT_EQ(f.rt->areas().At(1), nullptr);
  std::unique_ptr<Table> t = Table::Open(f.rt->env(), "data");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->RecCount(), 4);
  const std::string pieces[4][2] = {{"PT ", "J"},
                                    {"TI ", std::string(191, 'x') + "|||"},
                                    {"   ", std::string(59, 'x')},
                                    {"ER ", ""}};
  for (int r = 0; r < 4; ++r) {
    t->GoTo(r + 1);
    EXPECT_EQ(t->Text(1), pieces[r][0]) << r;
    EXPECT_EQ(Trim(t->Text(0)), pieces[r][1]) << r;
    EXPECT_EQ(t->Text(0).size(), 210u) << r;
  }
}

TEST(LineTableTest, OnePassGivesTheBytesOfTheThreeSteps) {
  const std::string x209(209, 'x');
  static const std::vector<std::pair<const char*, std::string>> kFiles = {
      {"example", "PT J\r\nTI " + std::string(191, 'x') + "|||\r\n   tail\r\nER\r\n"},
      {"empty file", ""},
      {"only a line end", "\r\n"},
      {"short lines", "E\r\nER\r\nEF \r\n   \r\n\r\nAB c"},
      {"lone CR and LF stay", "AU a\rb\nc\r\r\n\n\r\n\r"},
      {"lengths around the field",
       x209 + "\r\n" + x209 + "1\r\n" + x209 + "12\r\n" + x209 + "123\r\n" + x209 +
           "1234\r\n" + x209 + "12345\r\n" + x209 + "1\r\r\n" + x209 + "\r"},
      {"line of 100,000 bytes", "PT J\r\nTI " + std::string(100000, 'y') + "\r\nER\r\n"},
      {"end byte", "PT J\r\nER\r\n\x1A"},
      {"end byte after an open line", "PT J\r\nER\x1A"},
      {"end byte alone", "\x1A"},
      {"end byte inside", "PT \x1A\r\n\x1A\x1A\r\n"},
      {"binary", std::string("\0\x01\xFF\r\x1A\n\x80\r\n\0", 10) + "PT " + std::string(3, '\0')},
  };
  for (const auto& [name, lines] : kFiles) {
    const std::string want = LoadedBytes(lines, kLineTable, 0, true);
    for (size_t block : {1, 2, 3, 7, 211, 212, 4096}) {
      EXPECT_EQ(LoadedBytes(lines, kLineTable, block, false), want)
          << name << ", read block " << block;
    }
  }
}

TEST(LineTableTest, EmptyExportGivesAnEmptyLineTable) {
  RuntimeFixture f;
  f.dir.Write("data.txt", "");
  PreprocessData(*f.rt);
  f.rt->areas().Create("data", kLineTable, false);
  LoadLineTable(*f.rt);  // no key is typed: a failure would answer Quit
  EXPECT_EQ(f.dir.Read("data2.txt"), "");
  std::unique_ptr<Table> t = Table::Open(f.rt->env(), "data");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RecCount(), 0);
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(f.rt->line_tags().table_stamp().MayTake(*f.rt));
}

// Which lines the pre-processing broke is known for the line file it
// wrote, and for no other file of that name: not one written after it,
// nor one left from before.
TEST(LineTableTest, BreaksAreKnownForTheLineFileThePreprocessingWrote) {
  enum class After { kNothing, kRewrite, kCut };
  static const struct {
    const char* name;
    bool preprocess;
    bool held;  // data2.txt cannot be erased or made: the old one stays
    After after;
    bool known;
  } kCases[] = {
      {"as written", true, false, After::kNothing, true},
      {"written again after", true, false, After::kRewrite, false},
      {"cut short after", true, false, After::kCut, false},
      {"left from before", true, true, After::kNothing, false},
      {"never pre-processed", false, false, After::kNothing, false},
  };
  // Four lines: PT, the first piece of TI, its second piece, ER.
  const std::string text = "PT J\r\nTI " + std::string(250, 'x') + "\r\nER\r\n";
  const std::string other = "PT J\r\nTI x|||\r\n   y\r\nER\r\n";
  for (const auto& c : kCases) {
    RuntimeFixture f;
    f.dir.Write("data.txt", text);
    f.dir.Write("data2.txt", other);
    if (c.held) {
      f.fs.Hold("data2.txt");
      f.keys.Type("d");  // Default in the box "Create error: data2.txt"
    }
    if (c.preprocess) PreprocessData(*f.rt);
    f.fs.Release("data2.txt");
    if (c.after == After::kRewrite) WriteThrough(f.rt->fs(), "data2.txt", other + "ER\r\n");
    if (c.after == After::kCut) {
      WriteThrough(f.rt->fs(), "data2.txt", f.dir.Read("data2.txt").substr(0, 250));
    }
    f.rt->areas().Create("data", kLineTable, false);
    LoadLineTable(*f.rt);
    const LineTags& tags = f.rt->line_tags();
    ASSERT_EQ(tags.table_stamp().MayTake(*f.rt), c.known) << c.name;
    for (int64_t r = 1; c.known && r <= 4; ++r) EXPECT_EQ(tags.Broken(r), r == 2) << c.name << r;
  }
}

TEST(LineTableTest, OtherLayoutGetsTheThreeSteps) {
  const std::vector<FieldDef> narrow = {{"DATA", 'C', 20}, {"FIELDN", 'C', 3}, {"X", 'N', 4}};
  const std::string lines = "PT J\r\nTI a title longer than the field\r\n   1234\r\n";
  EXPECT_EQ(LoadedBytes(lines, narrow, 4096, false), LoadedBytes(lines, narrow, 0, true));
}

TEST(LineTableTest, MissingLineFileGoesToTheFailureHandler) {
  RuntimeFixture f;
  f.rt->areas().Create("data", kLineTable, false);
  f.keys.Type("d");  // Default: nothing is appended
  LoadLineTable(*f.rt);
  EXPECT_EQ(f.keys.pending(), 0u);
  std::unique_ptr<Table> t = Table::Open(f.rt->env(), "data");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RecCount(), 0);

  RuntimeFixture g;
  g.rt->areas().Create("data", kLineTable, false);
  g.keys.Type("q");
  try {
    LoadLineTable(*g.rt);
    FAIL() << "Quit did not end the run";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 1);
    EXPECT_NE(exit.error_text.find("Error SDF/1001  Open error: data2.txt"), std::string::npos)
        << exit.error_text;
  }
}

}  // namespace
}  // namespace vellorin
