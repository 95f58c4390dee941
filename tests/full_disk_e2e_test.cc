// The built program on a real disk that fills up: a small tmpfs mounted
// for the run in a mount namespace of its own (so it goes when the run
// does). Skipped where the test may not mount one.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/end_checks.h"
#include "tests/support/fixture.h"
#include "tests/support/pointer_checks.h"
#include "tests/terminal_session.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;
const std::string kSample = std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt";

// A shell command that runs `run` in dir/disk, a tmpfs of `kb` KB holding
// the bundled sample, and then copies the tables, memo and index files it
// left to dir/out.
std::string OnSmallDisk(const TempDir& dir, int kb, const std::string& run) {
  std::filesystem::create_directory(dir.File("disk"));
  std::filesystem::create_directory(dir.File("out"));
  return "unshare -m sh -c \"mount -t tmpfs -o size=" + std::to_string(kb) + "k tmpfs '" +
         dir.File("disk") + "' && cd '" + dir.File("disk") + "' && cp '" + kSample +
         "' data.txt && { " + run + "; code=\\$?; cp *.dbf *.dbt *.ntx ../out/ 2>/dev/null; exit \\$code; }\"";
}

// Why no small disk can be mounted here, on one line: what the mount
// said (a user without the right to mount, a container without it, a
// root that is no mount point in a chroot), or "" when one can.
std::string WhyNoSmallDisk() {
  TempDir dir;
  int status = 0;
  const std::string said = Shell(OnSmallDisk(dir, 256, "true") + " 2>&1", &status);
  if (status == 0) return "";
  std::string why;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) why += (why.empty() ? "" : "; ") + line;
  }
  return why.empty() ? "the mount ended with status " + std::to_string(status) : why;
}

// Disks from too small for the first table to roomy enough for the whole
// run: wherever the disk fills, one message, tables that tell the truth
// about what they hold, memo pointers that read whole texts, and index
// files that are whole and true to their tables.
TEST(FullDiskThroughPipe, EveryDiskSizeEndsWithOneMessageAndTruthfulTables) {
  if (const std::string why = WhyNoSmallDisk(); !why.empty()) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << why;
  }
  int failed = 0;
  for (int kb = 300; kb <= 2600; kb += 100) {
    TempDir dir;
    int status = 0;
    Shell(OnSmallDisk(dir, kb, "printf 'k\\rkd' | '" + kBinary + "' >/dev/null 2>../.stderr"),
          &status);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ASSERT_TRUE(code == 0 || code == 1) << kb << " KB: code " << code;
    const std::string error = dir.Read(".stderr");
    EXPECT_EQ(Messages(error), code) << kb << " KB: " << error;
    EXPECT_EQ(LyingTables(dir.File("out")), std::vector<std::string>{}) << kb << " KB";
    EXPECT_EQ(BrokenMemoPointers(dir.File("out")), std::vector<std::string>{}) << kb << " KB";
    EXPECT_EQ(LyingIndexes(dir.File("out"), RunIndexTables()), std::vector<std::string>{})
        << kb << " KB";
    failed += code;
  }
  EXPECT_GT(failed, 10) << "the disks were not small enough to fill";
}

// In a terminal: the box shows once, and "Quit" ends the run at once.
TEST(FullDiskInTerminal, QuitAfterTheBoxEndsTheRun) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  if (const std::string why = WhyNoSmallDisk(); !why.empty()) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << why;
  }
  TempDir dir;
  dir.Write("run.sh", "#!/bin/sh\n" + OnSmallDisk(dir, 1800, "'" + kBinary + "'") + "\n");
  std::filesystem::permissions(dir.File("run.sh"), std::filesystem::perms::owner_all);
  TerminalSession term(dir.path(), dir.File("run.sh"));
  ASSERT_TRUE(term.WaitFor(12, "Any key >"));
  term.Text("k");
  ASSERT_TRUE(term.WaitFor(16, "Specify threshold"));
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitFor(16, "Any key >"));
  term.Text("k");
  ASSERT_TRUE(term.WaitForAnyRow("Error DBFNTX/1011  Write error: "));
  term.Text("q");
  EXPECT_EQ(term.WaitExit(10), 1) << "a second box waits for a key";
  const std::string error = dir.Read(".stderr");
  EXPECT_EQ(Messages(error), 1) << error;
  EXPECT_EQ(LyingTables(dir.File("out")), std::vector<std::string>{});
}

}  // namespace
}  // namespace vellorin
