// What a stage hands a later one in memory is taken only while it stands
// for its file: a change of the file in between sends the later stage to
// the file, whether a stage of the run made it (leaving the file's size
// and record count as they were) or another program did (cutting or
// extending it). The whole run, on the program's own stage lists with
// such a change after a stage, leaves the files of a run that takes no
// hand-over and makes the same change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "maps/run_driver.h"
#include "tests/support/fixture.h"
#include "tests/support/synthetic_export.h"

namespace vellorin {
namespace {

using Files = std::map<std::string, std::string>;

struct Outcome {
  Files files;           // every file the run leaves, but data.txt
  bool changed = false;  // the change was made
  bool handed = false;   // the selection took the references handed over
  std::string ended;     // what "Quit" wrote, when a box ended the run
};

// A whole run of the export at the threshold 0.1 on the program's own road,
// with `change` made after the stage named `after`. A box, which no key
// answers, ends the run with "Quit".
Outcome RunStages(const std::string& export_text, std::string_view after,
                  const std::function<void(RuntimeFixture&)>& change, bool declined) {
  RuntimeFixture f;
  Runtime& rt = *f.rt;
  f.dir.Write("data.txt", export_text);
  f.keys.Type("kk");  // the conversion's introduction, the closing statistics screen
  if (declined) rt.DeclineHandOvers();
  Outcome out;
  try {
    out.handed = RunMainAt(rt, 0.1, [&](Runtime& r, const Stage& stage) {
      if (!stage.run(r)) return false;
      if (stage.name == after) {
        change(f);
        out.changed = true;
      }
      return true;
    });
  } catch (const ProcessExit& exit) {
    out.ended = exit.error_text;
    rt.failures().BeginEnding();
  }
  rt.Finish();
  for (const auto& e : std::filesystem::directory_iterator(f.dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "data.txt") out.files[name] = f.dir.Read(name);
  }
  return out;
}

// The names of the files that differ, or that one run left and the other
// did not.
std::string Differing(const Files& a, const Files& b) {
  std::string names;
  for (const auto& [name, bytes] : a) {
    const auto it = b.find(name);
    if (it == b.end() || it->second != bytes) names += name + " ";
  }
  for (const auto& [name, bytes] : b) {
    if (a.count(name) == 0) names += name + " ";
  }
  return names;
}

// Opens a table through the run's file system, as a stage would.
std::unique_ptr<Table> OpenTable(Runtime& rt, const char* name) {
  std::unique_ptr<Table> t = Table::Open(rt.env(), name);
  EXPECT_NE(t, nullptr) << name;
  return t;
}

// Every letter of data2.txt's lines made an "x": the same size, other
// values.
void OverwriteLineFile(RuntimeFixture& f) {
  Runtime& rt = *f.rt;
  std::unique_ptr<File> file;
  ASSERT_EQ(rt.fs().Open("data2.txt", true, true, &file), 0);
  uint64_t size = 0;
  ASSERT_EQ(file->Size(&size), 0);
  std::string bytes(size, ' ');
  size_t got = 0;
  ASSERT_EQ(file->ReadAt(0, bytes.data(), bytes.size(), &got), 0);
  for (char& c : bytes) {
    if (c >= 'a' && c <= 'z') c = 'x';
  }
  ASSERT_EQ(file->WriteAt(0, bytes.data(), bytes.size()), 0);
}

// The first line of a cited reference gets another tag.
void RetagFirstReference(RuntimeFixture& f) {
  Runtime& rt = *f.rt;
  std::unique_ptr<Table> data = OpenTable(rt, "data");
  ASSERT_NE(data, nullptr);
  const int tag = data->FieldIndex("FIELDN");
  for (data->GoTop(); !data->Eof(); data->Skip()) {
    if (data->Raw(tag) == "CR ") {
      data->PutRaw(tag, "XX ");
      return;
    }
  }
  FAIL() << "no reference";
}

// The second document gets another key.
void RekeySecondDocument(RuntimeFixture& f) {
  Runtime& rt = *f.rt;
  std::unique_ptr<Table> core = OpenTable(rt, "core");
  ASSERT_NE(core, nullptr);
  ASSERT_GE(core->RecCount(), 2);
  core->GoTo(2);
  core->PutRaw(core->FieldIndex("NR"), "n999");
}

// The first reference cites another journal.
void RenameFirstJournal(RuntimeFixture& f) {
  Runtime& rt = *f.rt;
  std::unique_ptr<Table> cr = OpenTable(rt, "cr");
  ASSERT_NE(cr, nullptr);
  ASSERT_GE(cr->RecCount(), 1);
  cr->GoTo(1);
  cr->PutRaw(cr->FieldIndex("JOURNALCR"), "CHANGED JOURNAL");
}

TEST(HandOversTest, StagesReadTheFileThatChangedAfterTheHandOver) {
  const std::string text = SyntheticExport({.records = 120, .seed = 21});
  const struct {
    const char* what;
    const char* after;  // the stage after which the file changes
    void (*change)(RuntimeFixture&);
    bool handed;  // whether the selection still takes the references
  } kCases[] = {
      {"data2.txt rewritten in place", "line table (data)", OverwriteLineFile, true},
      {"a tag of data.dbf", "line table (data)", RetagFirstReference, true},
      {"a key of core before the multi-line pass", "document pass (core)", RekeySecondDocument,
       true},
      {"a key of core after the multi-line pass", "multi-line pass (core, au, af, em)",
       RekeySecondDocument, true},
      {"a journal of cr", "reference pass (cr)", RenameFirstJournal, false},
  };
  const Outcome unchanged = RunStages(text, "", nullptr, false);
  EXPECT_TRUE(unchanged.handed);
  for (const auto& c : kCases) {
    const Outcome taken = RunStages(text, c.after, c.change, false);
    const Outcome declined = RunStages(text, c.after, c.change, true);
    ASSERT_TRUE(taken.changed && declined.changed) << c.what;
    EXPECT_EQ(taken.handed, c.handed) << c.what;
    EXPECT_FALSE(declined.handed) << c.what;
    EXPECT_EQ(Differing(taken.files, declined.files), "") << c.what;
    // The change reaches the outputs.
    EXPECT_NE(Differing(taken.files, unchanged.files), "") << c.what;
  }
}

// What another program does to a work table between two stages: it cuts
// the file to half its size (through a record, or a line), or extends it
// by its second half once more.
enum class Outside { kCut, kExtended };

void ChangeFromOutside(const TempDir& dir, const char* file, Outside how) {
  const std::string path = dir.File(file);
  const std::string bytes = dir.Read(file);
  if (how == Outside::kCut) {
    std::filesystem::resize_file(path, bytes.size() / 2);
  } else {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes.substr(bytes.size() / 2);
  }
}

// Each work table that a hand-over stands for, changed by another program
// after the stage that seals the hand-over: the run takes no hand-over that
// no longer stands for its file, and asserts nothing of it. It leaves what
// the road through the files makes of the changed files, or both roads
// end in the same box, naming the file.
TEST(HandOversTest, AnotherProgramsChangeSendsTheStageToTheFile) {
  const std::string text = SyntheticExport({.records = 120, .seed = 21});
  const struct {
    const char* file;
    const char* after;  // the stage that sealed the hand-over
  } kCases[] = {
      {"data2.txt", "pre-processing (data2.txt)"},
      {"data2.txt", "line table (data)"},
      {"data.dbf", "line table (data)"},
      {"core.dbf", "document pass (core)"},
      {"core.dbf", "multi-line pass (core, au, af, em)"},
      {"cr.dbf", "reference pass (cr)"},
  };
  for (const auto& c : kCases) {
    for (const Outside how : {Outside::kCut, Outside::kExtended}) {
      const std::string what = std::string(c.file) + " after " + c.after + ", " +
                               (how == Outside::kCut ? "cut" : "extended");
      const auto change = [&](RuntimeFixture& f) { ChangeFromOutside(f.dir, c.file, how); };
      const Outcome taken = RunStages(text, c.after, change, false);
      const Outcome declined = RunStages(text, c.after, change, true);
      ASSERT_TRUE(taken.changed && declined.changed) << what;
      if (std::string_view(c.file) == "cr.dbf") {
        EXPECT_FALSE(taken.handed) << what;
      }
      EXPECT_EQ(taken.ended, declined.ended) << what;
      if (!taken.ended.empty()) {
        EXPECT_NE(taken.ended.find(c.file), std::string::npos) << what;
      }
      EXPECT_EQ(Differing(taken.files, declined.files), "") << what;
    }
  }
}

}  // namespace
}  // namespace vellorin
