// The start-up dialogue, the introduction, the threshold prompt and the
// working notice, read off an in-memory screen; and the road's stop where
// a stage, or the walker around it, ends the run.
#include "maps/run_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maps/program.h"
#include "tests/support/fixture.h"
#include "tests/support/recording_display.h"
#include "tests/support/synthetic_export.h"

namespace vellorin {
namespace {

struct ProgramRun {
  TempDir dir;
  std::unique_ptr<FileSystem> fs = NewPosixFileSystem(dir.path());
  FixedClock clock{Date{2026, 12, 12}};
  RecordingDisplay display{24, 80};
  ScriptedKeys keys;
  std::string error;
  int code = -1;

  void Go() {
    code = RunProgram(display, keys, *fs, clock,
                      [this](std::string_view t) { error.append(t); });
  }
  const Frame24* FrameWith(int row, const std::string& text) const {
    for (const auto& f : display.frames) {
      if (f.Row(row).find(text) != std::string::npos) return &f;
    }
    return nullptr;
  }
};

TEST(RunDriverTest, GivingUpWhenDataIsMissingWritesNothing) {
  ProgramRun run;
  run.keys.Type("n");
  run.Go();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.error, "");
  const Frame24* f = run.FrameWith(10, "There is no file");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Row(10).substr(10, 27), " There is no file data.txt ");
  EXPECT_EQ(f->Row(11).substr(10, 14), " Retry? (Y/N) ");
  EXPECT_EQ(f->cursor_row, 11);
  EXPECT_EQ(f->cursor_col, 25);
  EXPECT_TRUE(std::filesystem::is_empty(run.dir.path()));
}

TEST(RunDriverTest, RetryAsksAgainUntilTheFileIsThere) {
  ProgramRun run;
  run.keys.Press(kKeyEnter);  // V1 stays blank, file still missing
  run.keys.Type("y");
  run.keys.Type("N");
  run.Go();
  EXPECT_EQ(run.code, 0);
  // Each question again shows the last answer in the field.
  EXPECT_NE(run.FrameWith(11, " Retry? (Y/N)  y"), nullptr);
  EXPECT_EQ(run.FrameWith(10, "There is no file")->Row(11).substr(10, 16), " Retry? (Y/N)   ");
}

TEST(RunDriverTest, IntroductionThresholdAndWorkingNotice) {
  ProgramRun run;
  run.dir.Write("data.txt", "FN x\r\n");
  run.keys.Type("a");     // the introduction's key wait
  run.keys.Type("1\r");   // threshold 1
  run.keys.Type("k");     // the conversion's introduction
  run.keys.Type("d");     // no journal: give up in the error box
  run.Go();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.error, "");

  const Frame24* intro = run.FrameWith(12, "Any key >");
  ASSERT_NE(intro, nullptr);
  const std::string row2 =
      "The data are from ISI's Web-of-Science in the format \"Save to File\".";
  EXPECT_EQ(intro->Row(2), row2 + std::string(80 - row2.size(), ' '));
  EXPECT_EQ(intro->Row(12).substr(0, 9), "Any key >");

  const Frame24* prompt = run.FrameWith(16, "Specify threshold");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->Row(16).substr(10, 55),
            "Specify threshold as a percentage level to be included ");
  EXPECT_EQ(prompt->Row(16).substr(66, 12), "         0.0");
  EXPECT_EQ(prompt->Row(2).substr(0, 20), "This program operate");

  // The threshold reaches the memory file as typed: 1, no decimals.
  const std::string mem = run.dir.Read("temp.mem");
  ASSERT_EQ(mem.size(), 41u);
  EXPECT_EQ(mem.substr(0, 7), "VTHRESH");
  EXPECT_EQ(static_cast<int>(mem[16]), 10);
  EXPECT_EQ(static_cast<int>(mem[17]), 0);
}

// The names of the stages a whole run at 0.1 walks, in their order, when
// the walker ends the run after the stage numbered `stop` (from 0; never
// when it is negative). A box that no key answers ends the run with "Quit".
std::vector<std::string> StagesWalked(const std::string& export_text, int stop) {
  RuntimeFixture f;
  f.dir.Write("data.txt", export_text);
  f.keys.Type("kk");  // the conversion's introduction, the closing statistics screen
  std::vector<std::string> walked;
  try {
    RunMainAt(*f.rt, 0.1, [&](Runtime& rt, const Stage& stage) {
      walked.emplace_back(stage.name);
      return stage.run(rt) && static_cast<int>(walked.size()) - 1 != stop;
    });
  } catch (const ProcessExit& exit) {
    walked.push_back("ended: " + exit.error_text);
    f.rt->failures().BeginEnding();
  }
  f.rt->Finish();
  return walked;
}

// A false from any stage ends the road right after it, on the conversion's
// list and on the journal maps' alike: no later stage runs, whatever the
// files it left would let the next one do.
TEST(RunDriverTest, AFalseFromAnyStageEndsTheRoadThere) {
  const std::string text = SyntheticExport({.records = 30, .seed = 5});
  const std::vector<std::string> road = StagesWalked(text, -1);
  // Both lists, walked whole.
  ASSERT_GT(road.size(), 12u);
  EXPECT_EQ(road.front(), "pre-processing (data2.txt)");
  EXPECT_EQ(road.back(), "statistics screen");
  for (size_t stop = 0; stop < road.size(); ++stop) {
    const std::vector<std::string> want(road.begin(),
                                         road.begin() + static_cast<std::ptrdiff_t>(stop) + 1);
    EXPECT_EQ(StagesWalked(text, static_cast<int>(stop)), want) << "false after " << road[stop];
  }
}

}  // namespace
}  // namespace vellorin
