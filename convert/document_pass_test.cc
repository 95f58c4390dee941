// The document pass: which lines open a document, the keys, the values of
// the one-line tags with their cuts and numbers, and a number too wide for
// its field.
#include "convert/document_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/pass_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// The character fields a record keeps blank when no line set them; DE is among them though the
// pass never writes it, so a blank DE shows the list left for the multi-line pass.
const char* const kCharacterFields[] = {"LA", "DT", "PY", "SN", "PU", "BP", "EP", "PG", "J9",
                                        "PD", "VL", "IS", "UT", "PMID", "RP", "DE", "GA", "DOI"};
// The fields stored as numbers: an absent tag leaves its value a single blank, which reads as 0,
// right-aligned in the field (six wide, NREF five).
const char* const kNumberFields[] = {"TC", "NREF", "Z9", "U1", "U2"};

// Runs the pass over `lines` with an empty core; returns core, which the
// pass closes, open again in its work area.
Table& RunPass(RuntimeFixture& f, const std::vector<Line>& lines) {
  // core starts with no records, the case in which the pass also notes each key in memory.
  CreateLineTable(f.rt->env(), lines);
  CreateTable(f.rt->env(), "core", CoreSchema(), {});
  RunDocumentPass(*f.rt);
  // The pass closes core after its walk, so area 2 is empty here and core is opened again to be
  // read.
  EXPECT_EQ(f.rt->areas().At(2), nullptr);
  EXPECT_TRUE(f.rt->areas().UseIn(2, "core"));
  return *f.rt->areas().At(2);
}

std::vector<std::string> Keys(Table& core) {
  std::vector<std::string> keys;
  // Walks from the top in record order and leaves the record pointer past the end, so callers go
  // to a record before reading it.
  for (core.GoTop(); !core.Eof(); core.Skip()) keys.push_back(Trimmed(core, "NR"));
  return keys;
}

// The bytes with their padding, so a field's width shows: NR's "n1      " is eight wide.
std::string Stored(Table& core, const char* field) {
  return std::string(core.Raw(core.FieldIndex(field)));
}

TEST(DocumentPassTest, WorkedExample) {
  RuntimeFixture f;
  Table& core = RunPass(f, {{"PT ", "J"},
                            {"AU ", "Moller, K"},
                            {"   ", "Tran, B"},
                            {"PY ", "1994"},
                            {"TC ", "12"},
                            {"RP ", "Moller, K (reprint author), Univ Made Up, Smalltown, Nowhere."},
                            {"PY ", "1995"},
                            {"ER ", ""},
                            {"PT ", "J"},
                            {"ER ", ""}});
  // data is selected after core before the walk, so the pass hands back with area 1 current.
  EXPECT_EQ(f.rt->areas().CurrentArea(), 1);
  ASSERT_NE(f.rt->areas().At(1), nullptr);
  EXPECT_EQ(f.rt->areas().At(1)->Alias(), "DATA");
  ASSERT_EQ(Keys(core), (std::vector<std::string>{"n1", "n2"}));

  core.GoTo(1);
  EXPECT_EQ(Stored(core, "NR"), "n1      ");
  // Each PY line clears the value and sets it again, so 1995 overwrites 1994.
  EXPECT_EQ(Trimmed(core, "PY"), "1995");  // the later line wins
  EXPECT_EQ(Stored(core, "TC"), "    12");
  EXPECT_EQ(Trimmed(core, "RP"), "Moller, K (reprint author), Univ Made Up, Smalltown, Nowhere.");
  EXPECT_EQ(Stored(core, "NREF"), "    0");
  for (const char* field : {"Z9", "U1", "U2"}) EXPECT_EQ(Stored(core, field), "     0") << field;
  for (const char* field : kCharacterFields) {
    if (std::string(field) != "PY" && std::string(field) != "RP") {
      EXPECT_EQ(Trimmed(core, field), "") << field;
    }
  }
  EXPECT_EQ(Trimmed(core, "TI"), "");  // left to the multi-line pass

  core.GoTo(2);
  EXPECT_EQ(Stored(core, "NR"), "n2      ");
  for (const char* field : kNumberFields) EXPECT_EQ(TrimBoth(Stored(core, field)), "0") << field;
  for (const char* field : kCharacterFields) EXPECT_EQ(Trimmed(core, field), "") << field;
}

TEST(DocumentPassTest, DocumentsOpenAtPtLines) {
  // The search for the first document takes PT anywhere in the tag, while a document ends only at
  // a tag of exactly "PT "; after each write the walk steps past that line, so a PT as the last
  // record leaves the walk at its end with no document opened.
  static const struct {
    const char* name;
    std::vector<Line> lines;
    std::vector<std::string> keys;
    std::string first_py;  // PY of the first record
  } kCases[] = {
      {"no PT tag at all", {{"FN ", "export"}, {"PY ", "1990"}, {"ER ", ""}}, {}, ""},
      {"lines before the first document are not read",
       {{"FN ", "export"}, {"PY ", "1990"}, {"PT ", "J"}, {"TI ", "x"}},
       {"n1"},
       ""},
      {"PT followed at once by PT", {{"PT ", "J"}, {"PT ", "B"}, {"PY ", "2001"}}, {"n1", "n2"}, ""},
      {"a PT line as the last record opens nothing",
       {{"PT ", "J"}, {"PY ", "2001"}, {"ER ", ""}, {"PT ", "J"}},
       {"n1"},
       "2001"},
      {"the search takes PT anywhere in the tag", {{"xPT", "J"}, {"PY ", "2002"}}, {"n1"}, "2002"},
      {"only PT and a blank ends a document",
       {{"PT ", "J"}, {"xPT", "J"}, {"PY ", "2004"}},
       {"n1"},
       "2004"},
      {"joined export: header lines inside a document change nothing",
       {{"PT ", "J"}, {"PY ", "2003"}, {"ER ", ""}, {"EF ", ""}, {"FN ", "second export"},
        {"VR ", "1.0"}, {"   ", ""}, {"PT ", "J"}, {"ER ", ""}},
       {"n1", "n2"},
       "2003"},
  };
  for (const auto& c : kCases) {
    RuntimeFixture f;
    Table& core = RunPass(f, c.lines);
    EXPECT_EQ(Keys(core), c.keys) << c.name;
    if (!c.keys.empty()) {
      core.GoTo(1);
      EXPECT_EQ(Trimmed(core, "PY"), c.first_py) << c.name;
    }
  }
}

TEST(DocumentPassTest, ValuesAreCutReadAsNumbersOrKeptWhole) {
  // A piece that ends in "|||" is one the pre-processing broke: the marker is dropped, keeping the
  // blank before it, and the next piece follows. This piece is 28 + 120 + 4 = 152 bytes, 149 once
  // the marker goes.
  const std::string piece = "Moller, K (reprint author), " + std::string(120, 'u') + " |||";
  // In the two-byte case 149 + 104 = 253 bytes fit and the character would end at byte 255, so it
  // goes whole and a blank fills byte 254; likewise LA keeps 8 of its 10 bytes and J9 38 of its
  // 40.
  const struct {
    const char* name;
    std::vector<Line> lines;  // after the "PT " line
    const char* field;
    std::string stored;  // the field's bytes, or without trailing blanks
    bool whole = false;  // compare all bytes
  } kCases[] = {
      {"DE is left to the multi-line pass", {{"DE ", "maps; cosine"}}, "DE", ""},
      {"RP read whole: its pieces meet as the line stood",
       {{"RP ", piece}, {"   ", "Made Up Univ, Sm|||"}, {"   ", "alltown."}, {"   ", "Another"}},
       "RP", piece.substr(0, piece.size() - 3) + "Made Up Univ, Smalltown."},
      {"RP cut to 254 after the join",
       {{"RP ", piece}, {"   ", std::string(150, 'v')}}, "RP",
       (piece.substr(0, piece.size() - 3) + std::string(150, 'v')).substr(0, 254)},
      {"PG cut to three", {{"PG ", "1234"}}, "PG", "123"},
      {"GA cut by the field", {{"GA ", "ABC12345678Z"}}, "GA", "ABC1234567"},
      {"DI cut by the field", {{"DI ", std::string(95, 'd')}}, "DOI", std::string(90, 'd')},
      {"PM goes to PMID", {{"PM ", "12345678"}}, "PMID", "12345678"},
      {"NR goes to NREF", {{"NR ", "42"}}, "NREF", "   42", true},
      {"a continuation line sets nothing", {{"LA ", "English"}, {"   ", "French"}}, "LA", "English"},
      {"the last line of a tag wins, even a blank one",
       {{"VL ", "12"}, {"VL ", ""}}, "VL", ""},
      {"a TC that is no number stores 0", {{"TC ", "n/a"}}, "TC", "     0", true},
      {"a TC read up to its first other byte", {{"TC ", " 7 cites"}}, "TC", "     7", true},
      {"a TC with decimals rounds", {{"TC ", "12.5"}}, "TC", "    13", true},
      {"a negative Z9", {{"Z9 ", "-5"}}, "Z9", "    -5", true},
      {"U2 at its widest", {{"U2 ", "999999"}}, "U2", "999999", true},
      {"PD keeps its day", {{"PD ", "2024 MAR 15"}}, "PD", "2024 MAR 15 ", true},
      {"PD keeps a range of months", {{"PD ", "2024 MAR-APR"}}, "PD", "2024 MAR-APR", true},
      {"PD cut to twelve", {{"PD ", "2024 MAR-APR 2"}}, "PD", "2024 MAR-APR", true},
      // A cut inside a UTF-8 character leaves it out whole; bytes that are
      // no UTF-8 are cut where they stand.
      {"RP cut before a character of two bytes",
       {{"RP ", piece}, {"   ", std::string(104, 'v') + "\xC3\xA9tude"}}, "RP",
       piece.substr(0, piece.size() - 3) + std::string(104, 'v') + " ", true},
      {"LA cut before a character of three bytes", {{"LA ", "Deutsche\xE2\x80\x94x"}}, "LA",
       "Deutsche  ", true},
      {"J9 cut before a character of four bytes",
       {{"J9 ", std::string(38, 'j') + "\xF0\x9F\x93\x9A"}}, "J9", std::string(38, 'j') + "  ",
       true},
      {"a single-byte code page is cut at the width", {{"LA ", "abcdefghi\xE9\xA9x"}}, "LA",
       "abcdefghi\xE9", true},
  };
  // Each case is one document: the PT line is put before the case's lines, so exactly one record
  // is expected.
  for (const auto& c : kCases) {
    RuntimeFixture f;
    std::vector<Line> lines = {{"PT ", "J"}};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    Table& core = RunPass(f, lines);
    ASSERT_EQ(core.RecCount(), 1) << c.name;
    core.GoTo(1);
    EXPECT_EQ(c.whole ? Stored(core, c.field) : Trimmed(core, c.field), c.stored) << c.name;
  }
}

TEST(DocumentPassTest, TenthDocumentIsKeyedN10) {
  RuntimeFixture f;
  std::vector<Line> lines;
  for (int k = 0; k < 10; ++k) lines.insert(lines.end(), {{"PT ", "J"}, {"ER ", ""}});
  Table& core = RunPass(f, lines);
  const std::vector<std::string> keys = Keys(core);
  ASSERT_EQ(keys.size(), 10u);
  EXPECT_EQ(keys[8], "n9");
  EXPECT_EQ(keys[9], "n10");
  core.GoTo(10);
  EXPECT_EQ(Stored(core, "NR"), "n10     ");
  // Keys are text, so in an order sorted on NR n10 comes between n1 and n2, not after n9.
  EXPECT_TRUE(TextLess("n1", "n10") && TextLess("n10", "n2"));  // keys sort as text
}

// TC's seven digits overrun its six-wide field. In the write order TC follows PY, U1 follows TC,
// and the key comes later still, just before NREF.
const std::vector<Line> kTooWide = {{"PT ", "J"}, {"PY ", "1999"}, {"TC ", "1234567"},
                                    {"U1 ", "5"}, {"PT ", "J"},    {"TC ", "3"}};

TEST(DocumentPassTest, TooWideNumberAnsweredDefaultKeepsAsterisksAndGoesOn) {
  RuntimeFixture f;
  // The answer to the width box: d keeps the field's asterisks, and the walk goes on to U1 and the
  // second document.
  f.keys.Type("d");
  Table& core = RunPass(f, kTooWide);
  EXPECT_EQ(f.keys.pending(), 0u);  // the box took the answer
  ASSERT_EQ(Keys(core), (std::vector<std::string>{"n1", "n2"}));
  core.GoTo(1);
  EXPECT_EQ(Stored(core, "TC"), "******");
  EXPECT_EQ(Stored(core, "U1"), "     5");
  core.GoTo(2);
  EXPECT_EQ(Stored(core, "TC"), "     3");
}

TEST(DocumentPassTest, TooWideNumberAnsweredQuitEndsTheRun) {
  RuntimeFixture f;
  // q ends the run by throwing ProcessExit with code 1, in the middle of writing the first record.
  f.keys.Type("q");
  try {
    RunPass(f, kTooWide);
    FAIL() << "Quit must end the run";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 1);
    EXPECT_NE(exit.error_text.find("Error DBFNTX/1021  Data width error: TC"), std::string::npos)
        << exit.error_text;
  }
  // The record holds what was written before the number: the key comes later.
  f.rt->Finish();
  std::unique_ptr<Table> core = Table::Open(f.rt->env(), "core");
  // Only PY was written before TC raised the error; the key, written after it, stays blank, and no
  // second record was appended.
  ASSERT_EQ(core->RecCount(), 1);
  EXPECT_EQ(Trimmed(*core, "PY"), "1999");
  EXPECT_EQ(Trimmed(*core, "NR"), "");
}

}  // namespace
}  // namespace vellorin
