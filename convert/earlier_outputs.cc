// The files a run writes, by the part of the run that writes them.
#include "convert/earlier_outputs.h"

namespace vellorin {
namespace {

// The conversion's tables, memo, indexes and text files, with those of
// the category profile and the document list.
constexpr const char* kConversionFiles[] = {
    "data2.txt", "data.dbf", "core.dbf",     "core.dbt", "au.dbf",   "af.dbf",
    "em.dbf",    "cs.dbf",   "csau.dbf",     "cr.dbf",   "de.dbf",   "id.dbf",
    "wc.dbf",    "temp.txt", "abstract.txt", "wc10.dbf", "wc10.vec", "batch.txt",
    "au.ntx",    "au8.ntx",  "au9.ntx",      "nr.ntx",   "sc.ntx",
};

// The journal maps' tables, indexes, network, command and text files. The
// structure table temp.dbf is the conversion's work file too; the maps
// make it again before they read it. LPT1 is where print output goes
// after "Default" on a print file that could not be made.
constexpr const char* kMapFiles[] = {
    "cr1.dbf",    "cr2.dbf",    "words.dbf",  "matrix.dbf", "temp.dbf",   "matrix2.dbf",
    "coocc.dbf",  "cosine.dbf", "varlbl.sps", "coocc.dat",  "cosine.dat", "labels.sps",
    "matrix.txt", "nr1.ntx",    "jcr.ntx",    "nr2.ntx",    "word.ntx",   "LPT1",
};

}  // namespace

void RemoveEarlierOutputs(Runtime& rt) {
  for (const char* name : kConversionFiles) rt.files().Remove(name);
  RemoveEarlierMapOutputs(rt);
}

void RemoveEarlierMapOutputs(Runtime& rt) {
  for (const char* name : kMapFiles) rt.files().Remove(name);
}

}  // namespace vellorin
