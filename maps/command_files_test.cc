// The command files and matrix.txt byte for byte: on the tables the
// journal numbering leaves (words indexed in area 4), after the similarity
// stage and the network files, and on words and matrix written directly.
#include "maps/command_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maps/network_files.h"
#include "maps/similarity.h"
#include "maps/similarity_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

constexpr const char* kGetLine = "Get translate file='matrix.dbf'/type=db3.";

// A file written by line output through the alternate channel: each line
// after CR LF, then the 0x1A of its close.
std::string ChannelFile(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += "\r\n" + line;
  return bytes + "\x1A";
}

std::string Pad(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

class CommandFilesTest : public ::testing::Test {
 protected:
  Runtime& rt() { return *f.rt; }

  // words open in area 4 under word.ntx and area 1 current, as the
  // journal numbering leaves them.
  void OpenWordsIndexed() {
    ASSERT_TRUE(rt().areas().UseIn(4, "words"));
    ASSERT_TRUE(rt().areas().At(4)->CreateIndex("word", "word"));
    rt().areas().Select(1);
  }
  // Every cell of matrix.dbf as stored.
  std::vector<std::vector<std::string>> RawCells() {
    std::vector<std::vector<std::string>> rows;
    auto t = Table::Open(rt().env(), "matrix");
    if (t == nullptr) return rows;
    for (t->GoTop(); !t->Eof(); t->Skip(1)) {
      rows.emplace_back();
      for (int c = 0; c < t->FieldCount(); ++c) rows.back().emplace_back(t->Raw(c));
    }
    return rows;
  }
  void ExpectBlankScreen() {
    for (int row = 0; row < 24; ++row) {
      EXPECT_EQ(f.console.screen().RowText(row), std::string(80, ' ')) << row;
    }
  }

  RuntimeFixture f;
  Runtime::Procedure main_{*f.rt, "MAIN"};
};

// The order of the run: varlbl.sps from the names as selected, then the
// similarity stage and the network files, then labels.sps from the
// title-cased labels and matrix.txt.
TEST_F(CommandFilesTest, ThreeJournalsThroughTheRun) {
  WriteMatrix(rt(), 3, {{1, 1, 0}, {0, 1, 1}, {0, 1, 1}, {0, 1, 0}});
  WriteWords(rt(), {"ACTA NOVA", "J APPL TEXT STUD", "REV METRO"});
  OpenWordsIndexed();
  WriteLabelFile(rt());
  EXPECT_TRUE(rt().channels().console_on());
  EXPECT_FALSE(rt().channels().alternate_on());
  EXPECT_FALSE(rt().channels().alternate_has_file());
  EXPECT_EQ(f.dir.Read("varlbl.sps"),
            ChannelFile({kGetLine, "Variable labels ", "v1 'ACTA NOVA' /",
                         "v2 'J APPL TEXT STUD' /", "v3 'REV METRO' /", "."}));

  rt().ClearAll();
  CosineStatistics stats;
  ASSERT_TRUE(ComputeSimilarity(rt(), &stats));
  WriteNetworkFiles(rt());
  WriteLabelsAndMatrix(rt());

  const std::string first = "v1   'Acta Nova" + std::string(31, ' ') + "'/";
  ASSERT_EQ(first.size(), 48u);
  EXPECT_EQ(f.dir.Read("labels.sps"),
            ChannelFile({"Variable labels ", first, "v2   '" + Pad("J Appl Text Stud ", 40) + "'/",
                         "v3   '" + Pad("Rev Metro ", 40) + "'/", "."}));
  EXPECT_EQ(f.dir.Read("matrix.txt"), "1,1,0\r\n0,1,1\r\n0,1,1\r\n0,1,0\r\n\x1A");

  ExpectBlankScreen();
  EXPECT_FALSE(rt().channels().console_on());
  EXPECT_FALSE(rt().channels().alternate_on());
  EXPECT_FALSE(rt().channels().alternate_has_file());
  EXPECT_EQ(rt().areas().CurrentArea(), 1);
  ASSERT_NE(rt().areas().At(1), nullptr);
  EXPECT_EQ(rt().areas().At(1)->Alias(), "MATRIX");
  for (int area = 2; area <= WorkAreas::kMaxAreas; ++area)
    EXPECT_EQ(rt().areas().At(area), nullptr);

  // Every blank cell now holds 0 in the table itself; the counts stay.
  rt().CloseAll();
  const std::string z = "     0", one = "     1";
  EXPECT_EQ(RawCells(), (std::vector<std::vector<std::string>>{
                            {one, one, z}, {z, one, one}, {z, one, one}, {z, one, z}}));
}

// varlbl.sps walks the name index, labels.sps the records; an apostrophe
// is doubled, as a quoted label needs it, and bytes above 127 pass
// unchanged; old files are replaced, not extended.
TEST_F(CommandFilesTest, IndexOrderRecordOrderAndNamesAsTheyAre) {
  const std::string high = "\xC9TUDES LITT";
  WriteWords(rt(), {"ZETA J", "O'BRIEN REV", high, "ACTA"});
  WriteMatrix(rt(), 4, {{0, 3, 0, 0}, {2, 0, 0, 1}});
  {
    // An overflowed cell reads 0, so it is set to 0 like a blank one.
    auto t = Table::Open(rt().env(), "matrix");
    ASSERT_NE(t, nullptr);
    t->GoTo(2);
    t->PutRaw(2, "******");
    t->Close();
  }
  const std::string old(300, 'x');
  for (const char* name : {"varlbl.sps", "labels.sps", "matrix.txt"}) f.dir.Write(name, old);

  OpenWordsIndexed();
  WriteLabelFile(rt());
  EXPECT_EQ(f.dir.Read("varlbl.sps"),
            ChannelFile({kGetLine, "Variable labels ", "v4 'ACTA' /", "v2 'O''BRIEN REV' /",
                         "v1 'ZETA J' /", "v3 '" + high + "' /", "."}));

  rt().channels().SetConsole("off");  // as the network files leave it
  WriteLabelsAndMatrix(rt());
  EXPECT_EQ(f.dir.Read("labels.sps"),
            ChannelFile({"Variable labels ", "v1   '" + Pad("ZETA J", 40) + "'/",
                         "v2   'O''BRIEN REV" + std::string(29, ' ') + "'/",
                         "v3   '" + Pad(high, 40) + "'/",
                         "v4   '" + Pad("ACTA", 40) + "'/", "."}));
  EXPECT_EQ(f.dir.Read("matrix.txt"), "0,3,0,0\r\n2,0,0,1\r\n\x1A");
  ExpectBlankScreen();
}

TEST_F(CommandFilesTest, NoRetainedJournal) {
  WriteWords(rt(), {});
  f.dir.Write("varlbl.sps", std::string(300, 'x'));
  OpenWordsIndexed();
  WriteLabelFile(rt());
  EXPECT_EQ(f.dir.Read("varlbl.sps"), ChannelFile({kGetLine, "Variable labels ", "."}));
  EXPECT_TRUE(rt().channels().console_on());
  ExpectBlankScreen();
}

}  // namespace
}  // namespace vellorin
