// The failures of the plain files: each is raised once, as the failure of
// its own file, and the answer is acted on.
#include "console/plain_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// Keeps every failure and answers from a script (Default when it is out).
class ScriptedSink : public FailureSink {
 public:
  Answer Raise(const Failure& failure) override {
    raised.push_back(failure);
    if (answers.empty()) return Answer::kDefault;
    const Answer a = answers.front();
    answers.pop_front();
    if (a == Answer::kRetry && heal) heal();
    return a;
  }
  std::vector<Failure> raised;
  std::deque<Answer> answers;
  std::function<void()> heal;  // runs before a Retry is answered
};

struct PlainRun {
  TempDir dir;
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
  FaultyFileSystem fs{*posix};
  ScriptedSink sink;
  PlainFiles files{fs, sink};
};

// Writes `bytes` into a new file `name` and closes it.
void WriteFile(PlainFiles& files, const std::string& name, const std::string& bytes) {
  const int h = files.Create(name);
  files.Write(h, bytes);
  files.Close(h);
}

std::string ReadAll(PlainFiles& files, const std::string& name) {
  const int h = files.Open(name);
  std::string all, buffer(100, ' ');
  while (size_t n = files.Read(h, buffer, 100)) all.append(buffer, 0, n);
  files.Close(h);
  return all;
}

const std::string kBig(300 * 1024, 'x');  // more than one buffered write

// Every failure of an operation on data.txt, data2.txt, temp.txt and
// abstract.txt, with the message and the buttons of its box.
TEST(PlainFileFailures, EachIsRaisedOnceAsTheFailureOfItsFile) {
  const struct Case {
    const char* what;
    std::function<void(PlainRun&)> act;
    const char* message;
    int platform;
    bool retry, fallback;
    const char* operation;
  } kCases[] = {
      {"open",
       [](PlainRun& r) {
         r.dir.Write("data.txt", "PT J\r\n");
         r.fs.ForbidOpen("data.txt");
         EXPECT_EQ(r.files.Open("data.txt"), -1);
       },
       "Error FILE/1001  Open error: data.txt", EACCES, true, true, "FOPEN"},
      {"create",
       [](PlainRun& r) {
         r.fs.ForbidCreate("data2.txt");
         EXPECT_EQ(r.files.Create("data2.txt"), -1);
       },
       "Error FILE/1004  Create error: data2.txt", EACCES, true, true, "FCREATE"},
      {"read",
       [](PlainRun& r) {
         r.dir.Write("temp.txt", std::string(250, 'a'));
         r.fs.FailReads("temp.txt");
         EXPECT_EQ(ReadAll(r.files, "temp.txt"), "");
       },
       "Error FILE/1010  Read error: temp.txt", EIO, true, true, "FREAD"},
      {"write stopping half-way",
       [](PlainRun& r) {
         r.fs.FillDiskAtWrite(1, "data2.txt");
         const int h = r.files.Create("data2.txt");
         r.files.Write(h, kBig);
         r.files.Write(h, kBig);
         r.files.Close(h);
       },
       "Error FILE/1011  Write error: data2.txt", ENOSPC, false, false, "FWRITE"},
      {"write met at the close",
       [](PlainRun& r) {
         r.fs.FailWriteNumber(1, ENOSPC, "abstract.txt");
         WriteFile(r.files, "abstract.txt", "n1      | text");
       },
       "Error FILE/1011  Write error: abstract.txt", ENOSPC, false, false, "FWRITE"},
      {"remove",
       [](PlainRun& r) {
         r.dir.Write("cosine.dat", "an earlier run's");
         r.fs.Hold("cosine.dat");
         r.files.Remove("cosine.dat");
         EXPECT_TRUE(r.dir.Has("cosine.dat"));
       },
       "Error FILE/1013  Erase error: cosine.dat", EACCES, true, false, "FERASE"},
  };
  for (const Case& c : kCases) {
    PlainRun run;
    c.act(run);
    ASSERT_EQ(run.sink.raised.size(), 1u) << c.what;
    const Failure& f = run.sink.raised[0];
    EXPECT_EQ(FailureHandler::Message(f), c.message) << c.what;
    EXPECT_EQ(f.platform_code, c.platform) << c.what;
    EXPECT_EQ(f.can_retry, c.retry) << c.what;
    EXPECT_EQ(f.can_default, c.fallback) << c.what;
    EXPECT_EQ(f.inner_operation, c.operation) << c.what;
  }
}

// Retry repeats the operation once the cause is gone.
TEST(PlainFileFailures, RetryRepeatsTheOperation) {
  const struct Case {
    const char* what;
    std::function<void(PlainRun&)> arm, heal, act;
  } kCases[] = {
      {"open", [](PlainRun& r) { r.fs.ForbidOpen("data.txt"); },
       [](PlainRun& r) { r.fs.AllowOpen("data.txt"); },
       [](PlainRun& r) { EXPECT_EQ(ReadAll(r.files, "data.txt"), "PT J\r\n"); }},
      {"read", [](PlainRun& r) { r.fs.FailReads("data.txt"); },
       [](PlainRun& r) { r.fs.HealReads("data.txt"); },
       [](PlainRun& r) { EXPECT_EQ(ReadAll(r.files, "data.txt"), "PT J\r\n"); }},
      {"create", [](PlainRun& r) { r.fs.ForbidCreate("abstract.txt"); },
       [](PlainRun& r) { r.fs.AllowCreate("abstract.txt"); },
       [](PlainRun& r) {
         WriteFile(r.files, "abstract.txt", "n1");
         EXPECT_EQ(r.dir.Read("abstract.txt"), "n1");
       }},
      {"remove", [](PlainRun& r) { r.fs.Hold("data.txt"); },
       [](PlainRun& r) { r.fs.Release("data.txt"); },
       [](PlainRun& r) {
         r.files.Remove("data.txt");
         EXPECT_FALSE(r.dir.Has("data.txt"));
       }},
  };
  for (const Case& c : kCases) {
    PlainRun run;
    run.dir.Write("data.txt", "PT J\r\n");
    c.arm(run);
    run.sink.answers = {Answer::kRetry};
    run.sink.heal = [&] { c.heal(run); };
    c.act(run);
    EXPECT_EQ(run.sink.raised.size(), 1u) << c.what;
  }
}

// What is not there is no failure: the exists test, the erase before a
// file is made anew, the removal of a file that an earlier run did not
// leave, and reads and writes with the handle of a failed open.
TEST(PlainFileFailures, WhatIsNotThereIsNoFailure) {
  PlainRun run;
  EXPECT_FALSE(run.files.Exists("data.txt"));
  EXPECT_EQ(run.files.Erase("data2.txt"), -1);
  run.files.Remove("coocc.dat");
  std::string buffer(100, ' ');
  EXPECT_EQ(run.files.Read(-1, buffer, 100), 0u);
  EXPECT_EQ(run.files.Write(-1, "x"), 0u);
  run.files.Close(-1);
  EXPECT_TRUE(run.sink.raised.empty());
}

}  // namespace
}  // namespace vellorin
