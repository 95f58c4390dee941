// Lines that the pre-processing broke, against an export whose own text
// holds "|||", and funding texts too long for their field: the conversion
// (or its stages up to the multi-line pass) run in this process on made-up
// exports, its tables read back.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/document_pass.h"
#include "convert/generate.h"
#include "convert/line_table.h"
#include "convert/multiline_pass.h"
#include "convert/preprocess.h"
#include "convert/reference_parse.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// The export's lines, each ended by CR LF.
std::string Export(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Runs the conversion on `data` (a key for its introduction).
void Convert(RuntimeFixture& f, const std::string& data) {
  f.dir.Write("data.txt", data);
  f.keys.Type("k");
  Convert(*f.rt);
}

// A field of every record of a table, without trailing blanks (a memo
// field gives its text).
std::vector<std::string> Values(RuntimeFixture& f, const char* table, const char* field) {
  std::vector<std::string> out;
  std::unique_ptr<Table> t = Table::Open(f.rt->env(), table);
  if (t == nullptr) return {"(no table " + std::string(table) + ")"};
  const int k = t->FieldIndex(field);
  for (t->GoTop(); !t->Eof(); t->Skip()) out.emplace_back(TrimEnd(t->Text(k)));
  return out;
}

using Strings = std::vector<std::string>;

// Each value ends a line with "|||" of its own and goes on on the next
// line. The abstract's second line is long enough to be broken, and its
// first piece ends with a "|||" of its own: only the break closes.
TEST(BrokenLinesTest, ExportsOwnMarkersStayWhereNoLineWasBroken) {
  std::vector<std::string> lines = {"FN Clarivate Analytics Web of Science",
                                    "VR 1.0",
                                    "PT J",
                                    "AU Smith, J|||",
                                    "   Jones, K",
                                    "AF Smith, John|||",
                                    "   Jones, Kim",
                                    "TI A title|||",
                                    "   continued",
                                    "SO J",
                                    "DE alpha|||",
                                    "   beta",
                                    "ID gamma|||",
                                    "   delta",
                                    "AB An abstract|||",
                                    "(the abstract's second line)",
                                    "EM smith@a.example|||",
                                    "   jones@b.example",
                                    "RP Smith, J (reprint author), Univ A|||B, Pelling, Wales.",
                                    "C1 Univ C|||",
                                    "   Univ D, Arnhale, England.",
                                    "CR A B, 2001, NATURE, V1, P1|||",
                                    "   C D, 2002, SCIENCE, V2, P2",
                                    "NR 2",
                                    "PY 2020",
                                    "ER",
                                    "EF"};
  const size_t second = 15;
  const size_t value_at = Export({lines.begin(), lines.begin() + second}).size() + 3;
  // The first break follows the first whole block of the line.
  const size_t piece = (value_at + 96) / 100 * 100 + 100 - value_at;
  std::string more(250, 'm');
  more.replace(piece - 3, 3, "|||");
  lines[second] = "   " + more;
  RuntimeFixture f;
  Convert(f, Export(lines));
  ASSERT_NE(f.dir.Read("data2.txt").find("||||||\r\n   m"), std::string::npos);

  const struct {
    const char* table;
    const char* field;
    Strings want;
  } kFields[] = {
      {"au", "AU", {"Smith, J|||", "Jones, K"}},
      {"af", "AU", {"Smith, John|||", "Jones, Kim"}},
      {"em", "AU", {"smith@a.example|||", "jones@b.example"}},
      {"core", "TI", {"A title||| continued"}},
      {"core", "DE", {"alpha||| beta"}},
      {"core", "ID", {"gamma||| delta"}},
      {"core", "AB", {"An abstract||| " + more}},
      {"core", "RP", {"Smith, J (reprint author), Univ A|||B, Pelling, Wales."}},
      {"de", "AU", {"alpha||| beta"}},
      {"id", "AU", {"gamma||| delta"}},
      {"cr", "CR", {"A B, 2001, NATURE, V1, P1|||", "C D, 2002, SCIENCE, V2, P2"}},
      {"cs", "CSNR", {"   999", "     1", "     2"}},
      {"cs", "CS", {"Univ A|||B, Pelling, Wales", "Univ C|||", "Univ D, Arnhale, England"}},
  };
  for (const auto& c : kFields) {
    EXPECT_EQ(Values(f, c.table, c.field), c.want) << c.table << "." << c.field;
  }
}

// The export ends a line with "|||" of its own before a continuation
// line. A read of data2.txt that fails during the load and is answered
// "Retry", and a run with the hand-overs declined, keep it as a clean run
// does: the notes of the lines the pre-processing broke still hold.
TEST(BrokenLinesTest, ExportsOwnMarkerStaysAfterARetryAndWithHandOversDeclined) {
  const std::string text =
      Export({"FN Clarivate Analytics Web of Science", "VR 1.0", "PT J", "TI A title|||",
              "   continued", "SO J", "PY 2020", "ER", "", "EF"});
  const struct {
    const char* what;
    std::function<void(RuntimeFixture&)> arm;
    const char* box_answers;
  } kCases[] = {
      {"clean", [](RuntimeFixture&) {}, ""},
      {"a read of data2.txt retried",
       [](RuntimeFixture& f) { f.fs.FailOnlyReadNumber(1, EIO, "data2.txt"); }, "r"},
      {"hand-overs declined", [](RuntimeFixture& f) { f.rt->DeclineHandOvers(); }, ""},
  };
  std::string clean;
  for (const auto& c : kCases) {
    RuntimeFixture f;
    c.arm(f);
    f.dir.Write("data.txt", text);
    f.keys.Type(std::string("k") + c.box_answers);
    Convert(*f.rt);
    EXPECT_EQ(f.keys.pending(), 0u) << c.what;
    EXPECT_EQ(Values(f, "core", "TI"), Strings{"A title||| continued"}) << c.what;
    if (clean.empty()) clean = f.dir.Read("core.dbf");
    EXPECT_TRUE(f.dir.Read("core.dbf") == clean) << c.what;
  }
}

// The export's size is a whole number of blocks, and it ends inside a
// list of names, without ER or EF: nothing follows the last name, however
// long (the longest is broken).
TEST(BrokenLinesTest, ExportOfWholeBlocksEndingInANameListAddsNoName) {
  static const struct {
    const char* tag;
    const char* table;
    size_t size;
  } kCases[] = {{"AU ", "au", 100}, {"AF ", "af", 200}, {"EM ", "em", 300}};
  for (const auto& c : kCases) {
    std::string text = "PT J\r\nPY 2020\r\n" + std::string(c.tag) + "Smith, J\r\n";
    std::string last = "   Jones, K";
    last += std::string(c.size - text.size() - last.size() - 2, 'k');
    text += last + "\r\n";
    ASSERT_EQ(text.size(), c.size);
    RuntimeFixture f;
    Convert(f, text);
    EXPECT_TRUE(f.dir.Read("data2.txt").ends_with(text.substr(c.size - 20))) << c.tag;
    EXPECT_EQ(Values(f, c.table, "AU"), (Strings{"Smith, J", last.substr(3, 80)})) << c.tag;
  }
}

// Where the multi-line pass takes the lines' values from: data2.txt with
// the load's notes, data.dbf with the notes (data2.txt was written again
// after the load, or the hand-overs declined), or data.dbf without any
// note of where the pre-processing broke a line (data.dbf written again,
// as it was, after the load).
enum class Road { kLineFile, kLineTable, kDeclined, kNoNotes };

// The stages from the pre-processing to the multi-line pass on `data`,
// the passes taking `road`; returns core.dbf and core.dbt.
std::vector<std::string> FundingStages(RuntimeFixture& f, const std::string& data, Road road) {
  Runtime& rt = *f.rt;
  f.dir.Write("data.txt", data);
  PreprocessData(rt);
  Generate(rt);
  LoadLineTable(rt);
  if (road == Road::kLineTable) {
    WriteThrough(rt.fs(), "data2.txt", f.dir.Read("data2.txt") + "\r\n");
  }
  if (road == Road::kDeclined) rt.DeclineHandOvers();
  if (road == Road::kNoNotes) WriteThrough(rt.fs(), "data.dbf", f.dir.Read("data.dbf"));
  rt.ClearAll();
  RunDocumentPass(rt);
  rt.ClearMemory();
  rt.ClearAll();
  RunMultiLinePass(rt);
  return {f.dir.Read("core.dbf"), f.dir.Read("core.dbt")};
}

// `n` characters of a funding text: words and blanks, no blank at either
// end, so that a piece lost or a blank added at a break shows.
std::string FundingText(size_t n, char agency) {
  std::string text;
  for (int k = 1; text.size() < n; ++k) {
    text += "Grant " + std::to_string(k * 37) + " of Agency " + agency + ";  ";
  }
  text.resize(n);
  if (text.back() == ' ') text.back() = '.';
  return text;
}

// One document whose funding lines begin at an offset of data.txt that
// leaves `at` bytes to the block before it; each road gives the same core,
// with `field` and the memo field `long_field` as wanted.
void ExpectFunding(const std::string& name, size_t at, const std::vector<std::string>& lines,
                   const char* field, const char* long_field, const std::string& want,
                   const std::string& want_long) {
  std::string head = Export({"FN Clarivate Analytics Web of Science", "VR 1.0", "PT J"});
  const size_t before = head.size() + 3 + 2;  // "TI " and the title's CR LF
  head += Export({"TI " + std::string((at + 200 - before % 100 - 1) % 100 + 1, 't')});
  ASSERT_EQ(head.size() % 100, at) << name;
  const std::string data = head + Export(lines) + Export({"PY 2020", "ER", "", "EF"});
  std::vector<std::string> first;
  for (const Road road : {Road::kLineFile, Road::kLineTable, Road::kDeclined, Road::kNoNotes}) {
    RuntimeFixture f;
    const std::vector<std::string> core_files = FundingStages(f, data, road);
    if (road != Road::kLineFile) {
      EXPECT_TRUE(core_files == first) << name << ", road " << static_cast<int>(road);
      continue;
    }
    first = core_files;
    std::unique_ptr<Table> core = Table::Open(f.rt->env(), "core");
    ASSERT_NE(core, nullptr) << name;
    ASSERT_EQ(core->RecCount(), 1) << name;
    EXPECT_EQ(TrimEnd(core->Text(core->FieldIndex(field))), want) << name;
    EXPECT_EQ(core->Text(core->FieldIndex(long_field)), want_long) << name;
  }
}

// A funding line too long for its field keeps its whole text in the memo
// field when the pre-processing broke it, whatever the offset of the
// breaks; one that it left whole fits the field and leaves the memo empty.
TEST(BrokenLinesTest, FundingLineKeepsItsWholeTextWhereverItWasBroken) {
  static const struct {
    size_t length;  // of the value
    size_t at;      // the line's offset in data.txt, modulo 100
    bool broken;    // whether the line runs through a whole block
  } kCases[] = {
      {100, 0, true},  {100, 1, false}, {100, 50, false}, {100, 95, false},
      // Its CR ends the block it runs through: the last piece is empty.
      {100, 96, true}, {100, 99, true},
      {199, 0, true},  {199, 1, true},  {199, 99, true},
      {254, 0, true},  {254, 50, true}, {254, 97, true},
      {300, 0, true},  {300, 3, true},  {300, 99, true},
  };
  for (const auto& c : kCases) {
    for (const char* tag : {"FU", "FX"}) {
      const std::string value = FundingText(c.length, tag[1]);
      const std::string name = std::string(tag) + " of " + std::to_string(c.length) + " at " +
                               std::to_string(c.at);
      const std::string long_field = std::string(tag) + "_LONG";
      ExpectFunding(name, c.at, {std::string(tag) + " " + value}, tag, long_field.c_str(),
                    std::string(TrimEnd(value.substr(0, 254))), c.broken ? value : "");
    }
  }
}

// With continuation lines of the export the memo holds the joined text:
// the pieces of a broken line meet exactly, the export's lines meet with
// one blank. A later group of the tag that is one line, unbroken, leaves
// the memo to the earlier group.
TEST(BrokenLinesTest, FundingWithContinuationLinesKeepsTheJoinedText) {
  const std::string v100 = FundingText(100, 'a'), v300 = FundingText(300, 'b');
  const std::string v250 = FundingText(250, 'c');
  const struct {
    const char* name;
    size_t at;
    std::vector<std::string> lines;
    const char* field;
    std::string want_long;
    std::string want;  // the field; the first 254 of want_long when empty
  } kCases[] = {
      {"short lines", 10, {"FU Grant 1", "   and Grant 2"}, "FU", "Grant 1 and Grant 2", ""},
      {"an unbroken line, continued", 1, {"FU " + v100, "   Thanks."}, "FU", v100 + " Thanks.", ""},
      {"a broken line, continued", 0, {"FX " + v300, "   Thanks."}, "FX", v300 + " Thanks.", ""},
      {"a broken continuation line", 40, {"FX Thanks to", "   " + v250}, "FX",
       "Thanks to " + v250, ""},
      {"a broken line, then a later one-line group", 20, {"FU " + v300, "FU Grant C"}, "FU", v300,
       "Grant C"},
      {"a one-line group, then a later broken line", 20, {"FU Grant C", "FU " + v300}, "FU", v300,
       ""},
  };
  for (const auto& c : kCases) {
    const std::string long_field = std::string(c.field) + "_LONG";
    const std::string want =
        c.want.empty() ? std::string(TrimEnd(c.want_long.substr(0, 254))) : c.want;
    ExpectFunding(c.name, c.at, c.lines, c.field, long_field.c_str(), want, c.want_long);
  }
}

}  // namespace
}  // namespace vellorin
