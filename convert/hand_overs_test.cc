// The stamp of a hand-over: what another program does to the file after
// the seal, as well as a stage's write, makes the file another one; what
// only reads it leaves the stamp standing.
#include "convert/hand_overs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/fixture.h"

namespace vellorin {
namespace {

constexpr const char* kFile = "core.dbf";

TEST(HandOverStampTest, AnyChangeOfTheFileSinceTheSealIsSeen) {
  const std::string bytes(1000, 'r');
  const struct {
    const char* what;
    std::function<void(RuntimeFixture&)> act;
    bool stands;
  } kCases[] = {
      {"nothing", [](RuntimeFixture&) {}, true},
      {"a read through the runtime",
       [](RuntimeFixture& f) {
         std::unique_ptr<File> file;
         ASSERT_EQ(f.rt->fs().Open(kFile, false, false, &file), 0);
         char c = 0;
         size_t got = 0;
         ASSERT_EQ(file->ReadAt(0, &c, 1, &got), 0);
       },
       true},
      {"a write through the runtime",
       [&](RuntimeFixture& f) { WriteThrough(f.rt->fs(), kFile, bytes); }, false},
      {"cut by another program",
       [](RuntimeFixture& f) { std::filesystem::resize_file(f.dir.File(kFile), 500); }, false},
      {"extended by another program",
       [](RuntimeFixture& f) {
         std::ofstream(f.dir.File(kFile), std::ios::binary | std::ios::app) << "more";
       },
       false},
      {"replaced by another program with the same bytes",
       [&](RuntimeFixture& f) {
         f.dir.Write("new.dbf", bytes);
         std::filesystem::rename(f.dir.File("new.dbf"), f.dir.File(kFile));
       },
       false},
      {"removed by another program",
       [](RuntimeFixture& f) { std::filesystem::remove(f.dir.File(kFile)); }, false},
      {"its mark cannot be had", [](RuntimeFixture& f) { f.fs.FailMarks(kFile); }, false},
  };
  for (const auto& c : kCases) {
    RuntimeFixture f;
    f.dir.Write(kFile, bytes);
    HandOverStamp stamp;
    stamp.Seal(*f.rt, kFile);
    ASSERT_TRUE(stamp.MatchesFile(*f.rt)) << c.what;
    c.act(f);
    EXPECT_EQ(stamp.MatchesFile(*f.rt), c.stands) << c.what;
  }
}

// A write to the file that failed, answered with `answer` in the box.
void FailAWrite(RuntimeFixture& f, const char* answer) {
  Failure failure;
  failure.subsystem = "DBFNTX";
  failure.generic_code = kWriteError;
  failure.code = kCodeWrite;
  failure.file_name = kFile;
  failure.can_retry = true;
  failure.can_default = true;
  f.keys.Type(answer);
  f.rt->failures().Raise(failure);
}

// A maker's seal, and a stage's renewal, look at the failures given up
// while the file was written, and at those alone: one given up then leaves
// the stamp unsealed; one answered "Retry" (its operation repeated whole),
// or one given up before the file was opened, does not.
TEST(HandOverSealTest, AFailureGivenUpWhileTheFileIsWrittenLeavesTheStampUnsealed) {
  const std::string bytes(1000, 'r');
  const struct {
    const char* what;
    const char* before;   // the answer to a failure before the open, if any
    const char* between;  // and between the open and the close
    bool sealed;
  } kCases[] = {
      {"no failure", "", "", true},
      {"a failure given up meanwhile", "", "d", false},
      {"a failure answered Retry meanwhile", "", "r", true},
      {"a failure given up before the open", "d", "", true},
  };
  for (const auto& c : kCases) {
    {
      RuntimeFixture f;
      f.dir.Write(kFile, bytes);
      HandOverStamp stamp;
      if (*c.before != '\0') FailAWrite(f, c.before);
      HandOverSeal seal(*f.rt, stamp, kFile);
      if (*c.between != '\0') FailAWrite(f, c.between);
      seal.Finish();
      EXPECT_EQ(stamp.MatchesFile(*f.rt), c.sealed) << "seal: " << c.what;
    }
    {
      RuntimeFixture f;
      f.dir.Write(kFile, bytes);
      HandOverStamp stamp;
      stamp.Seal(*f.rt, kFile);
      if (*c.before != '\0') FailAWrite(f, c.before);
      StampRenewal renewal(*f.rt, stamp);
      // The stage writes the file, leaving what the hand-over holds.
      WriteThrough(f.rt->fs(), kFile, bytes);
      if (*c.between != '\0') FailAWrite(f, c.between);
      renewal.Finish();
      EXPECT_EQ(stamp.MatchesFile(*f.rt), c.sealed) << "renewal: " << c.what;
    }
  }
}

}  // namespace
}  // namespace vellorin
