// The network files byte for byte after the similarity stage, the labels
// written back into words, and the title-case rule.
#include "maps/network_files.h"

#include <gtest/gtest.h>

#include "maps/similarity.h"
#include "maps/similarity_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

TEST(TitleCaseTest, EveryBlankKeptAndOneAppended) {
  static const struct {
    const char* name;
    const char* label;
  } kCases[] = {
      {"J APPL TEXT STUD", "J Appl Text Stud "},
      {"ACTA  NOVA", "Acta  Nova "},
      {"REV METRO-URBAN", "Rev Metro-urban "},
      {"J (LOND)", "J (lond) "},
      {"ACTA NOVA     ", "Acta Nova "},          // trailing blanks go first
      {"acta\xC9TUDES 2ND", "Acta\xC9tudes 2nd "},  // only A-Z and a-z change
      {"", " "},
  };
  // Each blank starts a word, and one rule explains every case. Double blanks stay. The hyphen and
  // bracket lowercase the letter after them. Byte 0xC9 stays and lowercases the T after it. An
  // empty name becomes one blank.
  for (const auto& c : kCases) EXPECT_EQ(TitleCase(c.name), c.label) << c.name;
}

class NetworkFilesTest : public ::testing::Test {
 protected:
  Runtime& rt() { return *f.rt; }

  // Matrix and words, then the similarity stage and the network files.
  void Run(int columns, const std::vector<std::vector<int>>& rows,
           const std::vector<std::string>& names) {
    WriteMatrix(rt(), columns, rows);
    WriteWords(rt(), names);
    CosineStatistics stats;
    ASSERT_TRUE(ComputeSimilarity(rt(), &stats));
    WriteNetworkFiles(rt());
  }
  // The second cell of each stored words row, compared below with the labels written back.
  std::vector<std::string> Words() {
    std::vector<std::string> words;
    for (const auto& row : StoredCells(rt(), "words")) words.push_back(row[1]);
    return words;
  }

  RuntimeFixture f;
  // Declared after f, so it is built once the runtime exists and is destroyed before it.
  Runtime::Procedure main_{*f.rt, "MAIN"};
};

TEST_F(NetworkFilesTest, ThreeJournalsByteForByte) {
  Run(3, {{1, 1, 0}, {0, 1, 1}, {0, 1, 1}, {0, 1, 0}},
      {"ACTA NOVA", "J APPL TEXT STUD", "REV METRO"});
  // Each line out opens with CR LF, so the file starts with one, and the empty closing line ends
  // coocc.dat with one. Labels keep the blank TitleCase appends, and cells keep their padding.
  EXPECT_EQ(f.dir.Read("coocc.dat"),
            "\r\n*Vertices 3"
            "\r\n1 \"Acta Nova \""
            "\r\n2 \"J Appl Text Stud \""
            "\r\n3 \"Rev Metro \""
            "\r\n*Matrix"
            "\r\n     0      1      0 "
            "\r\n     1      0      2 "
            "\r\n     0      2      0 "
            "\r\n");
  // The totals are matrix's column sums 1, 4 and 2, whose logarithms are 0, 1.386294 and 0.693147.
  // Labels lose their trailing blank, cells their leading blanks, and the file ends without CR LF.
  EXPECT_EQ(f.dir.Read("cosine.dat"),
            "\r\n*Vertices 3"
            "\r\n1 \"Acta Nova\" 0.0 0.0 0.0  x_fact 0.000000 y_fact 0.000000"
            "\r\n2 \"J Appl Text Stud\" 0.0 0.0 0.0  x_fact 1.386294 y_fact 1.386294"
            "\r\n3 \"Rev Metro\" 0.0 0.0 0.0  x_fact 0.693147 y_fact 0.693147"
            "\r\n*Matrix "
            "\r\n0.000000 0.500000 0.000000 "
            "\r\n0.500000 0.000000 0.707107 "
            "\r\n0.000000 0.707107 0.000000 ");
  EXPECT_EQ(Words(), (std::vector<std::string>{"Acta Nova", "J Appl Text Stud", "Rev Metro"}));

  // Nothing showed; the print channel is off but still holds cosine.dat.
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(f.console.screen().RowText(row), std::string(80, ' ')) << row;
  }
  // Only the coocc pass turns the console off, and the cosine pass leaves it so.
  EXPECT_FALSE(rt().channels().console_on());
  EXPECT_FALSE(rt().channels().print_on());
  EXPECT_TRUE(rt().channels().print_has_file());
  ASSERT_NE(rt().areas().At(1), nullptr);
  ASSERT_NE(rt().areas().At(2), nullptr);
  // Matrix stays in area 2 after the single pass that took the totals.
  EXPECT_EQ(rt().areas().At(1)->Alias(), "COSINE");
  EXPECT_EQ(rt().areas().At(2)->Alias(), "MATRIX");
  EXPECT_EQ(rt().areas().CurrentArea(), 1);
}

TEST_F(NetworkFilesTest, OneJournal) {
  Run(1, {{1}}, {"SCIENTOMETRICS"});
  EXPECT_EQ(f.dir.Read("coocc.dat"),
            "\r\n*Vertices 1\r\n1 \"Scientometrics \"\r\n*Matrix\r\n     0 \r\n");
  // A single journal's total of 1 gives log 0 as both coordinates.
  EXPECT_EQ(f.dir.Read("cosine.dat"),
            "\r\n*Vertices 1"
            "\r\n1 \"Scientometrics\" 0.0 0.0 0.0  x_fact 0.000000 y_fact 0.000000"
            "\r\n*Matrix \r\n0.000000 ");
}

TEST_F(NetworkFilesTest, NamesThatAreTheirOwnLabelsAndTheFortyCharacterCut) {
  const std::string forty = "JOURNAL OF THE AMERICAN SOCIETY FOR INFO";  // 40 characters
  ASSERT_EQ(forty.size(), 40u);
  const std::string high = "\xC9TUDES  LITT";  // first byte 201
  static const struct {
    int journal;
    std::string coocc_label, cosine_label, word;
  } kCases[] = {
      {1, "Journal Of The American Society For Info ", "Journal Of The American Society For Info",
       "Journal Of The American Society For Info"},
      {2, high, high, high},
      {3, "2D MATER", "2D MATER", "2D MATER"},  // below "A": left as it is
      {4, "Acta   Nova ", "Acta   Nova", "Acta   Nova"},
  };
  // Total of 10 for journal 2: its coordinates are log 10.
  Run(4, {{1, 5, 1, 1}, {1, 5, 1, 1}}, {forty, high, "2D MATER", "ACTA   NOVA"});
  // A label is title-cased only when its first byte is from 65 to 127. Names starting with byte
  // 201 or '2' (50) stay as written, with no blank appended. Three inner blanks survive
  // title-casing.
  const std::string coocc = f.dir.Read("coocc.dat");
  const std::string cosine = f.dir.Read("cosine.dat");
  const std::vector<std::string> words = Words();
  for (const auto& c : kCases) {
    const std::string k = std::to_string(c.journal);
    // The CR LF on both sides makes each label match a whole line.
    EXPECT_NE(coocc.find("\r\n" + k + " \"" + c.coocc_label + "\"\r\n"), std::string::npos) << k;
    EXPECT_NE(cosine.find("\r\n" + k + " \"" + c.cosine_label + "\" 0.0 0.0 0.0  x_fact "),
              std::string::npos) << k;
    EXPECT_EQ(words[static_cast<size_t>(c.journal - 1)], c.word) << k;
  }
  // Journal 2's column sums to 5 + 5 = 10, and log 10 is 2.302585.
  EXPECT_NE(cosine.find("x_fact 2.302585 y_fact 2.302585\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vellorin
