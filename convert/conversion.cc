// CONVERT: its introduction screen, the second check for data.txt, then the
// stages in their fixed order. Between stages it closes tables and releases
// memory variables. Stages meet through the files, and through what a stage
// hands a later one in memory while it still stands for its file:
// convert/hand_overs.h lists each hand-over, who makes and who takes it,
// and the one rule for when it may be taken.
#include "convert/conversion.h"

#include <string>

#include "convert/address_pass.h"
#include "convert/document_pass.h"
#include "convert/earlier_outputs.h"
#include "convert/generate.h"
#include "convert/keyword_split.h"
#include "convert/line_table.h"
#include "convert/multiline_pass.h"
#include "convert/preprocess.h"
#include "convert/reference_pass.h"
#include "convert/retry_dialogue.h"
#include "convert/self_reference.h"

namespace vellorin {
namespace {

constexpr const char* kIntroduction[] = {
    "",
    "The data are from ISI's Web-of-Science in the format \"Plain text\".",
    "The program assumes a file with input and with the name \"data.txt\".",
    "",
    "Note that the default name for the saved file is \"savedrecs.txt\". ",
    "This is too long a filename for this program to handle. ",
    "Rename it into \"data.txt\", please.",
    "",
    "The output is the organization of this information in files which allow for ",
    "relational database management (e.g., MS Access) or separate analysis as ",
    "spreadsheets. These files are in the dBASE-format.",
    "",
    "The program uses a lot of diskspace which is given free thereafter.",
    "Without sufficient diskspace an error is generated and the routine stops.",
    "",
};

constexpr const char* kNotice = "Processing. Please wait.";

// The driver's clear screens also drop pending input fields; none are
// pending at those points.
void ClearScreen(Runtime& rt) {
  rt.ClearScreen();
  rt.vars().set_getlist(0);
}

void ShowIntroduction(Runtime& rt) {
  ClearScreen(rt);
  for (const char* line : kIntroduction) rt.channels().LineOut(line);
  const std::string prompt = "Any key >";
  rt.KeyWait(&prompt);
}

// The stages, each with the resets and notices around it. Pre-processing
// and the empty tables stand under the first notice, the line table under
// the second.
void Preprocessing(Runtime& rt) {
  ClearScreen(rt);
  rt.Say(12, 1, kNotice);
  rt.channels().SetConsole("off");
  rt.At();
  RemoveEarlierOutputs(rt);
  rt.At();
  PreprocessData(rt);
}

void LineTable(Runtime& rt) {
  rt.Say(13, 1, kNotice);
  rt.At();
  LoadLineTable(rt);
}

void DocumentPass(Runtime& rt) {
  rt.ClearAll();
  rt.At();
  RunDocumentPass(rt);
}

void MultiLinePass(Runtime& rt) {
  rt.ClearMemory();
  rt.ClearAll();
  ClearScreen(rt);
  rt.Say(14, 1, kNotice);
  rt.At();
  RunMultiLinePass(rt);
}

void AddressPass(Runtime& rt) {
  rt.ClearAll();
  ClearScreen(rt);
  rt.At();
  RunAddressPass(rt);
}

void ReferencePass(Runtime& rt) {
  rt.ClearMemory();
  rt.CloseAll();
  rt.ClearAll();
  ClearScreen(rt);
  rt.At();
  RunReferencePass(rt);
  rt.CloseAll();
  // No pass over the lines comes after this one: the memory their notes
  // and core's keys take goes back before the maps need theirs.
  rt.line_tags().Clear();
  rt.document_keys().Clear();
  ReleaseFreedMemory();
}

void KeywordSplit(Runtime& rt) {
  rt.At();
  SplitKeywords(rt);
  rt.CloseAll();
}

void SelfReferences(Runtime& rt) {
  rt.At();
  WriteSelfReferences(rt);
  rt.CloseAll();
}

void Abstracts(Runtime& rt) {
  rt.At();
  WriteAbstracts(rt);
  rt.ClearAll();
}

// The stages that follow the introduction and the check for data.txt, in
// their order, with the resets between them.
StageList ConversionStages(void (*category_profile)(Runtime&)) {
  return {
      Step("pre-processing (data2.txt)", Preprocessing),
      Step("empty tables", Generate),
      Step("line table (data)", LineTable),
      Step("document pass (core)", DocumentPass),
      Step("multi-line pass (core, au, af, em)", MultiLinePass),
      Step("address pass (cs, csau)", AddressPass),
      Step("reference pass (cr)", ReferencePass),
      Step("keyword split (de, id, wc)", KeywordSplit),
      Step("self-references (core)", SelfReferences),
      Step("abstracts (temp.txt, abstract.txt)", Abstracts),
      {"category profile, document list",
       [category_profile](Runtime& rt) {
         rt.At();
         if (category_profile != nullptr) category_profile(rt);
         return true;
       }},
  };
}

}  // namespace

bool Convert(Runtime& rt, void (*category_profile)(Runtime&), const StageWalker& walk) {
  Runtime::Procedure proc(rt, "CONVERT");
  rt.ClearAll();
  ShowIntroduction(rt);
  rt.At();
  if (RetryDialogue(rt)) {
    // The maps go on with the tables already there, and make their own
    // files anew.
    rt.At();
    RemoveEarlierMapOutputs(rt);
    return true;
  }
  return RunStageList(rt, ConversionStages(category_profile), walk);
}

}  // namespace vellorin
