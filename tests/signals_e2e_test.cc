// SIGTERM, SIGHUP and the other end signals sent to the built program,
// also while a screen waits for a reader that has stopped reading, and a
// standard output whose reader goes away: the run ends as the cancel key
// ends it, every table closed with a header that counts its records, and
// the exit code 128 plus the signal's number; signals that follow the
// first while the run ends change none of it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/end_checks.h"
#include "tests/support/fixture.h"
#include "tests/support/piped_run.h"
#include "tests/support/synthetic_export.h"
#include "tests/terminal_session.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;

// The signal comes once the document pass has written 2 MB of core.dbf:
// core, with records on disk and its header not yet rewritten, is open.
TEST(SignalsThroughPipe, TerminationClosesEveryTableWithATruthfulHeader) {
  TempDir source;
  source.Write("data.txt", SyntheticExport({.records = 5000, .seed = 3}));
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

// Whether `file` has grown to `bytes` within a minute.
bool WaitForSize(const std::string& file, uintmax_t bytes) {
  for (int i = 0; i < 60000; ++i) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Every other signal whose default would end the process, without a fault
// of its own, ends the run as SIGTERM does: the run exits by itself with
// 128 plus the signal's number, writes its message, and closes every table
// with a header that counts its records. A power-supply daemon's SIGPWR and
// the real-time signals, whose numbers the C library fixes at run time,
// are such signals too. Here too the signal comes once the document pass
// has written 2 MB of core.dbf.
TEST(SignalsThroughPipe, EveryEndSignalEndsTheRunAsTerminationDoes) {
  TempDir source;
  source.Write("data.txt", SyntheticExport({.records = 5000, .seed = 3}));
  const struct {
    const char* name;
    int sig;
    int code;
  } kSignals[] = {
      {"QUIT", SIGQUIT, 131},  {"USR1", SIGUSR1, 138},     {"USR2", SIGUSR2, 140},
      {"ALRM", SIGALRM, 142},  {"XCPU", SIGXCPU, 152},     {"VTALRM", SIGVTALRM, 154},
      {"PROF", SIGPROF, 155},  {"PWR", SIGPWR, 158},
      {"RTMIN", SIGRTMIN, 128 + SIGRTMIN},                 {"RTMAX", SIGRTMAX, 128 + SIGRTMAX},
  };
  for (const auto& s : kSignals) {
    TempDir dir;
    std::filesystem::copy_file(source.File("data.txt"), dir.File("data.txt"));
    PipedRun program(dir.path(), "k\rk");  // the statistics screen's key never comes
    ASSERT_TRUE(WaitForSize(dir.File("core.dbf"), 2000000)) << s.name;
    program.Signal(s.sig);
    const int end = program.WaitAtMost(std::chrono::seconds(60));
    EXPECT_TRUE(WIFEXITED(end)) << s.name << ": killed by signal " << WTERMSIG(end);
    if (WIFEXITED(end)) {
      EXPECT_EQ(WEXITSTATUS(end), s.code) << s.name;
    }
    const std::string error = dir.Read(".stderr");
    EXPECT_EQ(error.substr(0, 16), "\r\nCancelled at: ") << s.name << ": " << error;
    EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << s.name;
    EXPECT_GT(ReadDbfCounts(dir.File("core.dbf")).header_count, 0u) << s.name;
  }
}

// A signal that was ignored when the program started stays ignored, as
// nohup (SIGHUP) and a shell's background command (SIGINT and SIGQUIT)
// expect: sent while the statistics screen waits for its key, it changes
// nothing, and the key then ends the run as it always does.
TEST(SignalsThroughPipe, ASignalIgnoredAtStartUpStaysIgnored) {
  const struct {
    const char* name;
    int sig;
  } kSignals[] = {{"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}};
  for (const auto& s : kSignals) {
    TempDir dir;
    std::filesystem::copy_file(std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt",
                               dir.File("data.txt"));
    PipedRun program(dir.path(), "k.1k", {.read_output = true, .ignored_signals = {s.sig}});
    ASSERT_TRUE(program.ReadOutputUntil("Pearson's r = 0 for")) << s.name;
    program.Signal(s.sig);
    ASSERT_TRUE(program.WaitDelivered(s.sig)) << s.name;
    program.Type("d");
    const int end = program.WaitAtMost(std::chrono::seconds(60));
    EXPECT_TRUE(WIFEXITED(end)) << s.name << ": killed by signal " << WTERMSIG(end);
    if (WIFEXITED(end)) {
      EXPECT_EQ(WEXITSTATUS(end), 0) << s.name;
    }
    EXPECT_EQ(dir.Read(".stderr"), "") << s.name;
    EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << s.name;
  }
}

// A file size limit (ulimit -f) ends no run by its signal: the write that
// passes it fails, and the error box names the file, as on a full disk.
// "Quit" (the end of the keys) then closes every table.
TEST(SignalsThroughPipe, AFileSizeLimitIsAFailedWrite) {
  TempDir dir;
  dir.Write("data.txt", SyntheticExport({.records = 1000, .seed = 3}));
  // data2.txt, a copy of the export with CR LF line ends, fits; data.dbf,
  // a record of 213 bytes for each of its lines, does not.
  const rlim_t limit = std::filesystem::file_size(dir.File("data.txt")) * 3 / 2;
  PipedRun program(dir.path(), "k\rk", {.read_output = true, .file_size_limit = limit});
  ASSERT_TRUE(program.ReadOutputUntil("Error DBFNTX/1011  Write error: data.dbf"));
  program.Type("q");
  const int end = program.WaitAtMost(std::chrono::seconds(60));
  ASSERT_TRUE(WIFEXITED(end)) << "killed by signal " << WTERMSIG(end);
  EXPECT_EQ(WEXITSTATUS(end), 1);
  EXPECT_EQ(dir.Read(".stderr").rfind("\r\nError DBFNTX/1011  Write error: data.dbf (DOS Error " +
                                          std::to_string(EFBIG) + ")\r\nCalled from ",
                                      0),
            0u)
      << dir.Read(".stderr");
  EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{});
}

// A second signal a few milliseconds after the first, the first at moments
// spread over the whole run: the second waits until every table is closed,
// and the run ends as the first ends it, with its message and its code. A
// first SIGINT is the cancel key, and its end is as final as a SIGTERM's.
TEST(SignalsThroughPipe, FurtherSignalsWaitUntilEveryTableIsClosed) {
  TempDir source;
  source.Write("data.txt", SyntheticExport({.records = 2000, .seed = 5}));
  const struct {
    int first;
    int code;
    int runs;
    int spacing_ms;  // between the first signals of successive runs
    int seconds[4];  // the second signal, in turn
    int max_gap_ms;
  } kPlans[] = {
      // Most seconds are SIGTERMs; a few are a hangup or a break.
      {SIGTERM, 128 + SIGTERM, 60, 9,
       {SIGTERM, SIGTERM, SIGHUP, SIGINT}, 7},
      // A SIGTERM a millisecond after the break used to win the race to
      // the console's next look at the keyboard.
      {SIGINT, 0, 36, 15, {SIGTERM, SIGTERM, SIGTERM, SIGHUP}, 1},
  };
  std::vector<std::string> faults;
  for (const auto& plan : kPlans) {
    for (int k = 0; k < plan.runs; ++k) {
      const int second = plan.seconds[k % 4];
      const int first_ms = 5 + k * plan.spacing_ms;
      const int gap_ms = 1 + k % plan.max_gap_ms;
      const std::string run = "first (" + std::to_string(plan.first) + ") at " +
                              std::to_string(first_ms) + " ms, second (" +
                              std::to_string(second) + ") " + std::to_string(gap_ms) +
                              " ms later";
      TempDir dir;
      std::filesystem::copy_file(source.File("data.txt"), dir.File("data.txt"));
      // Both introductions and the threshold 0.1; the statistics screen's
      // key never comes.
      PipedRun program(dir.path(), "k.1k");
      ASSERT_TRUE(program.WaitForHandlers());
      std::this_thread::sleep_for(std::chrono::milliseconds(first_ms));
      program.Signal(plan.first);
      program.WaitDelivered(plan.first);  // so that the second comes after it
      std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
      program.Signal(second);
      const int end = program.Wait();
      if (WIFSIGNALED(end)) {
        faults.push_back(run + ": killed by signal " + std::to_string(WTERMSIG(end)));
      } else if (WEXITSTATUS(end) != plan.code) {
        faults.push_back(run + ": exit code " + std::to_string(WEXITSTATUS(end)));
      }
      if (dir.Read(".stderr").rfind("\r\nCancelled at: ", 0) != 0) {
        faults.push_back(run + ": no \"Cancelled at\" message");
      }
      for (const std::string& lie : LyingTables(dir.path())) faults.push_back(run + ": " + lie);
    }
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// The reader of standard output goes away while the run works with tables
// open: the next screen cannot be written, and the run ends as SIGTERM
// ends it, with 128 plus SIGPIPE's number, instead of dying with the
// journal selection's tables open.
TEST(SignalsThroughPipe, AReaderThatGoesAwayEndsTheRunWithEveryTableClosed) {
  TempDir dir;
  // Every journal cited twice is kept at threshold 0: past 1024 the run
  // waits for a key at that screen, with the journal selection's tables
  // open, cr1 among them.
  dir.Write("data.txt", SyntheticExport({.records = 1500, .seed = 13, .journals = 4000}));
  PipedRun program(dir.path(), "x0\r", {.read_output = true});
  // The conversion's introduction is the last screen anyone reads.
  ASSERT_TRUE(program.ReadOutputUntil("The program uses a lot of diskspace"));
  program.CloseOutput();
  program.Type("xxxxxx");
  const int end = program.Wait();
  EXPECT_TRUE(WIFEXITED(end)) << "killed by signal " << WTERMSIG(end);
  if (WIFEXITED(end)) {
    EXPECT_EQ(WEXITSTATUS(end), 128 + SIGPIPE);
  }
  EXPECT_EQ(dir.Read(".stderr").rfind("\r\nCancelled at: ", 0), 0u) << dir.Read(".stderr");
  EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{});
  EXPECT_GT(ReadDbfCounts(dir.File("cr1.dbf")).header_count, 0u);
}

// A reader that keeps standard output open but has stopped reading: the
// screen past 1024 journals waits in its write, with the journal
// selection's tables open. An end signal ends the run there as anywhere
// else, with its code, its message and every table closed, and the run
// writes nothing more that would wait for that reader, its final message
// included where it goes to the same pipe. A reader that is only slow
// gets the whole screen, and the run goes on.
TEST(SignalsThroughPipe, AnEndSignalEndsAScreenWriteThatWaits) {
  TempDir source;
  source.Write("data.txt", SyntheticExport({.records = 1500, .seed = 13, .journals = 4000}));
  const struct {
    const char* name;
    int sig;  // 0: the reader reads again
    int code;
    bool error_to_output;
  } kCases[] = {
      {"SIGTERM", SIGTERM, 128 + SIGTERM, false},
      {"SIGHUP", SIGHUP, 128 + SIGHUP, false},
      {"SIGINT (the cancel key)", SIGINT, 0, false},
      {"SIGTERM, the message to the same pipe", SIGTERM, 128 + SIGTERM, true},
      {"a slow reader", 0, 0, false},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    std::filesystem::copy_file(source.File("data.txt"), dir.File("data.txt"));
    PipedRun program(dir.path(), "x0\r",
                     {.read_output = true, .error_to_output = c.error_to_output});
    ASSERT_TRUE(program.ReadOutputUntil("The program uses a lot of diskspace")) << c.name;
    program.FillOutputPipe();
    program.Type("x");
    // Past the last key wait before the screen: the journal selection.
    ASSERT_TRUE(WaitForSize(dir.File("cr1.dbf"), 1)) << c.name;
    if (!program.WaitAsleepIn({"pipe_write", "poll"}, 60000)) {
      GTEST_SKIP() << "no wait channel in /proc";
    }
    if (c.sig != 0) {
      program.Signal(c.sig);
    } else {
      EXPECT_TRUE(program.ReadOutputUntil("not more than 1024 cited journal names")) << c.name;
      program.Type("x");
    }
    const int end = program.WaitAtMost(std::chrono::seconds(30));
    EXPECT_TRUE(WIFEXITED(end)) << c.name << ": ended by signal " << WTERMSIG(end);
    if (WIFEXITED(end)) {
      EXPECT_EQ(WEXITSTATUS(end), c.code) << c.name;
    }
    if (c.sig != 0 && !c.error_to_output) {
      EXPECT_EQ(dir.Read(".stderr").rfind("\r\nCancelled at: ", 0), 0u)
          << c.name << ": " << dir.Read(".stderr");
    }
    EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << c.name;
    EXPECT_GT(ReadDbfCounts(dir.File("cr1.dbf")).header_count, 0u) << c.name;
  }
}

// The final message goes to a standard error stream that is full (its
// reader slow), and a second signal comes while the write waits: the
// message still arrives whole once the reader reads.
TEST(SignalsThroughPipe, TheFinalMessageSurvivesASignalWhileItIsWritten) {
  TempDir dir;
  dir.Write("data.txt", "FN x\nEF\n");
  PipedRun program(dir.path(), "", {.error_through_pipe = true});  // waits for a key
  ASSERT_TRUE(program.WaitForHandlers());
  const size_t filled = program.FillErrorPipe();
  program.Signal(SIGTERM);
  if (!program.WaitBlockedInPipeWrite()) GTEST_SKIP() << "no wait channel in /proc";
  program.Signal(SIGINT);
  ASSERT_TRUE(program.WaitDelivered(SIGINT));
  const std::string error = program.DrainError();
  const int end = program.Wait();
  ASSERT_GE(error.size(), filled);
  EXPECT_EQ(error.substr(filled, 16), "\r\nCancelled at: ");
  EXPECT_NE(error.find("MAIN ("), std::string::npos);
  EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 128 + SIGTERM) << end;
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
