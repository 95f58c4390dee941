// The failure handler: messages, the silent answers, the box's answers and
// the exact bytes "Quit" leaves for the standard error stream.
#include "console/failure_handler.h"

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// Its platform code kMissing is shown as "(DOS Error 2)". It allows Retry and Default, and its
// inner operation heads the call chain in QuitText.
Failure OpenFailure() {
  Failure f;
  f.subsystem = "DBFNTX";
  f.generic_code = kOpenError;
  f.code = 1001;
  f.file_name = "core.dbf";
  f.platform_code = kMissing;
  f.can_retry = true;
  f.can_default = true;
  f.inner_operation = "DBUSEAREA";
  return f;
}

// There is no file name, so the message names the operation. With no platform code and no Retry,
// the box offers only Quit and Default.
Failure WidthFailure() {
  Failure f;
  f.subsystem = "DBFNTX";
  f.generic_code = kDataWidth;
  f.code = 1021;
  f.operation = "V17";
  f.can_default = true;
  return f;
}

class FailureHandlerTest : public ::testing::Test {
 protected:
  RuntimeFixture f;
  FailureHandler& handler() { return f.rt->failures(); }
};

TEST_F(FailureHandlerTest, MessagesNameTheFileOrTheOperation) {
  EXPECT_EQ(FailureHandler::Message(OpenFailure()), "Error DBFNTX/1001  Open error: core.dbf");
  // The message is 39 characters, the width the error box's worked layout is built on.
  EXPECT_EQ(FailureHandler::Message(OpenFailure()).size(), 39u);
  EXPECT_EQ(FailureHandler::PlatformPart(OpenFailure()), "(DOS Error 2)");
  EXPECT_EQ(FailureHandler::Message(WidthFailure()), "Error DBFNTX/1021  Data width error: V17");
  EXPECT_EQ(FailureHandler::PlatformPart(WidthFailure()), "");
  Failure bare = WidthFailure();
  bare.operation.clear();
  // With neither a file nor an operation, the message ends at the description, with no ": ".
  EXPECT_EQ(FailureHandler::Message(bare), "Error DBFNTX/1021  Data width error");
}

TEST_F(FailureHandlerTest, QuitWritesMessageAndCallChainEndedByALineEnd) {
  f.rt->procedures().Push("MAIN", 65);
  // "q" chooses Quit, the label that starts with it.
  f.keys.Type("q");
  try {
    handler().Raise(OpenFailure());
    FAIL() << "Quit must not return";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 1);
    // The message line comes first, with the platform part after one blank. Then comes one "Called
    // from" line per entry, the failing operation with 0 first and MAIN at 65 after it, each
    // ending with two blanks.
    EXPECT_EQ(exit.error_text,
              "\r\nError DBFNTX/1001  Open error: core.dbf (DOS Error 2)"
              "\r\nCalled from DBUSEAREA(0)  "
              "\r\nCalled from MAIN(65)  \r\n");
  }
}

TEST_F(FailureHandlerTest, SilentAnswersShowNothing) {
  Failure zero;
  zero.subsystem = "BASE";
  zero.generic_code = kZeroDivisor;
  zero.code = 1340;
  zero.operation = "/";
  zero.can_substitute = true;
  EXPECT_EQ(handler().Raise(zero), Answer::kSubstitute);

  Failure held = OpenFailure();
  held.platform_code = kHeld;
  // An open error with platform code kHeld is answered Default without a box and sets
  // network_failure().
  EXPECT_EQ(handler().Raise(held), Answer::kDefault);
  EXPECT_TRUE(handler().network_failure());
  // presents() counts the frames shown, and none were shown.
  EXPECT_EQ(f.display.presents(), 0);  // no box was ever shown
}

TEST_F(FailureHandlerTest, BoxAnswersFollowTheKeys) {
  // Esc shows the box again; "r" is ignored where there is no Retry.
  f.keys.Press(kKeyEsc);
  // Esc reshows the box. "r" then finds no Retry and is passed over, and "d" chooses Default.
  f.keys.Type("rd");
  EXPECT_EQ(handler().Raise(WidthFailure()), Answer::kDefault);
  f.keys.Type("r");
  EXPECT_EQ(handler().Raise(OpenFailure()), Answer::kRetry);
  // The box leaves the screen as it found it.
  f.console.Say(10, 20, "under the box");
  // Right moves the selection from Quit to Retry.
  f.keys.Press(kKeyRight);
  f.keys.Press(kKeyEnter);
  EXPECT_EQ(handler().Raise(OpenFailure()), Answer::kRetry);
  EXPECT_EQ(f.console.screen().RowText(10).substr(20, 13), "under the box");
}

// Closing the files of a run that ended meets the full disk again: no box,
// no second message, no second "Quit".
TEST_F(FailureHandlerTest, OnceTheRunEndsFailuresAreGivenUpUnseen) {
  Failure write;
  write.subsystem = "DBFNTX";
  write.generic_code = kWriteError;
  write.code = 1011;
  write.file_name = "cr.dbf";
  write.platform_code = 28;
  // The loop covers both ways into ending: Quit in the box, and the cancel key read by the
  // console, which here also ends the process.
  for (const bool by_quit : {true, false}) {
    RuntimeFixture run;
    FailureHandler& h = run.rt->failures();
    if (by_quit) {
      run.keys.Type("q");
      EXPECT_THROW(h.Raise(write), ProcessExit);
    } else {
      run.keys.Press(kKeyCancel);
      EXPECT_THROW(run.console.ReadKey(), ProcessExit);
    }
    EXPECT_TRUE(h.ending());
    const int presents = run.display.presents();
    // One "q" is queued to answer any box that might show, so it must stay unread.
    run.keys.Type("q");
    EXPECT_EQ(h.Raise(write), Answer::kDefault);
    EXPECT_EQ(h.Raise(OpenFailure()), Answer::kDefault);
    EXPECT_EQ(run.display.presents(), presents) << "a box was shown";
    // The single "q" still pending proves neither failure read a key.
    EXPECT_EQ(run.keys.pending(), 1u);
  }
}

TEST_F(FailureHandlerTest, EndOfInputInTheBoxQuits) {
  f.rt->procedures().Push("MAIN", 7);
  try {
    // No keys are queued, so the box meets the end of input and chooses button 0, which is Quit.
    handler().Raise(WidthFailure());
    FAIL() << "no keys left must quit";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 1);
    // There is no platform part and no inner operation, so only MAIN(7) follows the message.
    EXPECT_EQ(exit.error_text,
              "\r\nError DBFNTX/1021  Data width error: V17\r\nCalled from MAIN(7)  \r\n");
  }
}

}  // namespace
}  // namespace vellorin
