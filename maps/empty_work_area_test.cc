// Every stage on the tables of a complete run, one table held by another
// process: its open is given up without a box, and the stage's first use
// of that work area fails ("Workarea not in use" for a table operation,
// "Variable does not exist" for a field read first), never passing on in
// silence.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "categories/category_profile.h"
#include "categories/document_list.h"
#include "convert/address_pass.h"
#include "convert/document_pass.h"
#include "convert/keyword_split.h"
#include "convert/multiline_pass.h"
#include "convert/reference_pass.h"
#include "convert/self_reference.h"
#include "maps/command_files.h"
#include "maps/journal_matrix.h"
#include "maps/journal_selection.h"
#include "maps/network_files.h"
#include "maps/program.h"
#include "maps/similarity.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// The sample export, found through the source directory the build passes in.
const std::string kSample = std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt";

// A folder holding every table a complete run of the sample leaves.
const TempDir& CompleteRun() {
  // Function-local statics, so the whole run happens once, on the first call, and every later case
  // copies the same folder; the folder lives until the test binary exits.
  static const TempDir dir;
  static const int code = [] {
    std::filesystem::copy_file(kSample, dir.File("data.txt"));
    std::unique_ptr<FileSystem> fs = NewPosixFileSystem(dir.path());
    FixedClock clock(Date{2026, 12, 12});
    MemoryDisplay display(24, 80);
    // Scripted keys for the whole run; the Enter takes the default threshold, as in the other
    // whole runs' scripts.
    ScriptedKeys keys("k\rk ");
    // Output of the error sink is dropped; only the exit code is checked.
    return RunProgram(display, keys, *fs, clock, [](std::string_view) {});
  }();
  // Checked on every call, so a failed run shows up in each test that uses the folder, not only
  // the first.
  EXPECT_EQ(code, 0);
  return dir;
}

TEST(EmptyWorkAreaStage, FirstUseOfAnAreaWhoseTableIsHeldFails) {
  // An empty `held` holds no table: the area is empty because the stage expects a table that no
  // earlier stage in this fresh runtime opened.
  const struct Case {
    const char* stage;
    std::function<void(Runtime&)> run;
    const char* held;
    const char* message;
  } kCases[] = {
      {"document pass", RunDocumentPass, "data.dbf", "Workarea not in use: __DBLOCATE"},
      {"document pass", RunDocumentPass, "core.dbf", "Workarea not in use: DBAPPEND"},
      {"multi-line pass", RunMultiLinePass, "core.dbf", "Variable does not exist: NR"},
      {"address pass", RunAddressPass, "af.dbf", "Workarea not in use: DBCREATEINDEX"},
      {"address pass", RunAddressPass, "cs.dbf", "Workarea not in use: DBAPPEND"},
      {"address pass", RunAddressPass, "csau.dbf", "Workarea not in use: DBAPPEND"},
      {"reference pass", RunReferencePass, "cr.dbf", "Workarea not in use: DBAPPEND"},
      {"keyword split", SplitKeywords, "core.dbf", "Workarea not in use: DBGOTOP"},
      {"self-references", WriteSelfReferences, "au.dbf", "Workarea not in use: DBCREATEINDEX"},
      {"abstracts", WriteAbstracts, "core.dbf", "Workarea not in use: DBGOTOP"},
      {"category profile", WriteCategoryProfile, "wc.dbf", "Workarea not in use: DBGOTOP"},
      {"document list", WriteDocumentList, "au.dbf", "Workarea not in use: DBCREATEINDEX"},
      {"document list", WriteDocumentList, "core.dbf", "Workarea not in use: DBGOTOP"},
      {"journal selection", SelectCitedJournals, "core.dbf",
       "Workarea not in use: DBCREATEINDEX"},
      {"journal selection", SelectCitedJournals, "cr.dbf", "Workarea not in use: DBGOTOP"},
      {"journal matrix", [](Runtime& rt) { BuildJournalMatrix(rt); }, "",
       "Workarea not in use: DBGOTOP"},  // cr1 was never opened by a selection
      {"label file", WriteLabelFile, "", "Workarea not in use: DBGOTOP"},
      {"similarity", [](Runtime& rt) { CosineStatistics s; ComputeSimilarity(rt, &s); },
       "matrix.dbf", "Workarea not in use: __DBCOPYXSTRUCT"},
      {"network files", WriteNetworkFiles, "coocc.dbf", "Workarea not in use: RECCOUNT"},
      {"network files", WriteNetworkFiles, "words.dbf", "Workarea not in use: DBGOTOP"},
      {"labels and matrix", WriteLabelsAndMatrix, "words.dbf", "Workarea not in use: DBGOTOP"},
      {"labels and matrix", WriteLabelsAndMatrix, "matrix.dbf", "Workarea not in use: DBGOTOP"},
  };
  // Each case gets its own fixture and its own copy of the complete run, so what one stage writes
  // or fails to write cannot reach the next case.
  for (const Case& c : kCases) {
    const std::string what = std::string(c.stage) + ", " + c.held + " held";
    RuntimeFixture f;
    std::filesystem::copy(CompleteRun().path(), f.dir.path(),
                          std::filesystem::copy_options::recursive);
    // A held table cannot be opened, so the stage's open of it leaves that work area empty.
    if (*c.held != '\0') f.fs.Hold(c.held);
    // The "q" answers the box of the failure, which ends the run through ProcessExit.
    f.keys.Type("q");
    // The MAIN procedure gives the failure a call chain, which the message check below expects
    // after the message.
    Runtime::Procedure main(*f.rt, "MAIN");
    // The threshold variable the selection stages read, set as a number with width 10 and one
    // decimal.
    f.rt->Assign("VTHRESH", Number::WithForm(0.0, 10, 1));
    try {
      c.run(*f.rt);
      // Reached only when the stage returns, which means it went on with an empty area.
      ADD_FAILURE() << what << ": no failure";
    } catch (const ProcessExit& e) {
      EXPECT_EQ(e.code, 1) << what;
      EXPECT_EQ(e.error_text.find("\r\nError "), 0u) << what << ": " << e.error_text;
      // The message sits after the two spaces that follow the error code and is followed directly
      // by the call chain, so a message cut short or one with text added does not match.
      EXPECT_NE(e.error_text.find("  " + std::string(c.message) + "\r\nCalled from "),
                std::string::npos)
          << what << ": " << e.error_text;
    }
  }
}

}  // namespace
}  // namespace vellorin
