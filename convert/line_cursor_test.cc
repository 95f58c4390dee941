// The walks over the line table take the lines' values from the line file
// when the load's tags stand for the table and the file is the one the
// load read, from the lines of data.dbf that the pass wants when only the
// tags hold, and from every record when the hand-overs are declined; and
// the document keys from the document pass's notes, or from core: every
// way must give the same tables, byte for byte.
#include "convert/line_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/address_pass.h"
#include "convert/document_pass.h"
#include "convert/generate.h"
#include "convert/line_table.h"
#include "convert/multiline_pass.h"
#include "convert/preprocess.h"
#include "convert/reference_pass.h"
#include "tests/support/fixture.h"
#include "tests/support/synthetic_export.h"

namespace vellorin {
namespace {

const char* const kTables[] = {"core.dbf", "core.dbt", "au.dbf", "af.dbf", "em.dbf",
                               "cs.dbf",   "csau.dbf", "cr.dbf"};

// The synthetic export with one more record whose author and reference
// lists run over more lines than one read of the walk takes.
std::string ExportWithLongGroups() {
  std::string text = SyntheticExport({.records = 200, .seed = 7});
  // Upper-case names, so that the address's author group links them
  // through the short names.
  std::string record = "PT J\r\nAU LONGLIST, A0\r\n";
  for (int k = 1; k < 4500; ++k) record += "   LONGLIST, A" + std::to_string(k) + "\r\n";
  record += "TI Long lists\r\nLA English\r\n";
  record += "C1 [LONGLIST, A0; LONGLIST, A1] Univ Long, Long, France.\r\n";
  record += "CR Longlist A, 2001, J LONG, V1, P1\r\n";
  for (int k = 1; k < 4500; ++k) record += "   Cited B, 2002, J LONG, V" + std::to_string(k) + "\r\n";
  record += "NR 4500\r\nPY 2020\r\nER\r\n\r\n";
  const size_t end = text.rfind("EF");
  return text.insert(end, record);
}

// Where the passes take the lines' values from.
enum class Source {
  kLineFile,      // data2.txt
  kLineFileLost,  // data2.txt until its reads fail, then data.dbf
  kOtherFile,     // data.dbf: data2.txt was written again after the load
  kEveryRecord,   // data.dbf record by record, core for its keys: declined
};

// The tables of the four passes over the line table, as the conversion
// runs them, with the lines' values taken from `source`.
std::vector<std::string> PassTables(const std::string& export_text, Source source) {
  RuntimeFixture f;
  Runtime& rt = *f.rt;
  f.dir.Write("data.txt", export_text);
  PreprocessData(rt);
  Generate(rt);
  LoadLineTable(rt);
  EXPECT_TRUE(rt.line_tags().table_stamp().MayTake(rt));
  switch (source) {
    case Source::kLineFile: break;
    case Source::kLineFileLost: f.fs.FailReads("data2.txt"); break;
    case Source::kOtherFile:
      WriteThrough(rt.fs(), "data2.txt", f.dir.Read("data2.txt") + "\r\n");
      EXPECT_FALSE(rt.line_tags().line_file_stamp().MayTake(rt));
      break;
    case Source::kEveryRecord: rt.DeclineHandOvers(); break;
  }
  rt.ClearAll();
  RunDocumentPass(rt);
  rt.ClearMemory();
  rt.ClearAll();
  RunMultiLinePass(rt);
  rt.ClearAll();
  RunAddressPass(rt);
  rt.ClearMemory();
  rt.CloseAll();
  rt.ClearAll();
  RunReferencePass(rt);
  rt.CloseAll();
  std::vector<std::string> tables;
  for (const char* name : kTables) {
    tables.push_back(f.dir.Read(name));
    const std::string_view table(name);
    if (!table.ends_with(".dbf")) continue;
    // Each table holds records, so the comparison compares something.
    rt.areas().Use(std::string(table.substr(0, table.size() - 4)));
    EXPECT_GT(rt.areas().Current()->RecCount(), 0) << name;
    rt.areas().CloseCurrent();
  }
  return tables;
}

TEST(LineCursorTest, PassesGiveTheSameTablesWhereverTheyReadTheLines) {
  const std::string text = ExportWithLongGroups();
  const std::vector<std::string> want = PassTables(text, Source::kEveryRecord);
  for (const Source source : {Source::kLineFile, Source::kLineFileLost, Source::kOtherFile}) {
    const std::vector<std::string> got = PassTables(text, source);
    for (size_t k = 0; k < std::size(kTables); ++k) {
      EXPECT_TRUE(got[k] == want[k]) << kTables[k] << " " << static_cast<int>(source);
    }
  }
}

}  // namespace
}  // namespace vellorin
