// The change count of a file: what moves it, what leaves it, and whose.
#include "tables/change_counts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tables/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace vellorin {
namespace {

// Each case starts from a fresh folder, a counting file system over a faulty one, and cr.dbf open
// through it; `changes` says whether the case must move the count of cr.dbf from 0.
TEST(ChangeCountsTest, EveryChangeOfAFileCountsForItsNameAlone) {
  // The members are built in this order because each uses the one before it: the folder's path,
  // then the file system over it, then the wrappers.
  struct Files {
    TempDir dir;
    std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
    FaultyFileSystem faulty{*posix};
    ChangeCountingFileSystem fs{faulty};
    std::unique_ptr<File> file;  // cr.dbf, open for reading and writing
  };
  const struct {
    const char* what;
    std::function<void(Files&)> act;
    bool changes;
  } kCases[] = {
      {"a write", [](Files& f) { ASSERT_EQ(f.file->WriteAt(1, "x", 1), 0); }, true},
      {"a write that fails",
       [](Files& f) {
         // The counting file increments before it calls the file beneath, so a write the faulty
         // layer refuses still counts.
         f.faulty.FailWriteNumber(1);
         EXPECT_NE(f.file->WriteAt(1, "x", 1), 0);
       },
       true},
      {"a truncation", [](Files& f) { ASSERT_EQ(f.file->Truncate(1), 0); }, true},
      {"the file made anew, in other letter case",
       [](Files& f) {
         std::unique_ptr<File> again;
         // Names are lowered before their counter is looked up, so CR.DBF shares the counter of
         // cr.dbf.
         ASSERT_EQ(f.fs.Create("CR.DBF", false, &again), 0);
       },
       true},
      {"a creation that fails",
       [](Files& f) {
         // The counter rises before the create is tried.
         f.faulty.ForbidCreate("cr.dbf");
         std::unique_ptr<File> again;
         EXPECT_NE(f.fs.Create("cr.dbf", false, &again), 0);
       },
       true},
      {"the file removed", [](Files& f) { ASSERT_EQ(f.fs.Remove("cr.dbf"), 0); }, true},
      {"the file renamed", [](Files& f) { ASSERT_EQ(f.fs.Rename("cr.dbf", "cr.$of"), 0); }, true},
      {"another file renamed to its name",
       [](Files& f) {
         // Writing through the folder itself goes round the counter, so only the rename can move
         // the count.
         f.dir.Write("cr.$df", "packed");
         ASSERT_EQ(f.fs.Rename("cr.$df", "CR.DBF"), 0);
       },
       true},
      {"a rename that fails",
       [](Files& f) {
         // Both counters are raised before the rename is tried; a failed rename swaps nothing but
         // keeps the raised counts.
         f.faulty.FailOnlyRenameNumber(1);
         EXPECT_NE(f.fs.Rename("cr.dbf", "cr.$of"), 0);
       },
       true},
      {"reads, a size and a sync",
       [](Files& f) {
         // Reads, size and sync pass straight through without touching the counter.
         char c = 0;
         size_t got = 0;
         uint64_t size = 0;
         ASSERT_EQ(f.file->ReadAt(0, &c, 1, &got), 0);
         ASSERT_EQ(f.file->Size(&size), 0);
         ASSERT_EQ(f.file->Sync(), 0);
       },
       false},
      {"the file opened again",
       [](Files& f) {
         std::unique_ptr<File> again;
         // Opening only hands the file the name's counter.
         ASSERT_EQ(f.fs.Open("cr.dbf", true, false, &again), 0);
       },
       false},
      {"another file written",
       [](Files& f) {
         std::unique_ptr<File> other;
         ASSERT_EQ(f.fs.Create("cr1.dbf", false, &other), 0);
         ASSERT_EQ(other->WriteAt(0, "x", 1), 0);
         ASSERT_EQ(f.fs.Rename("cr1.dbf", "cr2.dbf"), 0);
         ASSERT_EQ(f.fs.Remove("cr2.dbf"), 0);
       },
       false},
      {"the file written by another process", [](Files& f) { f.dir.Write("cr.dbf", "other"); },
       false},
  };
  // A fresh set of files for each case keeps one case's counts out of the next.
  for (const auto& c : kCases) {
    Files f;
    f.dir.Write("cr.dbf", "records");
    EXPECT_EQ(f.fs.Changes("cr.dbf"), 0u) << c.what;
    ASSERT_EQ(f.fs.Open("cr.dbf", true, false, &f.file), 0) << c.what;
    c.act(f);
    EXPECT_EQ(f.fs.Changes("cr.dbf") != 0, c.changes) << c.what;
    // The same count answers in any letter case.
    EXPECT_EQ(f.fs.Changes("Cr.Dbf"), f.fs.Changes("cr.dbf")) << c.what;
  }
}

// However many names a run meets, each keeps its own count, and a file
// open from before keeps counting for its name.
TEST(ChangeCountsTest, ManyNamesKeepTheirOwnCounts) {
  // The 300 names pass the 128 counters kept in place, so later names go to the map. Each missing
  // remove still counts: name k is removed k % 3 + 1 times. first.dbf counts its create and its
  // write, 2, through the counter it got before the others.
  TempDir dir;
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
  ChangeCountingFileSystem fs(*posix);
  std::unique_ptr<File> first;
  ASSERT_EQ(fs.Create("first.dbf", false, &first), 0);
  for (int k = 0; k < 300; ++k) {
    const std::string name = "t" + std::to_string(k) + (k % 2 == 0 ? ".dbf" : "_a_long_name.dbf");
    for (int change = 0; change <= k % 3; ++change) ASSERT_EQ(fs.Remove(name), kMissing);
  }
  ASSERT_EQ(first->WriteAt(0, "x", 1), 0);
  EXPECT_EQ(fs.Changes("first.dbf"), 2u);
  for (int k = 0; k < 300; ++k) {
    const std::string name = "t" + std::to_string(k) + (k % 2 == 0 ? ".dbf" : "_a_long_name.dbf");
    EXPECT_EQ(fs.Changes(name), static_cast<uint64_t>(k % 3 + 1)) << name;
  }
}

// A file written under a temporary name and renamed to a table's name:
// its later writes are changes of the table's name, where its counter is
// kept in place or past it, and no longer of the name it had.
TEST(ChangeCountsTest, AFileRenamedCountsItsWritesUnderItsNewName) {
  // With 200 others, cs.dbf holds the first in-place counter and cs.$df's counter lands in the
  // map, so the rename trades an in-place counter with a map node; with none, both are in place.
  for (const int others : {0, 200}) {
    TempDir dir;
    std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
    ChangeCountingFileSystem fs(*posix);
    std::unique_ptr<File> old_file;
    ASSERT_EQ(fs.Create("cs.dbf", false, &old_file), 0);
    for (int k = 0; k < others; ++k) ASSERT_EQ(fs.Remove("t" + std::to_string(k)), kMissing);
    std::unique_ptr<File> packed;
    ASSERT_EQ(fs.Create("cs.$df", false, &packed), 0);
    const uint64_t table_before = fs.Changes("cs.dbf");
    const uint64_t temporary_before = fs.Changes("cs.$df");
    // Each name has counted its create, 1, so the rename sets both to max(1, 1) + 1 = 2 and then
    // trades their names.
    ASSERT_EQ(fs.Rename("cs.$df", "cs.dbf"), 0);
    const uint64_t table_renamed = fs.Changes("cs.dbf");
    const uint64_t temporary_renamed = fs.Changes("cs.$df");
    EXPECT_GT(table_renamed, table_before) << others;
    EXPECT_GT(temporary_renamed, temporary_before) << others;
    // packed holds the counter now named cs.dbf; the counter now named cs.$df, which old_file
    // holds, stays at 2.
    ASSERT_EQ(packed->WriteAt(0, "x", 1), 0);
    EXPECT_GT(fs.Changes("cs.dbf"), table_renamed) << others;
    EXPECT_EQ(fs.Changes("cs.$df"), temporary_renamed) << others;
  }
}

}  // namespace
}  // namespace vellorin
