// The multi-line pass: the joins of core's multi-line fields with their
// markers and cuts, the au/af/em records, the memo file that keeps every
// version of an abstract, the index over af, and an ordinal too wide for
// its field.
#include "convert/multiline_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/pass_test_support.h"
#include "tables/memo_file.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// The three fields the pass fills in au, af and em; AU is 80 wide like the pass's name cut, and
// AUNR's width of 4 is what makes an ordinal of 10000 too wide.
const std::vector<FieldDef> kNameSchema = {{"NR", 'C', 8}, {"AU", 'C', 80}, {"AUNR", 'N', 4}};

// Runs the pass over `lines` with `documents` keyed core records and empty
// au, af and em, as the earlier stages leave them.
void RunPass(RuntimeFixture& f, const std::vector<Line>& lines, int documents = 1) {
  TableEnv& env = f.rt->env();
  // Each Line becomes one record of the data table, the helper storing the value before the tag.
  CreateLineTable(env, lines);
  // Keys n1 to n`documents` are what the walk copies into each name record; each "PT " line moves
  // core on to the next one.
  CreateCoreWithKeys(env, documents);
  // The name tables start empty, so each record read back afterwards was appended by this run of
  // the pass.
  for (const char* name : {"au", "af", "em"}) CreateTable(env, name, kNameSchema, {});
  // The pass opens and closes every table itself, so the tables are created and closed beforehand
  // and reopened afterwards.
  RunMultiLinePass(*f.rt);
}

// The lines of one document: a "PT " line, then `body`.
std::vector<Line> Document(const std::vector<Line>& body) {
  // The leading "PT " line is what the walk's search for the first document finds, so the body's
  // lines belong to core's first record, key n1.
  std::vector<Line> lines = {{"PT ", "J"}};
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

std::unique_ptr<Table> Reopen(RuntimeFixture& f, const char* name) {
  // The pass leaves no area open, so each check opens the table anew from the environment; a
  // missing table is reported and comes back null.
  std::unique_ptr<Table> table = Table::Open(f.rt->env(), name);
  EXPECT_NE(table, nullptr) << name;
  return table;
}

// Each record of au, af or em as "NR|AU|AUNR", NR and AU without their
// trailing blanks, AUNR as stored.
std::vector<std::string> NameRecords(RuntimeFixture& f, const char* name) {
  std::unique_ptr<Table> t = Reopen(f, name);
  std::vector<std::string> out;
  // A table that failed to open yields no records, so the comparison fails instead of the loop
  // dereferencing null.
  if (t == nullptr) return out;
  for (t->GoTop(); !t->Eof(); t->Skip()) {
    // AUNR is read raw because a numeric field is right-aligned: ordinal 1 reads "   1" and an
    // overflowing one "****".
    out.push_back(Trimmed(*t, "NR") + "|" + Trimmed(*t, "AU") + "|" +
                  std::string(t->Raw(t->FieldIndex("AUNR"))));
  }
  return out;
}

uint32_t U32At(const std::string& bytes, size_t at) {
  // Reads four bytes starting at `at`, lowest first: bytes 02 00 00 00 give 2. The caller must
  // make sure at + 4 does not pass the end.
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v |= uint32_t{static_cast<unsigned char>(bytes[at + k])} << (8 * k);
  return v;
}

void ExpectAllAreasClosed(RuntimeFixture& f) {
  // The pass ends with a clear-all, so every work area from 1 to kMaxAreas must be empty
  // afterwards, not only the five it opened.
  for (int area = 1; area <= WorkAreas::kMaxAreas; ++area) {
    EXPECT_EQ(f.rt->areas().At(area), nullptr) << "area " << area;
  }
}

void ExpectNameIndex(RuntimeFixture& f, uint32_t entries) {
  // The index the pass builds over af's names is named "au", hence the file au.ntx.
  ASSERT_TRUE(f.dir.Has("au.ntx"));
  const std::string ntx = f.dir.Read("au.ntx");
  // Sixteen bytes cover every offset read below, the count at 8 to 11 and the key name at 14 and
  // 15.
  ASSERT_GE(ntx.size(), 16u);
  EXPECT_EQ(ntx.substr(0, 4), "VNTX");
  // `entries` is the number of af records the index covers.
  EXPECT_EQ(U32At(ntx, 8), entries);
  EXPECT_EQ(ntx.substr(14, 2), "AU");
}

// "|||" ends a piece of a line that the pre-processing broke: "made-up fi|||" and "eld of study"
// meet with no blank, giving "field". Plain continuation lines, such as SO's two, are joined with
// exactly one blank.
TEST(MultiLinePassTest, WorkedExample) {
  RuntimeFixture f;
  RunPass(f, Document({{"AU ", "Moller, K"},
                       {"   ", "Tran, B"},
                       {"AF ", "Moller, Karin"},
                       {"   ", "Tran, Binh"},
                       {"TI ", "Citation maps of a made-up fi|||"},
                       {"   ", "eld of study"},
                       {"SC ", "Information Science & Libr|||"},
                       {"   ", "ary Science"},
                       {"SO ", "JOURNAL OF APPLIED"},
                       {"   ", "TEXT STUDIES"},
                       {"ER ", ""}}));
  ExpectAllAreasClosed(f);
  // Both au lines belong to document n1 and are numbered 1 and 2 in the order of the export's
  // lines.
  EXPECT_EQ(NameRecords(f, "au"),
            (std::vector<std::string>{"n1|Moller, K|   1", "n1|Tran, B|   2"}));
  EXPECT_EQ(NameRecords(f, "af"),
            (std::vector<std::string>{"n1|Moller, Karin|   1", "n1|Tran, Binh|   2"}));
  EXPECT_TRUE(NameRecords(f, "em").empty());
  // af got two records, so the index over it holds two entries.
  ExpectNameIndex(f, 2);  // over af

  std::unique_ptr<Table> core = Reopen(f, "core");
  ASSERT_EQ(core->RecCount(), 1);
  EXPECT_EQ(Trimmed(*core, "TI"), "Citation maps of a made-up field of study");
  EXPECT_EQ(Trimmed(*core, "SC"), "Information Science & Library Science");
  EXPECT_EQ(Trimmed(*core, "SO"), "JOURNAL OF APPLIED TEXT STUDIES");
}

// Lines before the first "PT " are passed over, so the loose title is stored nowhere. Each later
// "PT " line moves core on a record, so the three documents fill n1, n2 and n3.
TEST(MultiLinePassTest, EachDocumentFillsItsOwnRecords) {
  RuntimeFixture f;
  RunPass(f,
          {{"FN ", "export"},
           {"TI ", "before any document"},
           {"PT ", "J"},
           {"TI ", "First"},
           {"AU ", "Ames, A"},
           {"ER ", ""},
           {"PT ", "J"},
           {"AU ", "Bell, B"},
           {"   ", "Cole, C"},  // the next PT line ends the group
           {"PT ", "J"},
           {"SO ", "THIRD"}},
          3);
  EXPECT_EQ(NameRecords(f, "au"),
            (std::vector<std::string>{"n1|Ames, A|   1", "n2|Bell, B|   1", "n2|Cole, C|   2"}));
  std::unique_ptr<Table> core = Reopen(f, "core");
  // Only the first document has a TI line and only the third an SO line; the blanks show that
  // nothing leaked into a neighbouring record.
  const std::vector<std::string> titles = {"First", "", ""};
  const std::vector<std::string> sources = {"", "", "THIRD"};
  for (int k = 1; k <= 3; ++k) {
    core->GoTo(k);
    EXPECT_EQ(Trimmed(*core, "TI"), titles[static_cast<size_t>(k - 1)]) << k;
    EXPECT_EQ(Trimmed(*core, "SO"), sources[static_cast<size_t>(k - 1)]) << k;
  }
}

// Each case starts with a core record whose title is already set; the title must come through
// unchanged, and the af index is built even when af stays empty.
TEST(MultiLinePassTest, WithoutDocumentNothingIsWrittenButTheIndexIsBuilt) {
  static const struct {
    const char* name;
    std::vector<Line> lines;
    int names;  // au records written
  } kCases[] = {
      {"no tag holds PT", {{"FN ", "export"}, {"TI ", "loose"}, {"AU ", "Ames, A"}}, 0},
      {"PT inside a tag opens the first document", {{"xPT", "J"}, {"AU ", "Ames, A"}}, 1},
      {"a PT line as the last line", {{"TI ", "loose"}, {"PT ", "J"}}, 0},
  };
  for (const auto& c : kCases) {
    RuntimeFixture f;
    TableEnv& env = f.rt->env();
    CreateLineTable(env, c.lines);
    // The row's second value lands in TI, which the test reads back.
    CreateTable(env, "core", CoreSchema(), {{"n1", "kept title"}});
    for (const char* name : {"au", "af", "em"}) CreateTable(env, name, kNameSchema, {});
    RunMultiLinePass(*f.rt);
    ExpectAllAreasClosed(f);
    EXPECT_EQ(NameRecords(f, "au").size(), static_cast<size_t>(c.names)) << c.name;
    // af gets no record in any of these cases, so its index has no entries.
    ExpectNameIndex(f, 0);
    std::unique_ptr<Table> core = Reopen(f, "core");
    EXPECT_EQ(Trimmed(*core, "TI"), "kept title") << c.name;
  }
}

TEST(MultiLinePassTest, JoinedCharacterFields) {
  // The lengths are chosen to pass the field widths: 150 + 1 + 150 = 301 is over the 254 of TI and
  // DE, and 150 is just under SO's 154.
  const std::string a150(150, 'a'), b150(150, 'b'), s160(160, 's');
  const struct {
    const char* name;
    std::vector<Line> body;
    const char* field;
    std::string want;  // without trailing blanks
  } kCases[] = {
      {"title broken once meets exactly",
       {{"TI ", "Citation maps of a made-up fi|||"}, {"   ", "eld of study"}}, "TI",
       "Citation maps of a made-up field of study"},
      {"title broken twice meets exactly at both breaks",
       {{"TI ", "Alpha be|||"}, {"   ", "ta gam|||"}, {"   ", "ma"}}, "TI", "Alpha beta gamma"},
      {"a title whose continuation line was broken",
       {{"TI ", "Alpha"}, {"   ", "beta gam|||"}, {"   ", "ma delta"}, {"   ", "epsilon"}}, "TI",
       "Alpha beta gamma delta epsilon"},
      {"a break beside a blank keeps the blank on either side",
       {{"TI ", "Alpha |||"}, {"   ", "beta|||"}, {"   ", " gamma"}}, "TI", "Alpha beta gamma"},
      {"blanks beyond the continuation tag stay",
       {{"TI ", "Alpha"}, {"   ", "  beta"}}, "TI", "Alpha   beta"},
      {"joined title cut to 254", {{"TI ", a150}, {"   ", b150}}, "TI",
       a150 + " " + std::string(103, 'b')},
      {"no TI keeps the blank title", {{"SO ", "S"}}, "TI", ""},
      {"a repeated tag: the later group wins",
       {{"TI ", "First"}, {"   ", "more"}, {"TI ", "Second"}}, "TI", "Second"},
      {"continuation lines of another tag are not joined",
       {{"TI ", "Title"}, {"DE ", "kw"}, {"   ", "more kw"}}, "TI", "Title"},
      {"a group reaching the last line", {{"TI ", "Last"}, {"   ", "line"}}, "TI", "Last line"},
      {"categories meet exactly at a break",
       {{"SC ", "Information Science & Libr|||"}, {"   ", "ary Science"}}, "SC",
       "Information Science & Library Science"},
      {"DE joined over its lines, a wrapped keyword whole",
       {{"DE ", "citation maps; journal"},
        {"   ", "co-occurrence; cosine; water"},
        {"   ", "adsorption; h in|||"},
        {"   ", "dex"}},
       "DE", "citation maps; journal co-occurrence; cosine; water adsorption; h index"},
      {"DE cut to 254", {{"DE ", a150}, {"   ", b150}}, "DE", a150 + " " + std::string(103, 'b')},
      {"WC joined with one blank",
       {{"WC ", "Computer Science;"}, {"   ", "Information Systems"}}, "WC",
       "Computer Science; Information Systems"},
      {"ID joined with one blank", {{"ID ", "MAPS;"}, {"   ", "CITATION"}}, "ID", "MAPS; CITATION"},
      {"SO joined then cut to 154", {{"SO ", a150}, {"   ", "TAIL"}}, "SO", a150 + " TAI"},
      {"SO tag line cut to 154", {{"SO ", s160}}, "SO", s160.substr(0, 154)},
      {"SO long tag line joined whole, cut again", {{"SO ", s160}, {"   ", "X"}}, "SO",
       s160.substr(0, 154)},
      {"SE joined", {{"SE ", "SERIES ONE"}, {"   ", "PART TWO"}}, "SE", "SERIES ONE PART TWO"},
      {"SE meets exactly at a break", {{"SE ", "SERI|||"}, {"   ", "ES"}}, "SE", "SERIES"},
      {"FU meets exactly at a break", {{"FU ", "Grant N|||"}, {"   ", "o. 5"}}, "FU", "Grant No. 5"},
  };
  for (const auto& c : kCases) {
    // A fresh fixture per case keeps each case's tables separate from the others.
    RuntimeFixture f;
    RunPass(f, Document(c.body));
    std::unique_ptr<Table> core = Reopen(f, "core");
    EXPECT_EQ(Trimmed(*core, c.field), c.want) << c.name;
  }
}

// The memo field is written only when a funding group ran over a continuation line, so a one-line
// group leaves a blank reference behind.
TEST(MultiLinePassTest, FundingKeepsTheWholeJoinedTextOnlyWhenItRunsOn) {
  const std::string f200(200, 'f'), g100(100, 'g');
  const std::string joined = f200 + " " + g100;
  const struct {
    const char* name;
    std::vector<Line> body;
    const char* field;
    const char* long_field;
    std::string want;       // the field without trailing blanks
    // f200 + " " + g100 is 301 characters; FU keeps its first 254 and FU_LONG the whole text.
    std::string want_long;  // the memo text; "" for a blank reference
  } kCases[] = {
      {"one line leaves the memo empty", {{"FU ", "Grant 1"}}, "FU", "FU_LONG", "Grant 1", ""},
      {"a continuation fills both", {{"FU ", f200}, {"   ", g100}}, "FU", "FU_LONG",
       joined.substr(0, 254), joined},
      {"a later one-line group keeps the earlier memo",
       {{"FU ", "Grant A"}, {"   ", "and B"}, {"FU ", "Grant C"}}, "FU", "FU_LONG", "Grant C",
       "Grant A and B"},
      {"FX the same way", {{"FX ", f200}, {"   ", g100}}, "FX", "FX_LONG", joined.substr(0, 254),
       joined},
      {"FX one line", {{"FX ", "Thanks"}}, "FX", "FX_LONG", "Thanks", ""},
  };
  for (const auto& c : kCases) {
    RuntimeFixture f;
    RunPass(f, Document(c.body));
    std::unique_ptr<Table> core = Reopen(f, "core");
    EXPECT_EQ(Trimmed(*core, c.field), c.want) << c.name;
    const int memo = core->FieldIndex(c.long_field);
    EXPECT_EQ(core->Text(memo), c.want_long) << c.name;
    if (c.want_long.empty()) {
      // A blank reference is ten blanks, pointing at no block of the memo file.
      EXPECT_EQ(core->Raw(memo), std::string(10, ' ')) << c.name;
    }
  }
}

// The abstract ends at its last character, whichever line that is on: the
// blanks that fill the last line's field are not stored.
TEST(MultiLinePassTest, AbstractEndsAtItsLastCharacter) {
  RuntimeFixture f;
  // Two documents: the "PT " line stores the first abstract and moves to n2, and the second
  // abstract is stored when the lines run out.
  RunPass(f, Document({{"AB ", "Short abstract."}, {"PT ", "J"}, {"AB ", "One"}, {"   ", "two"}}),
          2);
  std::unique_ptr<Table> core = Reopen(f, "core");
  const int ab = core->FieldIndex("AB");
  core->GoTo(1);
  EXPECT_EQ(core->Text(ab), "Short abstract.");
  core->GoTo(2);
  EXPECT_EQ(core->Text(ab), "One two");
}

// A long abstract line broken at block boundaries inside a word, just
// before a blank and just after one reads as the export's line stood.
TEST(MultiLinePassTest, AbstractPiecesMeetExactly) {
  RuntimeFixture f;
  // Three breaks: "complex|||" meets "es" inside a word, "effi |||" keeps its blank before
  // "cient", and " too." brings its own blank. "Second line." is a plain continuation, joined with
  // one blank.
  RunPass(f, Document({{"AB ", "Several complex|||"},
                       {"   ", "es are revealed, an effi |||"},
                       {"   ", "cient quencher|||"},
                       {"   ", " too."},
                       {"   ", "Second line."}}));
  std::unique_ptr<Table> core = Reopen(f, "core");
  EXPECT_EQ(core->Text(core->FieldIndex("AB")),
            "Several complexes are revealed, an effi cient quencher too. Second line.");
}

// core.dbt holds each document's final memo texts once, one after the
// other from block 1: no version of a text joined so far, no text of an
// earlier group that a later one replaced.
TEST(MultiLinePassTest, MemoFileHoldsEachDocumentsFinalTextsOnce) {
  // Only the final texts reach the memo file; the first AB group is replaced before any text is
  // stored.
  RuntimeFixture f;
  const std::string a(199, 'a'), b(199, 'b'), c(199, 'c'), d(199, 'd');
  RunPass(f,
          {{"PT ", "J"},
           {"AB ", "Replaced by the next group"},
           {"AB ", a},
           {"   ", b},
           {"   ", c},
           {"   ", d},
           {"FU ", "F"},
           {"   ", "G"},
           {"PT ", "J"},
           {"FX ", "X"},
           {"   ", "Y"},
           {"FX ", "one line: the memo stays"}},
          2);
  // Four 199-character texts joined by three blanks make 799 characters.
  const std::string ab = a + " " + b + " " + c + " " + d;  // 799: blocks 1-2
  // The header is given 5, one past block 4, the last block the memo file receives.
  std::string want = MemoFile::EncodeHeader(5);
  // Fills `want` with zero bytes up to the start of `block`, then adds the text and its two end
  // bytes.
  const auto place = [&want](uint32_t block, const std::string& text) {
    want.resize(block * MemoFile::kBlockSize, '\0');
    want += text + "\x1a\x1a";
  };
  place(1, ab);
  place(3, "F G");  // FU_LONG of n1
  place(4, "X Y");  // FX_LONG of n2
  EXPECT_EQ(f.dir.Read("core.dbt"), want);

  std::unique_ptr<Table> core = Reopen(f, "core");
  // A memo reference is the block number right-aligned in ten places.
  EXPECT_EQ(core->Raw(core->FieldIndex("AB")), "         1");
  EXPECT_EQ(core->Raw(core->FieldIndex("FU_LONG")), "         3");
  core->GoTo(2);
  // Document n2 has no abstract, so its reference stays blank.
  EXPECT_EQ(core->Raw(core->FieldIndex("AB")), std::string(10, ' '));
  // The later one-line FX group replaced the FX field but not the pending memo, so "X Y" was still
  // stored at the end.
  EXPECT_EQ(core->Text(core->FieldIndex("FX_LONG")), "X Y");
  EXPECT_EQ(Trimmed(*core, "FX"), "one line: the memo stays");
}

TEST(MultiLinePassTest, OneRecordPerLineOfAuthorsNamesAndAddresses) {
  const std::string long_name(85, 'n');
  RuntimeFixture f;
  // An 85-character full name tests the cut to 80 characters.
  RunPass(f, Document({{"AU ", "Moller, K"},
                       {"   ", "Tran, B"},
                       {"AF ", long_name},
                       {"EM ", "k.moller@made-up.example; b.tran@made-up.exa|||"},
                       {"   ", "mple"},
                       {"AU ", "Ames, C"},  // the same tag again
                       {"   ", "  Diaz, D"},
                       {"   ", "Eng|||"},  // one name in two pieces
                       {"   ", "el, E"},
                       {"   ", "Fox, F"}}));
  // A repeated AU tag starts its numbering again at 1. Leading blanks stay because only the end is
  // trimmed, and "Eng|||" with "el, E" make one record numbered 3, since the ordinal counts the
  // export's lines, not its pieces.
  EXPECT_EQ(NameRecords(f, "au"),
            (std::vector<std::string>{"n1|Moller, K|   1", "n1|Tran, B|   2", "n1|Ames, C|   1",
                                      "n1|  Diaz, D|   2", "n1|Engel, E|   3", "n1|Fox, F|   4"}));
  EXPECT_EQ(NameRecords(f, "af"), (std::vector<std::string>{"n1|" + long_name.substr(0, 80) + "|   1"}));
  EXPECT_EQ(NameRecords(f, "em"),
            (std::vector<std::string>{"n1|k.moller@made-up.example; b.tran@made-up.example|   1"}));
}

// Ten thousand author lines push the last ordinal past AUNR's four digits. The queued "d" is taken
// by the box that this raises, and the pass carries on to the AF group.
TEST(MultiLinePassTest, OrdinalTooWideAnsweredDefaultKeepsAsterisksAndGoesOn) {
  RuntimeFixture f;
  f.keys.Type("d");
  std::vector<Line> body = {{"AU ", "Name 1"}};
  for (int k = 2; k <= 10000; ++k) body.push_back({"   ", "Name " + std::to_string(k)});
  body.push_back({"AF ", "After"});
  RunPass(f, Document(body));
  // No key is left queued, so the box consumed the answer.
  EXPECT_EQ(f.keys.pending(), 0u);  // the box took the answer
  std::unique_ptr<Table> au = Reopen(f, "au");
  ASSERT_EQ(au->RecCount(), 10000);
  au->GoTo(9999);
  EXPECT_EQ(au->Raw(au->FieldIndex("AUNR")), "9999");
  au->GoTo(10000);
  EXPECT_EQ(Trimmed(*au, "AU"), "Name 10000");
  // The name of record 10000 is still stored; only its ordinal reads as asterisks.
  EXPECT_EQ(au->Raw(au->FieldIndex("AUNR")), "****");
  EXPECT_EQ(NameRecords(f, "af"), (std::vector<std::string>{"n1|After|   1"}));
}

}  // namespace
}  // namespace vellorin
