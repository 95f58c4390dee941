// What a stage hands a later one in memory is taken only while it stands
// for its file: a change of the file in between sends the later stage to
// the file, whether a stage of the run made it (leaving the file's size
// and record count as they were) or another program did (cutting or
// extending it, or rewriting values in place). The whole run, on the
// program's own stage lists with such a change after a stage, leaves the
// files of a run that takes no hand-over and makes the same change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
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
// the file to half its size (through a record, or a line), extends it by
// its second half once more, or rewrites values in place (`rewrite`),
// keeping the size and the record count.
enum class Outside { kCut, kExtended, kRewritten };

// The value of field `name` in record `recno` (from 1) of a dBASE table
// file, `bytes`: where it starts and how wide it is, read off the header as
// any other program reads it.
struct FieldAt {
  size_t offset = 0;
  size_t width = 0;
};

FieldAt FindField(const std::string& bytes, const std::string& name, int64_t recno) {
  const auto word = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  const size_t header = word(8), record = word(10);
  size_t in_record = 1;  // past the deletion flag
  for (size_t d = 32; d + 32 <= header && bytes[d] != '\r'; d += 32) {
    const size_t width = static_cast<unsigned char>(bytes[d + 16]);
    if (std::string(bytes.c_str() + d, strnlen(bytes.c_str() + d, 11)) == name) {
      return {header + static_cast<size_t>(recno - 1) * record + in_record, width};
    }
    in_record += width;
  }
  ADD_FAILURE() << "no field " << name;
  return {};
}

// `value`, padded with blanks, written over field `name` of the first
// record whose field holds `was` (padded the same way), or of record
// `recno` where `was` is empty.
void RewriteField(std::string& bytes, const std::string& name, int64_t recno,
                  const std::string& was, const std::string& value) {
  for (int64_t r = was.empty() ? recno : 1;; ++r) {
    const FieldAt at = FindField(bytes, name, r);
    ASSERT_GT(at.width, 0u);
    ASSERT_LE(at.offset + at.width, bytes.size()) << name << " holds no " << was;
    std::string padded = was;
    padded.resize(at.width, ' ');
    if (was.empty() || bytes.compare(at.offset, at.width, padded) == 0) {
      padded = value;
      padded.resize(at.width, ' ');
      bytes.replace(at.offset, at.width, padded);
      return;
    }
  }
}

// The first line of a cited reference gets another tag.
void RetagFirstReferenceInPlace(std::string& data) {
  RewriteField(data, "FIELDN", 0, "CR", "XX");
}
// The second document gets another key.
void RekeySecondDocumentInPlace(std::string& core) { RewriteField(core, "NR", 2, "", "n999"); }
// The first reference cites another journal.
void RenameFirstJournalInPlace(std::string& cr) {
  RewriteField(cr, "JOURNALCR", 1, "", "CHANGED JOURNAL");
}

void ChangeFromOutside(const TempDir& dir, const char* file, Outside how,
                       void (*rewrite)(std::string&)) {
  const std::string path = dir.File(file);
  const std::string bytes = dir.Read(file);
  if (how == Outside::kCut) {
    std::filesystem::resize_file(path, bytes.size() / 2);
  } else if (how == Outside::kExtended) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes.substr(bytes.size() / 2);
  } else {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0) << file;
    std::string changed = bytes;
    rewrite(changed);
    ASSERT_EQ(changed.size(), bytes.size()) << file;
    ASSERT_NE(changed, bytes) << file;
    {
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.write(changed.data(), static_cast<std::streamsize>(changed.size()));
      ASSERT_TRUE(out.good()) << file;
    }
    // The stage that sealed the hand-over closed the file a moment ago,
    // most likely within the same tick of the file system's clock: a
    // rewrite that keeps the size then leaves the file's times, and so its
    // mark, as they were (tables/file_system.h). Another program's write
    // that comes a tick or more later does change them; the time is set
    // forward here as that write would set it, so the run meets the change
    // it must see, on every file system, with no wait.
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = before.st_mtim;
    times[1].tv_sec += 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << file;
  }
}

// Each work table that a hand-over stands for, changed by another program
// after the stage that seals the hand-over: the run takes no hand-over that
// no longer stands for its file, and asserts nothing of it. It leaves what
// the road through the files makes of the changed files, or both roads
// end in the same box, naming the file. A cut or an extended table the
// record counts the stages check tell as well; a rewrite in place only the
// file's mark shows.
TEST(HandOversTest, AnotherProgramsChangeSendsTheStageToTheFile) {
  const std::string text = SyntheticExport({.records = 120, .seed = 21});
  const struct {
    const char* file;
    const char* after;                // the stage that sealed the hand-over
    void (*rewrite)(std::string&);    // values that reach the outputs, if any
  } kCases[] = {
      {"data2.txt", "pre-processing (data2.txt)", nullptr},
      {"data2.txt", "line table (data)", nullptr},
      {"data.dbf", "line table (data)", RetagFirstReferenceInPlace},
      {"core.dbf", "document pass (core)", RekeySecondDocumentInPlace},
      {"core.dbf", "multi-line pass (core, au, af, em)", RekeySecondDocumentInPlace},
      {"cr.dbf", "reference pass (cr)", RenameFirstJournalInPlace},
  };
  const Outcome unchanged = RunStages(text, "", nullptr, false);
  for (const auto& c : kCases) {
    for (const Outside how : {Outside::kCut, Outside::kExtended, Outside::kRewritten}) {
      if (how == Outside::kRewritten && c.rewrite == nullptr) continue;
      const std::string what = std::string(c.file) + " after " + c.after + ", " +
                               (how == Outside::kCut        ? "cut"
                                : how == Outside::kExtended ? "extended"
                                                            : "rewritten in place");
      const auto change = [&](RuntimeFixture& f) {
        ChangeFromOutside(f.dir, c.file, how, c.rewrite);
      };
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
      if (how == Outside::kRewritten) {
        // The rewrite reaches the outputs, so a hand-over taken for the
        // file would show in them.
        EXPECT_EQ(taken.ended, "") << what;
        EXPECT_NE(Differing(taken.files, unchanged.files), "") << what;
      }
    }
  }
}

}  // namespace
}  // namespace vellorin
