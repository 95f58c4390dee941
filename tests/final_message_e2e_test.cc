// The message a run writes to the standard error stream when it ends
// early, from the built program: every line begins with CR LF, and the
// message ends with a line end, so that a shell's prompt after it starts
// on a line of its own. The README's example of it is what a run writes.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/piped_run.h"
#include "tests/support/shell.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;
const std::string kReadme = std::string(VELLORIN_SOURCE_DIR) + "/README.md";

// An export without a record: no journal is retained, and the maps stop
// in the box on temp.dbf.
constexpr const char* kNoRecords = "FN x\nEF\n";

// The keys through a pipe; the exit code, the standard error in .stderr.
int RunWithKeys(const TempDir& dir, const std::string& keys) {
  int status = 0;
  Shell("cd '" + dir.path() + "' && printf '" + keys + "' | '" + kBinary +
            "' >/dev/null 2>.stderr",
        &status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FinalMessage, EveryEarlyEndEndsItsMessageWithALineEnd) {
  const struct {
    const char* end;
    const char* keys;  // nullptr: SIGTERM at the introduction
    int code;
    const char* first_line;
  } kEnds[] = {
      {"Quit in the error box", "k.1kq", 1, "Error DBFNTX/1001  Open error: temp.dbf"},
      {"the cancel key", "k\\003", 0, "Cancelled at: "},
      {"the end of the keys", "", 0, "Cancelled at: "},
      {"SIGTERM", nullptr, 128 + SIGTERM, "Cancelled at: "},
  };
  for (const auto& e : kEnds) {
    TempDir dir;
    dir.Write("data.txt", kNoRecords);
    int code = -1;
    if (e.keys != nullptr) {
      code = RunWithKeys(dir, e.keys);
    } else {
      PipedRun program(dir.path(), "");
      ASSERT_TRUE(program.WaitForHandlers());
      program.Signal(SIGTERM);
      const int status = program.WaitAtMost(std::chrono::seconds(30));
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    EXPECT_EQ(code, e.code) << e.end;
    const std::string error = dir.Read(".stderr");
    EXPECT_EQ(error.rfind("\r\n" + std::string(e.first_line), 0), 0u) << e.end << ": " << error;
    ASSERT_GE(error.size(), 2u) << e.end;
    EXPECT_EQ(error.substr(error.size() - 2), "\r\n") << e.end << ": " << error;
  }
}

// The example in the README's paragraph on the error box: the lines that
// "Quit" writes in the box on temp.dbf, each shown without its CR LF and
// without the two blanks that end a "Called from" line.
std::vector<std::string> ReadmeExampleTrace() {
  std::ifstream in(kReadme);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (lines.empty() && line.rfind("    Error DBFNTX/1001  Open error: temp.dbf", 0) != 0) {
      continue;
    }
    if (line.rfind("    ", 0) != 0) break;
    lines.push_back(line.substr(4));
  }
  return lines;
}

TEST(FinalMessage, TheReadmeExampleTraceIsWhatARunWrites) {
  const std::vector<std::string> example = ReadmeExampleTrace();
  ASSERT_GE(example.size(), 2u) << "no example trace in " << kReadme;
  std::string expected;
  for (const std::string& line : example) {
    expected += "\r\n" + line + (line.rfind("Called from ", 0) == 0 ? "  " : "");
  }
  expected += "\r\n";
  TempDir dir;
  dir.Write("data.txt", kNoRecords);
  EXPECT_EQ(RunWithKeys(dir, "k.1kq"), 1);
  EXPECT_EQ(dir.Read(".stderr"), expected);
}

}  // namespace
}  // namespace vellorin
