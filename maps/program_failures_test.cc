// Whole runs of the bundled sample on a disk that fills up.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "maps/program.h"
#include "maps/run_driver.h"
#include "tests/support/end_checks.h"
#include "tests/support/fixture.h"
#include "tests/support/pointer_checks.h"
#include "tests/support/synthetic_export.h"

namespace vellorin {
namespace {

const std::string kSample = std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt";

// Remembers whether the screen shown when the program last waited for a
// key had an error box, and how many such waits there were.
class BoxWatch : public MemoryDisplay {
 public:
  void Present(const Screen& screen, Moment moment) override {
    MemoryDisplay::Present(screen, moment);
    if (moment != Moment::kWaiting) return;
    box_up = false;
    for (int r = 0; r < screen.rows() && !box_up; ++r) {
      const std::string row = screen.RowText(r);
      const size_t at = row.find("Error ");
      box_up = at != std::string::npos && row.find('/', at) != std::string::npos;
      if (box_up) {
        // Up to the frame's right side, without the blanks before it.
        const std::string line = row.substr(at, row.find('\xB3', at) - at);
        first_lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
      }
    }
    if (box_up) ++boxes;
  }
  bool box_up = false;
  int boxes = 0;
  std::vector<std::string> first_lines;  // each box's first line, from "Error "
};

// The keys of a whole run, each given only when the program waits for one
// (none is typed ahead, so each wait in an error box is one box); an error
// box gets the next of its answers, "q" (Quit) when they are out.
class RunKeys : public KeyInput {
 public:
  RunKeys(BoxWatch& watch, std::string script, std::string box_answers = "")
      : watch_(watch), script_(std::move(script)), box_answers_(std::move(box_answers)) {}
  std::optional<int> Read(bool wait) override {
    if (!wait) return std::nullopt;
    if (watch_.box_up) {
      return next_answer_ < box_answers_.size() ? box_answers_[next_answer_++] : 'q';
    }
    if (next_ < script_.size()) return static_cast<unsigned char>(script_[next_++]);
    return kKeyEof;
  }

 private:
  BoxWatch& watch_;
  std::string script_;
  std::string box_answers_;
  size_t next_ = 0;
  size_t next_answer_ = 0;
};

struct Outcome {
  int code = -1;
  std::string error;
  int boxes = 0;
  int writes = 0;
  // The write made to fail, when one was.
  std::string failed_file;
  uint64_t failed_offset = 0;
  std::string failed_bytes;
  int reads = 0;
  std::string failed_read_file;  // the read made to fail, when one was, and its offset
  uint64_t failed_read_offset = 0;
};

// How the k-th write of a run (or of one file) fails.
enum class Fault { kNone, kEveryWriteFromThere, kDiskFills, kOnlyThatWrite };

// One run of the sample in dir, on a file system that `arm` makes fail;
// the error boxes get `box_answers`, then "q".
Outcome RunSampleOn(const TempDir& dir, const std::function<void(FaultyFileSystem&)>& arm,
                    const std::string& box_answers = "", BoxWatch* watch = nullptr) {
  std::filesystem::copy_file(kSample, dir.File("data.txt"),
                             std::filesystem::copy_options::overwrite_existing);
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
  FaultyFileSystem fs(*posix);
  arm(fs);
  FixedClock clock(Date{2026, 12, 12});
  BoxWatch own;
  BoxWatch& display = watch != nullptr ? *watch : own;
  RunKeys keys(display, "k\rkd", box_answers);
  Outcome o;
  o.code = RunProgram(display, keys, fs, clock, [&](std::string_view t) { o.error += t; });
  o.boxes = display.boxes;
  o.writes = fs.writes();
  o.failed_file = fs.failed_file();
  o.failed_offset = fs.failed_offset();
  o.failed_bytes = fs.failed_bytes();
  o.reads = fs.reads();
  o.failed_read_file = fs.failed_read_file();
  o.failed_read_offset = fs.failed_read_offset();
  return o;
}

// One run of the sample in dir.
Outcome RunSample(const TempDir& dir, Fault fault = Fault::kNone, int k = 0,
                  const std::string& file = "") {
  return RunSampleOn(dir, [&](FaultyFileSystem& fs) {
    if (fault == Fault::kEveryWriteFromThere) fs.FailWriteNumber(k, ENOSPC, file);
    if (fault == Fault::kDiskFills) fs.FillDiskAtWrite(k, file);
    if (fault == Fault::kOnlyThatWrite) fs.FailOnlyWriteNumber(k, ENOSPC, file);
  });
}

// The maps run again on the tables of a complete run of the sample in dir,
// without a conversion: data.txt is taken away while the first
// introduction is shown, and the conversion's own check is answered "n".
// The error boxes get `box_answers`, then "q".
Outcome RunMapsAgain(const TempDir& dir, const std::function<void(FaultyFileSystem&)>& arm,
                     const std::string& box_answers, BoxWatch& watch) {
  class TakeExportAtFirstKey : public RunKeys {
   public:
    TakeExportAtFirstKey(BoxWatch& w, std::string answers, std::string export_path)
        : RunKeys(w, "k\rkn", std::move(answers)), export_path_(std::move(export_path)) {}
    std::optional<int> Read(bool wait) override {
      if (wait) std::filesystem::remove(export_path_);
      return RunKeys::Read(wait);
    }

   private:
    std::string export_path_;
  };
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
  FaultyFileSystem fs(*posix);
  arm(fs);
  FixedClock clock(Date{2026, 12, 12});
  TakeExportAtFirstKey keys(watch, box_answers, dir.File("data.txt"));
  Outcome o;
  o.code = RunProgram(watch, keys, fs, clock, [&](std::string_view t) { o.error += t; });
  o.boxes = watch.boxes;
  return o;
}

// A table of the maps that is missing and answered "Default", or that
// another process holds (no box for that open), leaves its work area
// empty: the stage's next operation there is "Workarea not in use", whose
// only answer is "Quit". It never goes on in silence to later stages.
TEST(EmptyWorkAreaRun, TheNextOperationThereEndsTheRunWithWorkareaNotInUse) {
  const struct Case {
    const char* what;
    const char* remove;  // after the complete run
    const char* hold;
    const char* box_answers;
    std::vector<std::string> boxes;
  } kCases[] = {
      {"core.dbf missing, Default", "core.dbf", "", "d",
       {"Error DBFNTX/1001  Open error: core.dbf",
        "Error DBCMD/2001  Workarea not in use: DBCREATEINDEX"}},
      {"cr.dbf missing, Default", "cr.dbf", "", "d",
       {"Error DBFNTX/1001  Open error: cr.dbf",
        "Error DBCMD/2001  Workarea not in use: DBGOTOP"}},
      {"cr.dbf held", "", "cr.dbf", "", {"Error DBCMD/2001  Workarea not in use: DBGOTOP"}},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    ASSERT_EQ(RunSample(dir).code, 0) << c.what;
    if (*c.remove != '\0') std::filesystem::remove(dir.File(c.remove));
    BoxWatch watch;
    const Outcome o = RunMapsAgain(
        dir, [&](FaultyFileSystem& fs) { if (*c.hold != '\0') fs.Hold(c.hold); }, c.box_answers,
        watch);
    EXPECT_EQ(o.code, 1) << c.what;
    EXPECT_EQ(watch.first_lines, c.boxes) << c.what;
    EXPECT_EQ(Messages(o.error), 1) << c.what << ": " << o.error;
    EXPECT_EQ(o.error.find("\r\n" + c.boxes.back() + "\r\nCalled from "), 0u)
        << c.what << ": " << o.error;
  }
}

// The disk fills while a table's records are written; the user answers
// "Quit". Closing the tables meets the full disk again, quietly.
TEST(FullDiskRun, QuitShowsOneBoxAndWritesOneMessage) {
  for (const char* table : {"cr.dbf", "coocc.dbf"}) {
    TempDir dir;
    const Outcome o = RunSample(dir, Fault::kDiskFills, 2, table);
    EXPECT_EQ(o.code, 1) << table;
    EXPECT_EQ(o.boxes, 1) << table;
    EXPECT_EQ(Messages(o.error), 1) << o.error;
    EXPECT_EQ(o.error.find("\r\nError DBFNTX/1011  Write error: " + std::string(table) +
                           " (DOS Error 28)\r\nCalled from "),
              0u)
        << o.error;
    EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << table;
  }
}

// The k-th write of a run fails, for every k up to 50 and every tenth
// after, on a disk that fails every write from there and on one that is
// full from there (overwrites still succeed). Whatever stage, file and
// write it hits, the run ends in one box and one message, every table left behind
// has a header an outside reader can trust, every memo pointer reads a
// whole text, and every index file is whole and true to its table.
// The writes a sweep fails, one run each: every one of the first 50 of a
// clean run of the sample, then every tenth, and the last.
void SweepPoints(std::vector<int>* points) {
  TempDir dir;
  const Outcome clean = RunSample(dir);
  ASSERT_EQ(clean.code, 0) << clean.error;
  ASSERT_EQ(LyingTables(dir.path()), std::vector<std::string>{});
  ASSERT_EQ(BrokenMemoPointers(dir.path()), std::vector<std::string>{});
  ASSERT_EQ(LyingIndexes(dir.path(), RunIndexTables()), std::vector<std::string>{});
  const int last_write = clean.writes;
  for (int k = 1; k <= std::min(50, last_write); ++k) points->push_back(k);
  for (int k = 60; k <= last_write; k += 10) points->push_back(k);
  if (points->back() != last_write) points->push_back(last_write);
}

TEST(FullDiskSweep, AnyWriteFailingEndsWithOneMessageAndTruthfulTables) {
  std::vector<int> points;
  ASSERT_NO_FATAL_FAILURE(SweepPoints(&points));
  for (const Fault fault : {Fault::kEveryWriteFromThere, Fault::kDiskFills}) {
    const char* how = fault == Fault::kDiskFills ? "disk full at write " : "failing from write ";
    for (int k : points) {
      TempDir dir;
      const Outcome o = RunSample(dir, fault, k);
      // Every file the run writes reports its failure: none passes unseen.
      ASSERT_EQ(o.code, 1) << how << k << ": " << o.error;
      EXPECT_EQ(Messages(o.error), 1) << how << k << ": " << o.error;
      EXPECT_EQ(o.boxes, 1) << how << k;
      EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << how << k;
      EXPECT_EQ(BrokenMemoPointers(dir.path()), std::vector<std::string>{}) << how << k;
      EXPECT_EQ(LyingIndexes(dir.path(), RunIndexTables()), std::vector<std::string>{}) << how << k;
    }
  }
}

// The k-th write of a run alone fails; every later one succeeds, so a
// write whose result is dropped is not given away by the next one. The
// box, and the one message, name the file of that very write. Only a
// table's end byte may go quietly: it is left out where it does not fit,
// and the file then ends after the last record its header counts (which
// LyingTables checks).
TEST(FullDiskSweep, OneFailedWriteIsToldAsTheFailureOfItsOwnFile) {
  std::vector<int> points;
  ASSERT_NO_FATAL_FAILURE(SweepPoints(&points));
  for (int k : points) {
    TempDir dir;
    const Outcome o = RunSample(dir, Fault::kOnlyThatWrite, k);
    ASSERT_FALSE(o.failed_file.empty()) << "write " << k;
    const std::string where = "write " + std::to_string(k) + " (" + o.failed_file + ", " +
                              std::to_string(o.failed_bytes.size()) + " bytes at " +
                              std::to_string(o.failed_offset) + ")";
    const bool end_byte = o.failed_bytes == "\x1A" && o.failed_file.ends_with(".dbf");
    if (end_byte && o.code == 0) {
      EXPECT_EQ(o.boxes, 0) << where;
    } else {
      ASSERT_EQ(o.code, 1) << where << ": " << o.error;
      EXPECT_EQ(Messages(o.error), 1) << where << ": " << o.error;
      EXPECT_EQ(o.boxes, 1) << where;
      EXPECT_NE(o.error.find("  Write error: " + o.failed_file + " (DOS Error 28)\r\n"),
                std::string::npos)
          << where << ": " << o.error;
    }
    EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << where;
    EXPECT_EQ(BrokenMemoPointers(dir.path()), std::vector<std::string>{}) << where;
    EXPECT_EQ(LyingIndexes(dir.path(), RunIndexTables()), std::vector<std::string>{}) << where;
  }
}

// A full disk at the memory file, and a memory file that is a directory:
// each box names temp.mem, and "Quit" writes its message once.
TEST(FullDiskRun, MemoryFileFailuresNameTheMemoryFile) {
  const struct Case {
    const char* what;
    std::function<void(const TempDir&, FaultyFileSystem&)> arm;
    const char* box_answers;
    std::vector<std::string> boxes;
  } kCases[] = {
      {"full disk",
       [](const TempDir&, FaultyFileSystem& fs) { fs.FillDiskAtWrite(1, "temp.mem"); },
       "",
       {"Error BASE/2006  Write error: temp.mem"}},
      {"directory",
       [](const TempDir& dir, FaultyFileSystem&) {
         std::filesystem::create_directory(dir.File("temp.mem"));
       },
       "d",
       {"Error BASE/2006  Create error: temp.mem", "Error BASE/2005  Read error: temp.mem"}},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    BoxWatch watch;
    const Outcome o = RunSampleOn(
        dir, [&](FaultyFileSystem& fs) { c.arm(dir, fs); }, c.box_answers, &watch);
    EXPECT_EQ(o.code, 1) << c.what;
    EXPECT_EQ(watch.first_lines, c.boxes) << c.what;
    EXPECT_EQ(Messages(o.error), 1) << c.what << ": " << o.error;
    EXPECT_EQ(o.error.find("\r\n" + c.boxes.back() + " (DOS Error "), 0u)
        << c.what << ": " << o.error;
  }
}

// The plain files on a failing disk: the export that cannot be read, the
// line file, the abstracts. The box names the plain file, not a table
// that comes after it, and "Quit" ends the run there.
TEST(PlainFileFailureRun, TheBoxNamesThePlainFileThatFailed) {
  const struct Case {
    std::function<void(FaultyFileSystem&)> arm;
    const char* message;
  } kCases[] = {
      {[](FaultyFileSystem& fs) { fs.ForbidOpen("data.txt"); },
       "Error FILE/1001  Open error: data.txt (DOS Error 13)"},
      {[](FaultyFileSystem& fs) { fs.FailReads("data.txt"); },
       "Error FILE/1010  Read error: data.txt (DOS Error 5)"},
      {[](FaultyFileSystem& fs) { fs.ForbidCreate("data2.txt"); },
       "Error FILE/1004  Create error: data2.txt (DOS Error 13)"},
      {[](FaultyFileSystem& fs) { fs.FillDiskAtWrite(1, "data2.txt"); },
       "Error FILE/1011  Write error: data2.txt (DOS Error 28)"},
      {[](FaultyFileSystem& fs) { fs.FailReads("data2.txt"); },
       "Error SDF/1010  Read error: data2.txt (DOS Error 5)"},
      {[](FaultyFileSystem& fs) { fs.FillDiskAtWrite(1, "temp.txt"); },
       "Error TERM/2014  Write error: temp.txt (DOS Error 28)"},
      {[](FaultyFileSystem& fs) { fs.FailReads("temp.txt"); },
       "Error FILE/1010  Read error: temp.txt (DOS Error 5)"},
      {[](FaultyFileSystem& fs) { fs.ForbidCreate("abstract.txt"); },
       "Error FILE/1004  Create error: abstract.txt (DOS Error 13)"},
      {[](FaultyFileSystem& fs) { fs.FillDiskAtWrite(1, "abstract.txt"); },
       "Error FILE/1011  Write error: abstract.txt (DOS Error 28)"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const Outcome o = RunSampleOn(dir, c.arm);
    EXPECT_EQ(o.code, 1) << c.message;
    EXPECT_EQ(o.boxes, 1) << c.message;
    EXPECT_EQ(o.error.find("\r\n" + std::string(c.message) + "\r\nCalled from "), 0u)
        << c.message << " / " << o.error;
    EXPECT_EQ(Messages(o.error), 1) << o.error;
    EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << c.message;
  }
}

// "Default" on an export that cannot be opened goes on reading nothing:
// a line file without documents, and the maps find no journal.
TEST(PlainFileFailureRun, DefaultOnTheExportGoesOnWithoutIt) {
  TempDir dir;
  BoxWatch watch;
  const Outcome o = RunSampleOn(
      dir, [](FaultyFileSystem& fs) { fs.ForbidOpen("data.txt"); }, "dd", &watch);
  EXPECT_EQ(o.code, 0) << o.error;
  ASSERT_EQ(watch.first_lines.size(), 2u);
  EXPECT_EQ(watch.first_lines[0], "Error FILE/1001  Open error: data.txt");
  EXPECT_EQ(watch.first_lines[1], "Error DBFNTX/1001  Open error: temp.dbf");
  EXPECT_EQ(dir.Read("data2.txt"), "");
}

// A read that fails is the read failure of its own file, never records
// or texts made up: cr.dbf unreadable past its first 4 KB while the maps
// read it again, cr.dbf cut to half by another program as they begin to
// read its records (its header is then that program's doing), core.dbt
// unreadable while the abstracts are written. "Quit" ends the run there.
TEST(ReadFailureRun, TheBoxNamesTheFileThatCouldNotBeRead) {
  const struct Case {
    const char* box;
    bool maps_again, cuts_cr;
    std::function<void(const TempDir&, FaultyFileSystem&)> arm;
  } kCases[] = {
      {"Error DBFNTX/1010  Read error: cr.dbf", true, false,
       [](const TempDir&, FaultyFileSystem& fs) { fs.FailReadsFrom("cr.dbf", 4096); }},
      {"Error DBFNTX/1010  Read error: cr.dbf", true, true,
       [](const TempDir& dir, FaultyFileSystem& fs) {
         fs.BeforeRead([&dir, cut = false](const std::string& name, uint64_t offset) mutable {
           if (cut || name != "cr.dbf" || offset == 0) return;  // past the header
           cut = true;
           const std::string path = dir.File(name);
           std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         });
       }},
      {"Error DBFNTX/1010  Read error: core.dbt", false, false,
       [](const TempDir&, FaultyFileSystem& fs) { fs.FailReads("core.dbt"); }},
      // Another program cuts core.dbt to half as its texts are first read:
      // the texts past the cut are not there, which no abstract hides.
      {"Error DBFNTX/1010  Read error: core.dbt", false, false,
       [](const TempDir& dir, FaultyFileSystem& fs) {
         fs.BeforeRead([&dir, cut = false](const std::string& name, uint64_t offset) mutable {
           if (cut || name != "core.dbt" || offset == 0) return;
           cut = true;
           const std::string path = dir.File(name);
           std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         });
       }},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    BoxWatch watch;
    const auto arm = [&](FaultyFileSystem& fs) { c.arm(dir, fs); };
    if (c.maps_again) {
      ASSERT_EQ(RunSample(dir).code, 0);
    }
    const Outcome o = c.maps_again ? RunMapsAgain(dir, arm, "", watch)
                                   : RunSampleOn(dir, arm, "", &watch);
    EXPECT_EQ(o.code, 1) << c.box;
    EXPECT_EQ(watch.first_lines, std::vector<std::string>{c.box});
    EXPECT_EQ(Messages(o.error), 1) << o.error;
    EXPECT_EQ(o.error.find("\r\n" + std::string(c.box) + " (DOS Error 5)\r\nCalled from "), 0u)
        << o.error;
    std::vector<std::string> lying = LyingTables(dir.path());
    if (c.cuts_cr) std::erase_if(lying, [](const auto& l) { return l.starts_with("cr.dbf:"); });
    EXPECT_EQ(lying, std::vector<std::string>{}) << c.box;
    EXPECT_EQ(LyingIndexes(dir.path(), RunIndexTables()), std::vector<std::string>{}) << c.box;
  }
}

// cr1.dbf, cut to half by another program as the numbering begins to read
// its records, and the read failure answered "Default": whatever the run
// then does, nr2.ntx, the index it builds over cr1 from what that walk
// read, never points past the records cr1 holds.
TEST(ReadFailureRun, DefaultOnATableCutShortLeavesNoIndexPastItsRecords) {
  TempDir dir;
  ASSERT_EQ(RunSample(dir).code, 0);
  BoxWatch watch;
  RunMapsAgain(
      dir,
      [&](FaultyFileSystem& fs) {
        fs.BeforeRead([&, cut = false](const std::string& name, uint64_t offset) mutable {
          if (cut || name != "cr1.dbf" || offset == 0) return;  // past the header
          cut = true;
          const std::string path = dir.File(name);
          std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        });
      },
      "ddddd", watch);
  ASSERT_FALSE(watch.first_lines.empty());
  EXPECT_EQ(watch.first_lines[0], "Error DBFNTX/1010  Read error: cr1.dbf");
  if (!dir.Has("nr2.ntx")) return;
  using pointer_checks::U16, pointer_checks::U32;
  const std::string ntx = dir.Read("nr2.ntx"), dbf = dir.Read("cr1.dbf");
  ASSERT_GE(ntx.size(), 256u);
  ASSERT_GE(dbf.size(), 32u);
  const uint32_t width = U16(ntx, 6), entries = U32(ntx, 8);
  const uint32_t held = static_cast<uint32_t>((dbf.size() - U16(dbf, 8)) / U16(dbf, 10));
  for (uint32_t i = 0; i < entries; ++i) {
    ASSERT_LE(U32(ntx, 256 + i * (width + 4) + width), held) << "entry " << i;
  }
}

// What a run up to the end of the address pass left.
struct AddressRun {
  std::string cs;      // cs.dbf's bytes
  int reads = 0;       // of cs.dbf, up to the address pass's end
  std::string ended;   // what "Quit" wrote, when a box ended the run
  std::vector<std::string> lying;  // tables whose header miscounts
};

// A run of the export at 0.1 on the program's own road, up to the end of
// the address pass, with the k-th read of cs.dbf failing once (none for
// 0); a box, which no key answers, gets "Quit".
AddressRun RunToTheAddressPassEnd(const std::string& export_text, int k) {
  RuntimeFixture f;
  Runtime& rt = *f.rt;
  f.dir.Write("data.txt", export_text);
  f.keys.Type("k");  // the conversion's introduction
  AddressRun out;
  bool past = false;  // the address pass has ended
  f.fs.BeforeRead([&](const std::string& name, uint64_t) {
    if (!past && name == "cs.dbf") ++out.reads;
  });
  if (k > 0) f.fs.FailOnlyReadNumber(k, EIO, "cs.dbf");
  try {
    RunMainAt(rt, 0.1, [&](Runtime& r, const Stage& stage) {
      if (past) return false;
      const bool goes_on = stage.run(r);
      past = std::string_view(stage.name).starts_with("address pass");
      return goes_on && !past;
    });
  } catch (const ProcessExit& exit) {
    out.ended = exit.error_text;
    rt.failures().BeginEnding();
  }
  rt.Finish();
  f.fs.BeforeRead(nullptr);
  out.cs = f.dir.Read("cs.dbf");
  out.lying = LyingTables(f.dir.path());
  return out;
}

// The addresses of cs.dbf that stand more than once among the records its
// header counts and that are not marked deleted: how many, and the first
// as its document and address numbers (NR and CSNR). "" when none does.
std::string AddressesTwice(const std::string& dbf) {
  using pointer_checks::U16, pointer_checks::U32;
  if (dbf.size() < 12) return "no table";
  const uint32_t header = U16(dbf, 8), length = U16(dbf, 10);
  std::map<std::string, int> seen;
  for (uint32_t r = 0; r < U32(dbf, 4) && header + (r + 1) * length <= dbf.size(); ++r) {
    const size_t at = header + size_t{r} * length;
    if (dbf[at] != '*') ++seen[dbf.substr(at + 1, 8 + 6)];
  }
  int twice = 0;
  std::string first;
  for (const auto& [key, times] : seen) {
    if (times < 2) continue;
    if (++twice == 1) first = "[" + key + "]";
  }
  return twice == 0 ? "" : std::to_string(twice) + " addresses more than once, first " + first;
}

// cs.dbf's read failing once, at each of its reads up to the end of the
// address pass of a 3,000-record run, and "Quit" in its box: the run ends
// there, and cs.dbf holds no address twice, whether the read was one of
// its pack's or came before it, and a header that counts its records.
// (The pack once moved the kept records down in place: "Quit" left those
// it had moved standing twice.) A run that quits ends at that read, so
// none is needed past the address pass.
TEST(ReadFailureRun, QuitAtAnyReadOfTheAddressesLeavesNoAddressTwice) {
  const std::string text = SyntheticExport({.records = 3000, .seed = 5});
  const AddressRun clean = RunToTheAddressPassEnd(text, 0);
  ASSERT_EQ(clean.ended, "");
  ASSERT_EQ(AddressesTwice(clean.cs), "");
  ASSERT_GT(clean.cs.size(), 1000000u);  // a pack of several blocks
  ASSERT_GT(clean.reads, 0);
  for (int k = 1; k <= clean.reads; ++k) {
    const AddressRun run = RunToTheAddressPassEnd(text, k);
    const std::string where = "read " + std::to_string(k) + " of " + std::to_string(clean.reads);
    EXPECT_EQ(run.ended.find("\r\nError DBFNTX/1010  Read error: cs.dbf (DOS Error 5)\r\n"), 0u)
        << where << ": " << run.ended;
    EXPECT_EQ(AddressesTwice(run.cs), "") << where;
    EXPECT_EQ(run.lying, std::vector<std::string>{}) << where;
  }
}

// Every file the run leaves, but the export, with its bytes.
std::map<std::string, std::string> Outputs(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "data.txt") files[name] = dir.Read(name);
  }
  return files;
}

// The k-th read of a run alone fails, for every read of a clean run of the
// sample. Each run tells that read's failure, in one box and one message
// that name its very file, or reads the bytes elsewhere (the line file's
// lines in data.dbf) and leaves every output as a clean run does.
TEST(ReadFailureSweep, OneFailedReadIsToldAsTheReadFailureOfItsFileOrChangesNothing) {
  TempDir clean_dir;
  const Outcome clean = RunSample(clean_dir);
  ASSERT_EQ(clean.code, 0) << clean.error;
  const std::map<std::string, std::string> want = Outputs(clean_dir);
  int told = 0;
  for (int k = 1; k <= clean.reads; ++k) {
    TempDir dir;
    const Outcome o = RunSampleOn(dir, [&](FaultyFileSystem& fs) { fs.FailOnlyReadNumber(k); });
    ASSERT_FALSE(o.failed_read_file.empty()) << "read " << k;
    const std::string where = "read " + std::to_string(k) + " (" + o.failed_read_file + " at " +
                              std::to_string(o.failed_read_offset) + ")";
    if (o.code == 0 && o.boxes == 0) {
      EXPECT_TRUE(Outputs(dir) == want) << where << " changed the outputs unseen";
    } else {
      ++told;
      ASSERT_EQ(o.code, 1) << where << ": " << o.error;
      EXPECT_EQ(Messages(o.error), 1) << where << ": " << o.error;
      EXPECT_EQ(o.boxes, 1) << where;
      EXPECT_NE(o.error.find("  Read error: " + o.failed_read_file + " (DOS Error 5)\r\n"),
                std::string::npos)
          << where << ": " << o.error;
    }
    EXPECT_EQ(LyingTables(dir.path()), std::vector<std::string>{}) << where;
    EXPECT_EQ(BrokenMemoPointers(dir.path()), std::vector<std::string>{}) << where;
    EXPECT_EQ(LyingIndexes(dir.path(), RunIndexTables()), std::vector<std::string>{}) << where;
  }
  EXPECT_GT(told, 0);
}

}  // namespace
}  // namespace vellorin
