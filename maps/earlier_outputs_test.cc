// A folder never holds the outputs of two runs: whole runs in a folder
// that an earlier run has filled leave exactly what they leave in a fresh
// folder, however they end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "maps/program.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// An export of 20 documents that cites 1,100 journals twice each and three
// journals in every document: a threshold of 0.5 keeps the three and the
// run completes; the default 0 keeps 1,103 and ends the run at the
// 1024-journal screen.
std::string ManyJournalsExport() {
  constexpr int kDocuments = 20, kJournals = 1100;
  std::string out = "FN Clarivate Analytics Web of Science\r\nVR 1.0\r\n";
  for (int d = 0; d < kDocuments; ++d) {
    const std::string n = std::to_string(d + 1);
    out += "PT J\r\nAU Author" + std::string(1, static_cast<char>('a' + d)) + ", K\r\n";
    out += "TI Paper " + n + "\r\nSO JOURNAL OF PAPERS\r\nPY 2020\r\nAB Abstract " + n + "\r\n";
    out +=
        "CR Big A, 2001, ALPHA REV, V1, P1\r\n   Big B, 2002, BETA LETT, V2, P2\r\n"
        "   Big C, 2003, GAMMA STUD, V3, P3\r\n";
    for (int j = d; j < kJournals; j += kDocuments) {
      for (int copy = 0; copy < 2; ++copy) {
        std::string name = "REV ";
        for (int k = j; name.size() < 7; k /= 26) name += static_cast<char>('A' + k % 26);
        out += "   Small S, 2010, " + name + ", V" + std::to_string(copy + 1) + ", P9\r\n";
      }
    }
    out += "NR 113\r\nER\r\n\r\n";
  }
  return out + "EF\r\n";
}

using Contents = std::map<std::string, std::string>;  // file name: bytes

Contents Folder(const TempDir& dir) {
  Contents files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    files[name] = dir.Read(name);
  }
  return files;
}

// The screen at each wait for a key while an error box is up.
class BoxWatch : public MemoryDisplay {
 public:
  void Present(const Screen& screen, Moment moment) override {
    MemoryDisplay::Present(screen, moment);
    if (moment != Moment::kWaiting) return;
    std::string text;
    for (int r = 0; r < screen.rows(); ++r) text += screen.RowText(r) + "\n";
    box_up = text.find("Error ") != std::string::npos;
    if (box_up) boxes.push_back(text);
  }
  bool box_up = false;
  std::vector<std::string> boxes;
};

// The run's keys, each given when the program waits for one: `script`
// outside error boxes, `box_answers` in them ("q" when they are out).
// `before_key(i)` acts just before the i-th key of the script; the cancel
// key comes at the first look at the keyboard once `cancel` is set.
class RunKeys : public KeyInput {
 public:
  RunKeys(BoxWatch& watch, std::string script) : watch_(watch), script_(std::move(script)) {}
  std::optional<int> Read(bool wait) override {
    if (!wait) return cancel ? std::optional<int>(kKeyCancel) : std::nullopt;
    if (watch_.box_up) {
      if (on_box) on_box();
      return next_answer_ < box_answers.size() ? box_answers[next_answer_++] : 'q';
    }
    if (next_ >= script_.size()) return kKeyEof;
    if (before_key) before_key(next_);
    return static_cast<unsigned char>(script_[next_++]);
  }
  std::function<void(size_t)> before_key;
  std::function<void()> on_box;  // acts before a box is answered
  std::string box_answers;
  bool cancel = false;

 private:
  BoxWatch& watch_;
  std::string script_;
  size_t next_ = 0;
  size_t next_answer_ = 0;
};

// The file system of a run, which sets `*flag` when `trigger` is made and
// then takes long enough for the next look at the keyboard to come.
class TriggerOnCreate : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  int DoCreate(const std::string& name, bool exclusive, std::unique_ptr<File>* out) override {
    if (flag != nullptr && name == trigger) {
      *flag = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return FaultyFileSystem::DoCreate(name, exclusive, out);
  }
  std::string trigger;
  bool* flag = nullptr;
};

struct Outcome {
  int code = -1;
  std::string error;
  std::vector<std::string> boxes;
};

struct RunSetUp {
  std::string keys;
  std::string cancel_when_made;  // a file of the conversion, or none
  std::function<void(size_t, const TempDir&)> before_key;
  std::function<void(FaultyFileSystem&)> arm;
  std::string box_answers;
  std::function<void(FaultyFileSystem&)> on_box;
};

Outcome RunIn(const TempDir& dir, const RunSetUp& s) {
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
  TriggerOnCreate fs(*posix);
  if (s.arm) s.arm(fs);
  FixedClock clock(Date{2026, 12, 12});
  BoxWatch display;
  RunKeys keys(display, s.keys);
  keys.box_answers = s.box_answers;
  if (s.before_key) keys.before_key = [&](size_t i) { s.before_key(i, dir); };
  if (s.on_box) keys.on_box = [&] { s.on_box(fs); };
  if (!s.cancel_when_made.empty()) {
    fs.trigger = s.cancel_when_made;
    fs.flag = &keys.cancel;
  }
  Outcome o;
  o.code = RunProgram(display, keys, fs, clock, [&](std::string_view t) { o.error += t; });
  o.boxes = display.boxes;
  return o;
}

// Intro key, threshold 0.5, the conversion's intro key, the statistics key.
const RunSetUp kCompleteRun = {"k.5kk", "", nullptr, nullptr, "", nullptr};
// Intro key, the default threshold 0, the conversion's intro key, the key
// of the 1024-journal screen.
const RunSetUp kManyJournalsRun = {"k\rkk", "", nullptr, nullptr, "", nullptr};

// A folder of a run that completed, and a fresh one, both with the export.
struct TwoFolders {
  TwoFolders() {
    used.Write("data.txt", ManyJournalsExport());
    fresh.Write("data.txt", ManyJournalsExport());
    const Outcome first = RunIn(used, kCompleteRun);
    EXPECT_EQ(first.code, 0) << first.error;
    EXPECT_TRUE(used.Has("cosine.dat"));
  }
  TempDir used, fresh;
};

// Ended at the 1024-journal screen, or cancelled while the conversion
// works (after its address pass has begun): nothing of the first run is
// left, and what the second wrote is what it writes in a fresh folder.
TEST(EarlierOutputs, SecondRunLeavesWhatItLeavesInAFreshFolder) {
  RunSetUp cancelled = kManyJournalsRun;
  cancelled.cancel_when_made = "au8.ntx";
  const struct Case {
    const char* end;
    RunSetUp second;
    const char* error;
  } kCases[] = {
      {"1024-journal screen", kManyJournalsRun, ""},
      {"cancelled in the conversion", cancelled, "\r\nCancelled at: CONVERT ("},
  };
  for (const Case& c : kCases) {
    TwoFolders folders;
    const Outcome again = RunIn(folders.used, c.second);
    const Outcome alone = RunIn(folders.fresh, c.second);
    EXPECT_EQ(again.code, 0) << c.end;
    EXPECT_EQ(again.error.find(c.error), 0u) << c.end << ": " << again.error;
    EXPECT_EQ(again.error, alone.error) << c.end;
    EXPECT_FALSE(folders.used.Has("coocc.dat")) << c.end;
    EXPECT_EQ(Folder(folders.used), Folder(folders.fresh)) << c.end;
  }
}

// The "n" answer at the conversion's check for data.txt: the conversion's
// files of the first run stay for the maps, the maps' files of the first
// run go. The folder then holds what a whole run at 0 leaves (but the
// export, which was taken away).
TEST(EarlierOutputs, SkippedConversionKeepsItsFilesAndRemovesTheMaps) {
  TwoFolders folders;
  RunSetUp skip = kManyJournalsRun;
  skip.keys = "k\rknk";
  skip.before_key = [](size_t key, const TempDir& dir) {
    if (key == 2) std::filesystem::remove(dir.File("data.txt"));
  };
  const Outcome skipped = RunIn(folders.used, skip);
  EXPECT_EQ(skipped.code, 0) << skipped.error;
  EXPECT_EQ(skipped.error, "");
  const Outcome whole = RunIn(folders.fresh, kManyJournalsRun);
  EXPECT_EQ(whole.code, 0) << whole.error;
  Contents want = Folder(folders.fresh);
  want.erase("data.txt");
  EXPECT_EQ(Folder(folders.used), want);
}

// A file of the first run that cannot be removed stops the run before it
// writes anything: Quit and Retry, no Default. Retry, once the file can
// go, goes on; Quit ends the run with the message.
TEST(EarlierOutputs, FileThatCannotBeRemovedIsAFailureOfThatFile) {
  {
    TwoFolders folders;
    RunSetUp held = kManyJournalsRun;
    held.arm = [](FaultyFileSystem& fs) { fs.Hold("cosine.dat"); };
    const Outcome o = RunIn(folders.used, held);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.error.find("\r\nError FILE/1013  Erase error: cosine.dat (DOS Error 13)\r\n"
                           "Called from FERASE(0)  \r\nCalled from CONVERT("),
              0u)
        << o.error;
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_NE(o.boxes[0].find(" Quit    Retry "), std::string::npos) << o.boxes[0];
    EXPECT_EQ(o.boxes[0].find("Default"), std::string::npos) << o.boxes[0];
    EXPECT_TRUE(folders.used.Has("cosine.dat"));
    EXPECT_FALSE(folders.used.Has("data2.txt")) << "the conversion went on";
  }
  {
    TwoFolders folders;
    RunSetUp held = kManyJournalsRun;
    held.arm = [](FaultyFileSystem& fs) { fs.Hold("cosine.dat"); };
    held.on_box = [](FaultyFileSystem& fs) { fs.Release("cosine.dat"); };
    held.box_answers = "r";
    const Outcome o = RunIn(folders.used, held);
    RunIn(folders.fresh, kManyJournalsRun);
    EXPECT_EQ(o.code, 0) << o.error;
    EXPECT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(Folder(folders.used), Folder(folders.fresh));
  }
}

}  // namespace
}  // namespace vellorin
