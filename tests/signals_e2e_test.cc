// SIGTERM and SIGHUP sent to the built program: the run ends as the
// cancel key ends it, every table closed with a header that counts its
// records, and the exit code 128 plus the signal's number.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/end_checks.h"
#include "tests/support/fixture.h"
#include "tests/terminal_session.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;
const std::string kSynth = std::string(VELLORIN_SOURCE_DIR) + "/../shared/tools/wos-synth";

// The signal comes once the document pass has written 2 MB of core.dbf:
// core, with records on disk and its header not yet rewritten, is open.
TEST(SignalsThroughPipe, TerminationClosesEveryTableWithATruthfulHeader) {
  if (!std::filesystem::exists(kSynth)) GTEST_SKIP() << "no " << kSynth;
  TempDir source;
  int status = 0;
  Shell("'" + kSynth + "' --records 5000 --seed 3 --out '" + source.File("data.txt") + "'",
        &status);
  ASSERT_EQ(status, 0);
  const struct {
    const char* name;
    int code;
  } kSignals[] = {{"TERM", 128 + SIGTERM}, {"HUP", 128 + SIGHUP}};
  for (const auto& sig : kSignals) {
    TempDir dir;
    std::filesystem::copy_file(source.File("data.txt"), dir.File("data.txt"));
    const std::string code = Shell(
        "cd '" + dir.path() + "' && { printf 'k\\rkd' | '" + kBinary +
        "' >/dev/null 2>.stderr & p=$!; i=0; "
        "while [ \"$(stat -c %s core.dbf 2>/dev/null || echo 0)\" -lt 2000000 ] && "
        "[ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done; "
        "kill -s " + std::string(sig.name) + " $p; wait $p; echo $?; }");
    EXPECT_EQ(code, std::to_string(sig.code) + "\n") << sig.name;
    const std::string error = dir.Read(".stderr");
    EXPECT_EQ(error.substr(0, 16), "\r\nCancelled at: ") << sig.name << ": " << error;
    EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << sig.name;
    EXPECT_GT(ReadDbfCounts(dir.File("core.dbf")).header_count, 0u) << sig.name;
  }
}

TEST(SignalsThroughPipe, TerminationEndsAWaitForAKey) {
  TempDir dir;
  // Standard input, a FIFO the shell holds open, stays silent: the
  // program waits for a key.
  const std::string code = Shell("cd '" + dir.path() + "' && mkfifo keys && { '" + kBinary +
                                 "' <keys >/dev/null 2>.stderr & p=$!; exec 3>keys; "
                                 "sleep 0.3; kill -TERM $p; wait $p; echo $?; }");
  EXPECT_EQ(code, "143\n");
  EXPECT_EQ(dir.Read(".stderr").substr(0, 16), "\r\nCancelled at: ");
}

// A hangup: the terminal is gone, so nothing is drawn on it any more, not
// even the cursor put back on the last row; its settings are restored.
TEST(SignalsInTerminal, HangupDrawsNothingMore) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.Write("run.sh", "#!/bin/sh\necho $$ > .pid\nexec '" + kBinary + "'\n");
  std::filesystem::permissions(dir.File("run.sh"), std::filesystem::perms::owner_all);
  TerminalSession term(dir.path(), dir.File("run.sh"));
  ASSERT_TRUE(term.WaitFor(10, "There is no file data.txt"));
  const std::vector<std::string> screen = term.Screen();
  const std::string cursor = term.Cursor();
  Shell("kill -HUP $(cat '" + dir.File(".pid") + "')");
  EXPECT_EQ(term.WaitExit(), 129);
  EXPECT_EQ(term.Screen(), screen);
  EXPECT_EQ(term.Cursor(), cursor);
  EXPECT_EQ(dir.Read(".stderr").substr(0, 16), "\r\nCancelled at: ");
  std::istringstream in(dir.Read(".stty"));
  std::set<std::string> flags;
  for (std::string word; in >> word;) flags.insert(word);
  for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    EXPECT_TRUE(flags.count(flag)) << flag << " not restored";
  }
}

}  // namespace
}  // namespace vellorin
