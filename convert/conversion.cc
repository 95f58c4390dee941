// CONVERT: its introduction screen, the second check for data.txt, then the
// stages in their fixed order. Between stages it closes tables and releases
// memory variables, so that one stage meets the next only through files.
// Stages that are not built yet are marked where they run; the resets
// around them stay, since the stages after them rely on those.
#include "convert/conversion.h"

#include <string>

#include "convert/document_pass.h"
#include "convert/generate.h"
#include "convert/line_table.h"
#include "convert/preprocess.h"
#include "convert/reference_pass.h"
#include "convert/retry_dialogue.h"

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

// Pre-processing, the empty tables and the line table, under the first
// two notices.
void LoadExport(Runtime& rt) {
  ClearScreen(rt);
  rt.Say(12, 1, kNotice);
  rt.channels().SetConsole("off");
  rt.At();
  PreprocessData(rt);
  Generate(rt);
  rt.Say(13, 1, kNotice);
  rt.At();
  LoadLineTable(rt);
}

void DocumentStages(Runtime& rt) {
  rt.ClearAll();
  rt.At();
  RunDocumentPass(rt);

  rt.ClearMemory();
  rt.ClearAll();
  ClearScreen(rt);
  rt.Say(14, 1, kNotice);
  // The multi-line pass (core's long fields, au, af, em) is not built yet;
  // it ends with a clear-all and a clear-memory of its own.

  rt.ClearAll();
  ClearScreen(rt);
  // The address pass with its author-address links (cs, csau) is not built
  // yet.
}

void ReferenceStages(Runtime& rt) {
  rt.ClearMemory();
  rt.CloseAll();
  rt.ClearAll();
  ClearScreen(rt);
  rt.At();
  RunReferencePass(rt);
  rt.CloseAll();
  rt.At();
  CompleteReferences(rt);
  rt.CloseAll();
}

void ClosingStages(Runtime& rt) {
  // The keyword split (de, id, wc) is not built yet.
  rt.CloseAll();
  // The self-reference strings in core are not built yet.
  rt.CloseAll();
  // abstract.txt is not written yet.
  rt.ClearAll();
  // SC09, the category profile and the document list, is not built yet.
}

}  // namespace

void Convert(Runtime& rt) {
  Runtime::Procedure proc(rt, "CONVERT");
  rt.ClearAll();
  ShowIntroduction(rt);
  rt.At();
  if (RetryDialogue(rt)) return;
  LoadExport(rt);
  DocumentStages(rt);
  ReferenceStages(rt);
  ClosingStages(rt);
}

}  // namespace vellorin
