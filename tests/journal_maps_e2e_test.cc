// The journal maps end to end: the built program run through a pipe on the
// bundled sample, and the export files it leaves read back as an outside
// program would: their first lines, their endings, and one journal count
// that every file must agree on.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/terminal_session.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;
// MAIN's introduction, the threshold left at 0, the conversion's
// introduction, and the statistics screen's final key wait.
constexpr const char* kKeys = "k\\rkd";

bool HavePspp() { return Shell("command -v pspp >/dev/null 2>&1 && echo yes") == "yes\n"; }

// Runs the program in dir; its exit code.
int RunProgram(const TempDir& dir) {
  int status = 0;
  Shell(
      "cd '" + dir.path() + "' && printf '" + kKeys + "' | '" + kBinary + "' >/dev/null 2>.stderr",
      &status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lines after the leading CR LF of a file written by line output, up
// to an optional final 0x1A (which must then be the last byte).
std::vector<std::string> Lines(std::string bytes) {
  if (!bytes.empty() && bytes.back() == '\x1A') bytes.pop_back();
  std::vector<std::string> lines;
  if (bytes.rfind("\r\n", 0) != 0) return lines;
  size_t at = 2;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(bytes.substr(at, end - at));
  }
  lines.push_back(bytes.substr(at));
  return lines;
}

TEST(JournalMapsEndToEnd, BundledSampleWritesEveryExport) {
  TempDir dir;
  std::filesystem::copy_file(std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt",
                             dir.File("data.txt"));
  ASSERT_EQ(RunProgram(dir), 0) << dir.Read(".stderr");
  EXPECT_EQ(dir.Read(".stderr"), "");
  for (const char* name : {"coocc.dat", "cosine.dat", "varlbl.sps", "labels.sps", "matrix.txt"}) {
    ASSERT_TRUE(dir.Has(name)) << name;
  }

  // The journal count of the network files.
  const std::vector<std::string> coocc = Lines(dir.Read("coocc.dat"));
  const std::vector<std::string> cosine = Lines(dir.Read("cosine.dat"));
  ASSERT_FALSE(coocc.empty());
  ASSERT_FALSE(cosine.empty());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(coocc[0], m, std::regex(R"(\*Vertices (\d+))"))) << coocc[0];
  const size_t n = std::stoul(m[1]);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(cosine[0], coocc[0]);

  // varlbl.sps: the read command, the label header, one label a journal, ".".
  const std::string varlbl = dir.Read("varlbl.sps");
  const std::vector<std::string> v = Lines(varlbl);
  ASSERT_EQ(v.size(), n + 3);
  EXPECT_EQ(v[0], "Get translate file='matrix.dbf'/type=db3.");
  EXPECT_EQ(v[1], "Variable labels ");
  EXPECT_EQ(v[2].rfind("v1 '", 0), 0u) << v[2];
  EXPECT_EQ(v.back(), ".");
  EXPECT_EQ(varlbl.back(), '\x1A');

  // labels.sps: the label header, one 48-character label a journal, ".".
  const std::string labels = dir.Read("labels.sps");
  const std::vector<std::string> l = Lines(labels);
  ASSERT_EQ(l.size(), n + 2);
  EXPECT_EQ(l[0], "Variable labels ");
  for (size_t k = 1; k <= n; ++k) {
    std::string var = "v" + std::to_string(k);
    var.resize(5, ' ');
    EXPECT_EQ(l[k].size(), 48u) << l[k];
    EXPECT_EQ(l[k].substr(0, 6), var + "'") << l[k];
    EXPECT_EQ(l[k].substr(46), "'/") << l[k];
  }
  EXPECT_EQ(l.back(), ".");
  EXPECT_EQ(labels.back(), '\x1A');

  // matrix.txt: rows of n counts, each line ended, then 0x1A.
  const std::string matrix = dir.Read("matrix.txt");
  ASSERT_GE(matrix.size(), 3u);
  EXPECT_EQ(matrix.substr(matrix.size() - 3), "\r\n\x1A");
  const std::vector<std::string> rows = Lines("\r\n" + matrix.substr(0, matrix.size() - 3));
  ASSERT_FALSE(rows.empty());
  const std::regex row("\\d+(,\\d+){" + std::to_string(n - 1) + "}");
  for (const std::string& r : rows) EXPECT_TRUE(std::regex_match(r, row)) << r;
}

// Cited sources that differ in letter case only are one journal; a name
// with an apostrophe arrives whole in both command files, and the
// statistics package takes every label of labels.sps.
TEST(JournalMapsEndToEnd, OneJournalPerNameAndLabelsThatQuote) {
  TempDir dir;
  dir.Write("data.txt",
            "FN Made-up export\nVR 1.0\n"
            "PT J\nCR Ames A, 2020, arXiv, V1\n   Dunn D, 1990, NOUV REV D'OPTIQUE APPL, V4\nER\n\n"
            "PT J\nCR Bell B, 2021, ARXIV, V2\n   Eng E, 1991, NOUV REV D'OPTIQUE APPL, V5\nER\n\n"
            "PT J\nCR Cole C, 2019, Arxiv, V3\nER\n\nEF\n");
  ASSERT_EQ(RunProgram(dir), 0) << dir.Read(".stderr");
  EXPECT_EQ(Lines(dir.Read("coocc.dat"))[0], "*Vertices 2");
  EXPECT_EQ(dir.Read("matrix.txt"), "1,1\r\n1,1\r\n1,0\r\n\x1A");

  const std::vector<std::string> v = Lines(dir.Read("varlbl.sps"));
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[2], "v1 'ARXIV' /");
  EXPECT_EQ(v[3], "v2 'NOUV REV D''OPTIQUE APPL' /");
  const std::vector<std::string> l = Lines(dir.Read("labels.sps"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1].substr(0, 6), "v1   '");
  EXPECT_NE(l[2].find("''"), std::string::npos) << l[2];
  EXPECT_EQ(l[2].size(), 49u) << l[2];  // the label's 40 characters and one more quote

  if (!HavePspp()) GTEST_SKIP() << "pspp is not installed";
  // The package stops at a 0x1A, so the copies it reads end before it.
  const std::string labels = dir.Read("labels.sps");
  const std::string matrix = dir.Read("matrix.txt");
  dir.Write("l.sps", labels.substr(0, labels.size() - 1));
  dir.Write("m.txt", matrix.substr(0, matrix.size() - 1));
  dir.Write("run.sps",
            "DATA LIST LIST FILE='m.txt' /v1 v2.\nINCLUDE FILE='l.sps'.\nDISPLAY LABELS.\n");
  int status = 0;
  const std::string out =
      Shell("cd '" + dir.path() + "' && pspp -O format=csv run.sps 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("v1,1,Arxiv"), std::string::npos) << out;
  EXPECT_NE(out.find("v2,2,Nouv Rev D'optique Appl"), std::string::npos) << out;
}

}  // namespace
}  // namespace vellorin
