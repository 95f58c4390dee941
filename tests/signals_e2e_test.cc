// SIGTERM and SIGHUP sent to the built program: the run ends as the
// cancel key ends it, every table closed with a header that counts its
// records, and the exit code 128 plus the signal's number; signals that
// follow the first while the run ends change none of it.
#include <fcntl.h>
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

// The built program running in `dir`, its keys through a pipe that stays
// open, so the run never ends by itself; its standard error in .stderr.
class PipedRun {
 public:
  PipedRun(const std::string& dir, const std::string& keys) {
    const std::string error_file = dir + "/.stderr";
    int in[2];
    if (::pipe(in) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open("/dev/null", O_WRONLY);
      const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (::chdir(dir.c_str()) != 0 || out < 0 || err < 0) ::_exit(127);
      ::dup2(in[0], 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::close(in[1]);
      ::execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    keys_ = in[1];
    if (::write(keys_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) Kill();
  }
  ~PipedRun() {
    if (pid_ > 0) Kill();
    if (keys_ >= 0) ::close(keys_);
  }

  // Whether the program has put its handler on SIGTERM, within 5 s.
  bool WaitForHandlers() const {
    return WaitFor([](const Masks& m) { return (m.caught >> (SIGTERM - 1) & 1) != 0; });
  }
  // Whether `sig` has reached the program's handler, within 5 s. Two
  // signals pending at once reach it lowest number first, whatever order
  // they were sent in.
  bool WaitDelivered(int sig) const {
    return WaitFor([sig](const Masks& m) { return (m.pending >> (sig - 1) & 1) == 0; });
  }
  void Signal(int sig) const { ::kill(pid_, sig); }
  // The wait status once the program has ended.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
  }

 private:
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }

  // The signal masks of /proc/PID/status.
  struct Masks {
    uint64_t caught = 0;
    uint64_t pending = 0;  // to the thread or the process
  };
  template <typename Ready>
  bool WaitFor(Ready ready) const {
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    for (int i = 0; i < 5000 && pid_ > 0; ++i) {
      std::ifstream in(status);
      Masks m;
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("State:\tZ", 0) == 0) return true;  // ended: nothing more comes
        const auto mask = [&line] { return std::stoull(line.substr(7), nullptr, 16); };
        if (line.rfind("SigCgt:", 0) == 0) m.caught = mask();
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) m.pending |= mask();
      }
      if (ready(m)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  pid_t pid_ = -1;
  int keys_ = -1;
};

// A second signal a few milliseconds after the first, the first at moments
// spread over the whole run: the second waits until every table is closed,
// and the run ends as the first ends it, with its message and its code.
TEST(SignalsThroughPipe, FurtherSignalsWaitUntilEveryTableIsClosed) {
  TempDir source;
  source.Write("data.txt", SyntheticExport({.records = 2000, .seed = 5}));
  std::vector<std::string> faults;
  for (int k = 0; k < 60; ++k) {
    // Most seconds are SIGTERMs; a few are a hangup or a break.
    const int second = k % 12 == 5 ? SIGHUP : (k % 12 == 11 ? SIGINT : SIGTERM);
    const int first_ms = 5 + k * 9;
    const int gap_ms = 1 + k % 7;
    const std::string run = "first at " + std::to_string(first_ms) + " ms, second (" +
                            std::to_string(second) + ") " + std::to_string(gap_ms) + " ms later";
    TempDir dir;
    std::filesystem::copy_file(source.File("data.txt"), dir.File("data.txt"));
    // Both introductions and the threshold 0.1; the statistics screen's
    // key never comes.
    PipedRun program(dir.path(), "k.1k");
    ASSERT_TRUE(program.WaitForHandlers());
    std::this_thread::sleep_for(std::chrono::milliseconds(first_ms));
    program.Signal(SIGTERM);
    program.WaitDelivered(SIGTERM);  // so that the second comes after it
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    program.Signal(second);
    const int end = program.Wait();
    if (WIFSIGNALED(end)) {
      faults.push_back(run + ": killed by signal " + std::to_string(WTERMSIG(end)));
    } else if (WEXITSTATUS(end) != 128 + SIGTERM) {
      faults.push_back(run + ": exit code " + std::to_string(WEXITSTATUS(end)));
    }
    if (dir.Read(".stderr").rfind("\r\nCancelled at: ", 0) != 0) {
      faults.push_back(run + ": no \"Cancelled at\" message");
    }
    for (const std::string& lie : LyingTables(dir.path())) faults.push_back(run + ": " + lie);
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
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
