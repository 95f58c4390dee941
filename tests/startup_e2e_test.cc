// The program as a user meets it: in a real terminal of 80 by 24, and
// driven through a pipe.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/end_checks.h"
#include "tests/support/fixture.h"
#include "tests/support/piped_run.h"
#include "tests/terminal_session.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;
const std::string kSample = std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt";

// The terminal is back in its cooked mode after the program ended.
void ExpectTerminalRestored(const TempDir& dir) {
  std::istringstream in(dir.Read(".stty"));
  std::set<std::string> flags;
  for (std::string word; in >> word;) flags.insert(word);
  for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    EXPECT_TRUE(flags.count(flag)) << flag << " not restored";
  }
}

// Keys from the terminal while the screen goes to a pipe whose reader
// writes it to that terminal (vellorin | tee log): the terminal keeps its
// output processing, or every line the reader writes staircases. Only
// where the program draws the screen there itself does it go off.
TEST(StartupInTerminal, OutputProcessingGoesOffOnlyWhereTheScreenIsDrawn) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    bool piped;
    const char* flag;
  };
  for (const Case& c : {Case{"screen drawn on the terminal", false, "-opost"},
                        Case{"screen through a pipe to the terminal", true, "opost"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("data.txt", "FN Clarivate Analytics Web of Science\nVR 1.0\nEF\n");
    const std::string piped = dir.path() + "/piped.sh";
    dir.Write("piped.sh", "#!/bin/sh\n'" + kBinary + "' | cat\n");
    std::filesystem::permissions(piped, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    TerminalSession term(dir.path(), c.piped ? piped : kBinary);
    ASSERT_TRUE(term.WaitForAnyRow("Any key >"));
    std::istringstream in(term.Settings());
    std::set<std::string> flags;
    for (std::string word; in >> word;) flags.insert(word);
    EXPECT_TRUE(flags.count(c.flag)) << term.Settings();
    EXPECT_TRUE(flags.count("-icanon"));  // the keys are read raw either way
    // The introduction's lines begin at the left edge, not where the line
    // above ended.
    bool at_left = false;
    for (const std::string& row : term.Screen()) {
      at_left |= row.rfind("The data are from ISI's Web-of-Science", 0) == 0;
    }
    EXPECT_TRUE(at_left);
    term.Keys("C-c");
    EXPECT_EQ(term.WaitExit(), 0);
    ExpectTerminalRestored(dir);
  }
}

TEST(StartupInTerminal, MissingDataAnsweredNoEndsCleanly) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TerminalSession term(dir.path(), kBinary);
  ASSERT_TRUE(term.WaitFor(10, "There is no file data.txt"));
  EXPECT_EQ(term.Row(10).substr(10, 27), " There is no file data.txt ");
  EXPECT_EQ(term.Row(11).substr(10, 14), " Retry? (Y/N) ");
  term.Text("n");
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(dir.Read(".stderr"), "");
  // Nothing written but the test's own files.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.path().filename().string()[0] != '.') ++entries;
  }
  EXPECT_EQ(entries, 0);
  ExpectTerminalRestored(dir);
}

TEST(StartupInTerminal, IntroductionThresholdPromptAndWorkingNotice) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.Write("data.txt", "FN Clarivate Analytics Web of Science\nVR 1.0\nEF\n");
  TerminalSession term(dir.path(), kBinary);
  ASSERT_TRUE(term.WaitFor(12, "Any key >"));
  EXPECT_EQ(term.Row(2).substr(0, 68),
            "The data are from ISI's Web-of-Science in the format \"Save to File\".");
  term.Text("x");
  ASSERT_TRUE(term.WaitFor(16, "Specify threshold"));
  EXPECT_EQ(term.Row(16).substr(10),
            "Specify threshold as a percentage level to be included           0.0  ");
  term.Text("5");
  EXPECT_TRUE(term.WaitFor(16, "included  5"));
  term.Keys("Enter");
  // The conversion's own introduction waits for a key too.
  ASSERT_TRUE(term.WaitFor(16, "Any key >"));
  term.Text("k");
  // An export without documents retains no journal: the similarity stage
  // cannot open its structure table, and "Default" there ends the run.
  ASSERT_TRUE(term.WaitFor(10, "Error DBFNTX/1001  Open error: temp.dbf"));
  EXPECT_NE(term.Row(11).find("(DOS Error 2)"), std::string::npos);
  term.Text("d");
  EXPECT_EQ(term.WaitExit(), 0);
  const std::string mem = dir.Read("temp.mem");
  ASSERT_EQ(mem.size(), 41u);
  EXPECT_EQ(static_cast<int>(mem[16]), 10);
  ExpectTerminalRestored(dir);
}

TEST(StartupInTerminal, CancelKeyEndsWithTheProcedureChain) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TerminalSession term(dir.path(), kBinary);
  ASSERT_TRUE(term.WaitFor(10, "There is no file data.txt"));
  term.Keys("C-c");
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(dir.Read(".stderr").substr(0, 16), "\r\nCancelled at: ");
  EXPECT_NE(dir.Read(".stderr").find("MAIN ("), std::string::npos);
  ExpectTerminalRestored(dir);
}

TEST(StartupInTerminal, QuitInTheErrorBoxEndsWithCodeOne) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.Write("data.txt", "FN x\nEF\n");
  std::filesystem::create_directory(dir.File("temp.mem"));  // cannot be created
  TerminalSession term(dir.path(), kBinary);
  ASSERT_TRUE(term.WaitFor(12, "Any key >"));
  term.Text("x");
  ASSERT_TRUE(term.WaitFor(16, "Specify threshold"));
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitFor(10, "Error BASE/2006  Create error: temp.mem"));
  EXPECT_NE(term.Row(13).find(" Quit "), std::string::npos);
  EXPECT_NE(term.Row(13).find(" Retry "), std::string::npos);
  EXPECT_NE(term.Row(13).find(" Default "), std::string::npos);
  term.Text("q");
  EXPECT_EQ(term.WaitExit(), 1);
  EXPECT_EQ(dir.Read(".stderr").substr(0, 41), "\r\nError BASE/2006  Create error: temp.mem");
  ExpectTerminalRestored(dir);
}

TEST(StartupThroughPipe, ScreensArePrintedAsTextAndTheRunEnds) {
  TempDir dir;
  dir.Write("data.txt", "FN x\nEF\n");
  int status = 0;
  const std::string out =
      Shell("cd '" + dir.path() + "' && printf 'k2.5' | '" + kBinary + "' 2>&1", &status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(out.find("Any key >"), std::string::npos);
  EXPECT_NE(out.find("Specify threshold as a percentage level to be included"),
            std::string::npos);
  EXPECT_EQ(out.find("\x1b["), std::string::npos) << "no escape sequences in a pipe";
  const std::string mem = dir.Read("temp.mem");
  ASSERT_EQ(mem.size(), 41u);
  EXPECT_EQ(static_cast<int>(mem[17]), 1);  // 2.5 keeps its decimal
}

// A scheduler or a service manager may start the program with standard
// output or error closed. The first files the run opens would then get
// those descriptors, and the screens (or the final message) would be
// written into a table. Each case runs once with the streams closed and
// once with them on /dev/null: the two leave the same bytes in every file.
TEST(StartupThroughPipe, ClosedStandardStreamsAreNeverATable) {
  const struct {
    const char* keys;
    const char* closed;
    const char* open;
  } kCases[] = {
      {"x0.1\\rxxxxxx", ">&-", ">/dev/null"},  // a whole run
      // The statistics screen's key never comes: the end of input cancels,
      // and the message goes to the closed standard error stream.
      {"x0.1\\rx", ">&- 2>&-", ">/dev/null 2>/dev/null"},
  };
  for (const auto& c : kCases) {
    TempDir closed;
    TempDir open;
    std::string codes[2];
    int k = 0;
    for (const TempDir* dir : {&closed, &open}) {
      std::filesystem::copy_file(kSample, dir->File("data.txt"));
      codes[k] = Shell("cd '" + dir->path() + "' && { printf '" + c.keys + "' | '" + kBinary +
                       "' " + (k == 0 ? c.closed : c.open) + "; echo $?; }");
      ++k;
    }
    EXPECT_EQ(codes[0], codes[1]) << c.closed;
    EXPECT_EQ(LyingTables(closed.path()), std::vector<std::string>{}) << c.closed;
    std::set<std::string> names;
    for (const TempDir* dir : {&closed, &open}) {
      for (const auto& e : std::filesystem::directory_iterator(dir->path())) {
        names.insert(e.path().filename().string());
      }
    }
    EXPECT_GT(names.size(), 30u) << c.closed;  // the journal maps were reached
    std::vector<std::string> differ;
    for (const std::string& name : names) {
      if (!closed.Has(name) || !open.Has(name) || closed.Read(name) != open.Read(name)) {
        differ.push_back(name);
      }
    }
    EXPECT_EQ(differ, std::vector<std::string>{}) << c.closed;
  }
}

// A standard output that fails otherwise than by its reader going away (a
// full disk) ends the run at its first screen, with code 1, as a signal
// ends it: nothing goes on unseen.
TEST(StartupThroughPipe, AnOutputThatFailsEndsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  std::filesystem::copy_file(kSample, dir.File("data.txt"));
  const std::string code = Shell("cd '" + dir.path() + "' && { printf 'x0.1\\rxxxxxx' | '" +
                                 kBinary + "' >/dev/full 2>.stderr; echo $?; }");
  EXPECT_EQ(code, "1\n");
  EXPECT_EQ(dir.Read(".stderr").substr(0, 16), "\r\nCancelled at: ");
  EXPECT_FALSE(dir.Has("temp.mem"));  // the introduction was the end
}

TEST(StartupThroughPipe, InterruptSignalIsTheCancelKey) {
  TempDir dir;
  // Ctrl-C while standard input is a pipe reaches the program as SIGINT.
  // Not through a shell's background command: that starts with SIGINT
  // ignored, and the run keeps it so. The keys never come.
  PipedRun program(dir.path(), "");
  ASSERT_TRUE(program.WaitForHandlers());
  program.Signal(SIGINT);
  const int end = program.WaitAtMost(std::chrono::seconds(30));
  ASSERT_TRUE(WIFEXITED(end)) << "killed by signal " << WTERMSIG(end);
  EXPECT_EQ(WEXITSTATUS(end), 0);
  EXPECT_EQ(dir.Read(".stderr").substr(0, 16), "\r\nCancelled at: ");
  EXPECT_NE(dir.Read(".stderr").find("MAIN ("), std::string::npos);
}

TEST(StartupThroughPipe, EndOfInputAtAKeyWaitCancels) {
  TempDir dir;
  int status = 0;
  const std::string err =
      Shell("cd '" + dir.path() + "' && '" + kBinary + "' </dev/null 2>&1 >/dev/null", &status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(err.substr(0, 16), "\r\nCancelled at: ");
}

}  // namespace
}  // namespace vellorin
