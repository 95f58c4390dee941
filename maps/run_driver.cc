// MAIN: start-up dialogue, introduction, threshold prompt, the hand-over
// to the conversion through the memory file, and the journal maps.
#include "maps/run_driver.h"

#include <string>

#include "categories/sc09.h"
#include "convert/conversion.h"
#include "convert/retry_dialogue.h"
#include "maps/command_files.h"
#include "maps/journal_matrix.h"
#include "maps/journal_selection.h"
#include "maps/memory_file.h"
#include "maps/network_files.h"
#include "maps/similarity.h"

namespace vellorin {
namespace {

constexpr const char* kIntroduction[] = {
    "",
    "The data are from ISI's Web-of-Science in the format \"Save to File\".",
    "The program assumes a file with input and with the name \"data.txt\".",
    "",
    "Note that the default \"savedrecs.txt\" is too long a filename for this ",
    "program to handle. Rename it into \"data.txt\", please.",
    "",
    "The output is the organization of this information in files which allow for ",
    "relational database management (e.g., MS Access) or separate analysis as ",
    "spreadsheets. These files are in the dBASE-format.",
    "",
};

constexpr const char* kThresholdText[] = {
    "",
    "This program operates on the field \"CR\" or \"cited references\". Because this ",
    "field may include too many cited references, the next question allows you ",
    "to set a threshold. If you set the threshold, for example, at 1%, only the ",
    "journals which contribute one percent or more to the total number of cited ",
    "references in the set will be included. (The default is 0%.)",
    "",
};

// What the run hands its journal maps in memory: the records of cr, taken
// from the reference pass while these live (so made before the
// conversion), and the cosine's figures for the closing screen.
struct MapHandOvers {
  explicit MapHandOvers(Runtime& rt) : references(rt) {}
  HandedReferences references;
  CosineStatistics statistics;
};

void ShowIntroduction(Runtime& rt) {
  rt.ClearScreen();
  for (const char* line : kIntroduction) rt.channels().LineOut(line);
  const std::string prompt = "Any key >";
  rt.KeyWait(&prompt);
  rt.ClearScreen();
}

void AskThreshold(Runtime& rt) {
  rt.At();
  rt.Assign("VTHRESH", Number::WithForm(0.0, 10, 1));
  rt.ClearScreen();
  for (const char* line : kThresholdText) rt.channels().LineOut(line);
  rt.Input(16, 10, "Specify threshold as a percentage level to be included ", "VTHRESH");
  rt.ClearScreen();
}

// The maps begin on the threshold the conversion kept for them.
void TakeThresholdBack(Runtime& rt) {
  rt.channels().SetConsole("on");
  rt.ClearScreen();
  rt.At();
  RestoreMemory(rt, "temp");
}

// The stages after the conversion, on the tables it left (or an earlier
// run left, where its check was answered "n") and the threshold it kept in
// temp.mem: from taking the threshold back to the closing statistics. An
// abort screen ends the run early, after its own key wait and clear-all.
StageList JournalMapStages(MapHandOvers& hand_overs) {
  return {
      Step("threshold back (temp.mem)", TakeThresholdBack),
      {"journal selection (cr1, cr2)",
       [&hand_overs](Runtime& rt) {
         rt.At();
         SelectCitedJournalsWith(rt, hand_overs.references);
         return true;
       }},
      {"numbering, matrix, varlbl.sps",
       [](Runtime& rt) {
         if (!BuildJournalMatrix(rt)) return false;
         WriteLabelFile(rt);
         return true;
       }},
      {"co-occurrence, cosine",
       [&hand_overs](Runtime& rt) { return ComputeSimilarity(rt, &hand_overs.statistics); }},
      Step("network files", WriteNetworkFiles),
      Step("labels.sps, matrix.txt", WriteLabelsAndMatrix),
      {"statistics screen",
       [&hand_overs](Runtime& rt) {
         ShowStatistics(rt, hand_overs.statistics);
         return true;
       }},
  };
}

}  // namespace

void RunMain(Runtime& rt) {
  Runtime::Procedure main(rt, "MAIN");
  if (RetryDialogue(rt)) return;
  ShowIntroduction(rt);
  AskThreshold(rt);
  RunFromThreshold(rt);
}

bool RunFromThreshold(Runtime& rt, const StageWalker& walk) {
  rt.channels().LineOut("");
  rt.channels().LineOut("      The computer is operating on the files.");
  rt.channels().LineOut("");
  rt.At();
  SaveMemory(rt, "temp", "*");
  // The reference pass hands its records on to the journal selection.
  MapHandOvers hand_overs(rt);
  // A stage that ended the run ends it for the maps too: they would work
  // on tables the conversion never finished.
  if (Convert(rt, &RunSc09, walk)) RunStageList(rt, JournalMapStages(hand_overs), walk);
  return hand_overs.references.used();
}

bool RunMainAt(Runtime& rt, double threshold, const StageWalker& walk) {
  Runtime::Procedure main(rt, "MAIN");
  rt.Assign("VTHRESH", Number::WithForm(threshold, 10, 1));
  return RunFromThreshold(rt, walk);
}

}  // namespace vellorin
