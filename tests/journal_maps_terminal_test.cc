// A whole run as a user sees it: the bundled sample export in a terminal
// of 80 by 24, the threshold typed, the statistics screen read off the
// terminal; and the real exports through a pipe, one of them without any
// cited reference, so that no journal is retained.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/fixture.h"
#include "tests/terminal_session.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;
const std::string kSample = std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt";
const std::string kReal = std::string(VELLORIN_SOURCE_DIR) + "/../shared/testdata/real";

std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The vertex count of a network file, which begins with an empty line.
int Vertices(const std::string& bytes) {
  std::smatch m;
  if (!std::regex_search(bytes, m, std::regex("^\r\n\\*Vertices ([0-9]+)\r\n"))) return -1;
  return std::stoi(m[1]);
}

TEST(JournalMapsInTerminal, SampleExportEndsOnTheStatisticsScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::filesystem::copy_file(kSample, dir.File("data.txt"));
  TerminalSession term(dir.path(), kBinary);
  ASSERT_TRUE(term.WaitFor(12, "Any key >"));
  term.Text("a");
  ASSERT_TRUE(term.WaitFor(16, "Specify threshold"));
  term.Text("1");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitFor(16, "Any key >"));  // the conversion's introduction
  term.Text("k");
  ASSERT_TRUE(term.WaitFor(10, "The mean of the cosine", 120));
  const std::regex number("[0-9]+\\.[0-9]{3}");
  EXPECT_TRUE(std::regex_match(
      Trimmed(term.Row(10)),
      std::regex("     The mean of the cosine of the lower triangle is  :  [0-9]+\\.[0-9]{3}")));
  EXPECT_TRUE(std::regex_match(
      Trimmed(term.Row(11)),
      std::regex("     but when the zeros are not included \\(cosine > 0\\) :  [0-9]+\\.[0-9]{3}")));
  EXPECT_TRUE(std::regex_match(
      Trimmed(term.Row(13)),
      std::regex("     Pearson's r = 0 for  [0-9]+\\.[0-9]{3} < cosine < [0-9]+\\.[0-9]{3}")));
  EXPECT_EQ(Trimmed(term.Row(14)), "     (Tammo & Kestervoort, JASIST, 2009.)");
  // The final key wait shows nothing, and the rest of the screen is blank.
  for (int r : {0, 1, 9, 12, 15, 16, 17, 23}) EXPECT_EQ(Trimmed(term.Row(r)), "") << r;
  term.Text("x");
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(dir.Read(".stderr"), "");

  const int n = Vertices(dir.Read("coocc.dat"));
  EXPECT_GT(n, 1);
  EXPECT_EQ(Vertices(dir.Read("cosine.dat")), n);
  const std::string coocc = dir.Read("coocc.dat");
  EXPECT_EQ(coocc.substr(coocc.size() - 2), "\r\n");
  const std::string cosine = dir.Read("cosine.dat");
  EXPECT_EQ(cosine.back(), ' ');
  EXPECT_EQ(std::filesystem::file_size(dir.File("words.dbf")),
            32u + 2 * 32 + 2 + static_cast<size_t>(n) * 46 + 1);
  for (const char* table : {"core.dbf", "cr.dbf", "cr1.dbf", "cr2.dbf", "matrix.dbf",
                            "matrix2.dbf", "coocc.dbf", "cosine.dbf"}) {
    EXPECT_TRUE(dir.Has(table)) << table;
  }
}

TEST(JournalMapsThroughPipe, RealExportsAtATenthOfAPercent) {
  if (!std::filesystem::exists(kReal)) GTEST_SKIP() << "no real exports here";
  static const struct {
    const char* folder;
    bool journals;
  } kCases[] = {{"tr-metaknowledge-many500", true},
                {"cl-crlf-traffic856", true},
                {"cl-concat950-nocr", false}};
  for (const auto& c : kCases) {
    const std::string source = kReal + "/" + c.folder + "/data.txt";
    if (!std::filesystem::exists(source)) continue;
    TempDir dir;
    std::filesystem::copy_file(source, dir.File("data.txt"));
    // Introduction, threshold 0.1 (".", "1" fills the field), the
    // conversion's introduction, and "d" for the last screen or box.
    int status = 0;
    const std::string out = Shell("cd '" + dir.path() + "' && printf 'k.1kd' | '" + kBinary +
                                      "' 2>.stderr",
                                  &status);
    ASSERT_TRUE(WIFEXITED(status)) << c.folder;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.folder << dir.Read(".stderr");
    EXPECT_EQ(dir.Read(".stderr"), "") << c.folder;
    if (c.journals) {
      EXPECT_NE(out.find("The mean of the cosine of the lower triangle is  :  "),
                std::string::npos)
          << c.folder;
      EXPECT_GT(Vertices(dir.Read("coocc.dat")), 1) << c.folder;
      EXPECT_EQ(Vertices(dir.Read("cosine.dat")), Vertices(dir.Read("coocc.dat")));
      // The statistics package reads the command files and the matrix,
      // every label arriving (a label's apostrophe is doubled), where the
      // outside check and its readers are installed.
      const std::string check = kReal + "/../../tools/clients/check_spss.sh";
      if (std::filesystem::exists(check) && Shell("command -v pspp >/dev/null && command -v ogr2ogr >/dev/null && echo yes") == "yes\n") {
        const std::string report = Shell("'" + check + "' '" + dir.path() + "' 2>&1");
        EXPECT_NE(report.find("check_spss: OK"), std::string::npos) << c.folder << report;
      }
    } else {
      // No journal is retained: the similarity stage cannot open its
      // structure table, and "Default" ends the run without network files.
      EXPECT_NE(out.find("Error DBFNTX/1001  Open error: temp.dbf"), std::string::npos);
      EXPECT_FALSE(dir.Has("coocc.dat"));
      EXPECT_FALSE(dir.Has("cosine.dat"));
      EXPECT_TRUE(dir.Has("matrix.dbf"));
    }
  }
}

}  // namespace
}  // namespace vellorin
