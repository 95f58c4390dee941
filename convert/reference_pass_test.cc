// The reference pass and its post-pass: the cited journal name, the DOI
// part, the cited author and year of every worked reference; the joins of
// broken lines and of a DOI on the next line; document keys; and the
// references the post-pass drops.
#include "convert/reference_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/pass_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// One cr record as the finished pass leaves it (fields without their
// trailing blanks; RPY as stored).
struct Cited {
  std::string key, cr, journal, doi, author, year;
};

std::ostream& operator<<(std::ostream& out, const Cited& c) {
  return out << "{" << c.key << " | " << c.cr << " | " << c.journal << " | " << c.doi << " | "
             << c.author << " | " << c.year << "}";
}
bool operator==(const Cited& a, const Cited& b) {
  return a.key == b.key && a.cr == b.cr && a.journal == b.journal && a.doi == b.doi &&
         a.author == b.author && a.year == b.year;
}

// What the pass hands over: each record after its number, and the count
// of records in cr, read anew, when the pass says it is done.
struct RecordingSink : ReferenceSink {
  explicit RecordingSink(TableEnv& table_env) : env(table_env) {}
  void Start() override { records.clear(); }
  void Open(const std::vector<FieldDef>&, size_t most) override { expected = most; }
  void Take(int64_t recno, std::string_view record) override {
    records.push_back(std::to_string(recno) + ":" + std::string(record));
  }
  void Finish() override {
    std::unique_ptr<Table> cr = Table::Open(env, "cr");
    at_finish = cr == nullptr ? -1 : cr->RecCount();
  }
  TableEnv& env;
  std::vector<std::string> records;
  size_t expected = 0;
  int64_t at_finish = -1;
};

// Both passes over `lines`, with one core key per "PT " line; the cr
// records in order. The pass hands over just the records cr holds.
std::vector<Cited> Convert(RuntimeFixture& f, const std::vector<Line>& lines) {
  int documents = 0;
  for (const Line& line : lines) documents += line.tag == "PT " ? 1 : 0;
  CreateLineTable(f.rt->env(), lines);
  CreateCoreWithKeys(f.rt->env(), documents);
  CreateTable(f.rt->env(), "cr", CrSchema(), {});
  RecordingSink sink(f.rt->env());
  f.rt->set_reference_sink(&sink);
  RunReferencePass(*f.rt);
  f.rt->set_reference_sink(nullptr);
  for (int area = 1; area <= WorkAreas::kMaxAreas; ++area) {
    EXPECT_EQ(f.rt->areas().At(area), nullptr) << "area " << area << " left open";
  }
  std::unique_ptr<Table> cr = Table::Open(f.rt->env(), "cr");
  std::vector<Cited> records;
  if (cr == nullptr) return records;
  std::vector<std::string> in_file;
  for (; !cr->Eof(); cr->Skip()) {
    in_file.push_back(std::to_string(cr->RecNo()) + ":" + std::string(cr->Record()));
    const std::string year(cr->Raw(cr->FieldIndex("RPY")));
    records.push_back({Trimmed(*cr, "NR"), Trimmed(*cr, "CR"), Trimmed(*cr, "JOURNALCR"),
                       Trimmed(*cr, "DOI"), Trimmed(*cr, "RAU"), std::string(TrimBoth(year))});
  }
  EXPECT_EQ(sink.records, in_file);
  EXPECT_GE(sink.expected, in_file.size());
  // Told once cr is closed, holding every record.
  EXPECT_EQ(sink.at_finish, static_cast<int64_t>(in_file.size()));
  return records;
}

TEST(ReferencePassTest, WorkedReferences) {
  const std::string long_author(88, 'a');
  const std::string long_title = "1999 " + std::string(90, 't');
  const struct {
    std::string text;  // one CR line
    Cited want;        // key n1
  } kCases[] = {
      {"Moller K, 1994, J APPL TEXT STUD, V45, P1",
       {"", "", "J APPL TEXT STUD", "", "Moller K", "1994"}},
      {"1994, J APPL TEXT STUD, V45, P1", {"", "", "J APPL TEXT STUD", "", "1994", ""}},
      {"Moller K, J APPL TEXT STUD, V45, P1", {"", "", "V45", "", "Moller K", ""}},
      {"2003, CENSUS POPULATION", {"", "", "CENSUS POPULATION", "", "2003", ""}},
      {"Ferrand L, 1987, LOCAL GOVT SURVEY", {"", "", "LOCAL GOVT SURVEY", "", "Ferrand L", "1987"}},
      {"Ferrand L, 1987", {"", "", "", "", "Ferrand L", "1987"}},
      {"TOLLAND ATLAS", {"", "", "", "", "", ""}},
      {"Ishikawa H, 2015, 1234567", {"", "", "PATENT", "", "Ishikawa H", "2015"}},
      {"Smith J, 1995, US PATENT 1234567", {"", "", "US PATENT 123", "", "Smith J", "1995"}},
      {"Reyes C, 2009, ANN MEET SOC 2009, P5", {"", "", "ANN MEET SOC", "", "Reyes C", "2009"}},
      {"Okafor N, 1999, J X 123, V3, P4", {"", "", "J X", "", "Okafor N", "1999"}},
      {"Reyes C, 2009, SOC REP 55", {"", "", "SOC REP 55", "", "Reyes C", "2009"}},
      {"Quist P, 2010, HARB TIDE RES   SUPPL, V2, P9",
       {"", "", "HARB TIDE RES", "", "Quist P", "2010"}},
      {"Brandt R, 2001, Q REV HORTIC, V12, P33, DOI 10.5555/qrh.2001.33",
       {"", "Brandt R, 2001, Q REV HORTIC, V12, P33", "Q REV HORTIC", "DOI 10.5555/qrh.2001.33",
        "Brandt R", "2001"}},
      {"Lindqvist T, 1998, PROCEEDINGS OF THE NORTHERN WORKSHOP ON COASTAL SEDIMENT TRANSPORT "
       "AND DEPOSITION, P12",
       {"",
        "Lindqvist T, 1998, PROCEEDINGS OF THE NORTHERN WORKSHOP ON COASTAL SEDIMENT TRANSPORT AND",
        "PROCEEDINGS OF THE NORTHERN WORKSHOP ON", "", "Lindqvist T", "1998"}},
      // A text starting with 19 that is no year still names its journal
      // second; a name that starts with a number is a patent.
      {"19TH CENT STUD, 1991, V3, P7", {"", "", "PATENT", "", "19TH CENT STUD", "1991"}},
      // A year element that begins with a blank names no journal.
      {"1999,  SPACED, V2", {"", "", "V2", "", "1999", ""}},
      // A comma without a blank costs the next character.
      {"Dunmore A,2001,J TIDAL ECOL,V4,P2", {"", "", " TIDAL ECOL", "", "Dunmore A", "1"}},
      // The marks compare bytes exactly.
      {"Hale B, 2004, J LOWER CASE, V1, P2, doi 10.1/x",
       {"", "", "J LOWER CASE", "", "Hale B", "2004"}},
      // One journal, one name: the cited name in upper case, bytes above
      // 127 as they are; the reference text keeps its letters.
      {"Ames A, 2020, arXiv, V1", {"", "", "ARXIV", "", "Ames A", "2020"}},
      {"Brun B, 2019, Nature, V5, P1", {"", "", "NATURE", "", "Brun B", "2019"}},
      {"Caro C, 2018, Z\xc3\xbcrich Stud, V2", {"", "", "Z\xc3\xbcRICH STUD", "", "Caro C", "2018"}},
      {"Varga E, 1990, DOING FIELDWORK, P1",
       {"", "Varga E, 1990", "", "DOING FIELDWORK, P1", "Varga E", "1990"}},
      // The journal beyond the 90 characters of CR; author and year come
      // from what CR holds.
      {long_author + ", 1999, J LONG AUTH",
       {"", long_author + ",", "J LONG AUTH", "", long_author, ""}},
      {"Ng K, " + long_title + ", J FAR OUT, V1",
       {"", ("Ng K, " + long_title).substr(0, 90), "J FAR OUT", "", "Ng K", "1999"}},
  };
  std::vector<Line> lines = {{"PT ", "J"}};
  for (const auto& c : kCases) lines.push_back({"CR ", c.text});
  RuntimeFixture f;
  const std::vector<Cited> got = Convert(f, lines);
  ASSERT_EQ(got.size(), std::size(kCases));
  for (size_t k = 0; k < got.size(); ++k) {
    Cited want = kCases[k].want;
    want.key = "n1";
    if (want.cr.empty()) want.cr = kCases[k].text;
    EXPECT_EQ(got[k], want) << kCases[k].text;
  }
}

TEST(ReferencePassTest, WorkedDocument) {
  RuntimeFixture f;
  const std::vector<Cited> got =
      Convert(f, {{"PT ", "J"},
                  {"CR ", "Moller K, 1994, J APPL TEXT STUD, V45, P1"},
                  {"   ", "Brandt R, 2001, Q REV HORTIC, V12, P33, DOI"},
                  {"   ", "10.5555/qrh.2001.33"},
                  {"   ", "Quist P, 2010, HARB TIDE R|||"},
                  {"   ", "ES, V2, P9"},
                  {"   ", "TOLLAND ATLAS"},
                  {"NR ", "4"}});
  const std::vector<Cited> want = {
      {"n1", "Moller K, 1994, J APPL TEXT STUD, V45, P1", "J APPL TEXT STUD", "", "Moller K",
       "1994"},
      {"n1", "Brandt R, 2001, Q REV HORTIC, V12, P33", "Q REV HORTIC", "DOI 10.5555/qrh.2001.33",
       "Brandt R", "2001"},
      {"n1", "Quist P, 2010, HARB TIDE RES, V2, P9", "HARB TIDE RES", "", "Quist P", "2010"},
      {"n1", "TOLLAND ATLAS", "", "", "", ""},
  };
  EXPECT_EQ(got, want);
}

TEST(ReferencePassTest, BrokenLinesAndDoiLinesAreJoined) {
  const struct {
    const char* name;
    std::vector<Line> lines;  // after the "PT " line
    std::vector<Cited> want;  // key n1
  } kCases[] = {
      {"a piece that begins with a blank keeps it",
       {{"CR ", "Quist P, 2010, HARB TIDE|||"}, {"   ", " RES, V2, P9"}},
       {{"", "Quist P, 2010, HARB TIDE RES, V2, P9", "HARB TIDE RES", "", "Quist P", "2010"}}},
      {"every piece is joined, then the next reference",
       {{"CR ", "Lee K, 2000, VERY LONG |||"},
        {"   ", "NAME OF J|||"},
        {"   ", "OURNAL, V1"},
        {"   ", "Zed A, 1999, J Z"}},
       {{"", "Lee K, 2000, VERY LONG NAME OF JOURNAL, V1", "VERY LONG NAME OF JOURNAL", "",
         "Lee K", "2000"},
        {"", "Zed A, 1999, J Z", "J Z", "", "Zed A", "1999"}}},
      {"a marker on the last line joins nothing",
       {{"CR ", "Abel A, 2001, J END|||"}},
       {{"", "Abel A, 2001, J END", "J END", "", "Abel A", "2001"}}},
      {"a line ending in , DOI takes the next line whatever its tag",
       {{"CR ", "Brandt R, 2001, Q REV HORTIC, DOI"}, {"NR ", "10.1/x"}, {"   ", "Zed A, 1999, J Z"}},
       {{"", "Brandt R, 2001, Q REV HORTIC", "Q REV HORTIC", "DOI 10.1/x", "Brandt R", "2001"},
        {"", "Zed A, 1999, J Z", "J Z", "", "Zed A", "1999"}}},
      {"a broken line whose join ends in , DOI takes one more line",
       {{"CR ", "Kim S, 2012, J ONE, DO|||"}, {"   ", "I"}, {"   ", "10.2/y"}},
       {{"", "Kim S, 2012, J ONE", "J ONE", "DOI 10.2/y", "Kim S", "2012"}}},
      {"another tag ends the run and is read as itself",
       {{"CR ", "Abel A, 2001, J A"}, {"TC ", "3"}, {"   ", "Not a reference"}},
       {{"", "Abel A, 2001, J A", "J A", "", "Abel A", "2001"}}},
  };
  for (const auto& c : kCases) {
    RuntimeFixture f;
    std::vector<Line> lines = {{"PT ", "J"}};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    std::vector<Cited> want = c.want;
    for (Cited& w : want) w.key = "n1";
    EXPECT_EQ(Convert(f, lines), want) << c.name;
  }
}

TEST(ReferencePassTest, KeysFollowTheDocuments) {
  RuntimeFixture f;
  const std::vector<Cited> got = Convert(f, {{"FN ", "export"},
                                             {"CR ", "Before A, 1990, J BEFORE"},
                                             {"PT ", "J"},
                                             {"CR ", "One A, 2001, J ONE"},
                                             {"PT ", "J"},
                                             {"TI ", "no references"},
                                             {"PT ", "J"},
                                             {"CR ", "Three A, 2003, J THREE"},
                                             {"TI ", "between"},
                                             {"CR ", "Three B, 2004, J AGAIN"}});
  const std::vector<Cited> want = {
      {"n1", "One A, 2001, J ONE", "J ONE", "", "One A", "2001"},
      {"n3", "Three A, 2003, J THREE", "J THREE", "", "Three A", "2003"},
      {"n3", "Three B, 2004, J AGAIN", "J AGAIN", "", "Three B", "2004"},
  };
  EXPECT_EQ(got, want);
}

TEST(ReferencePassTest, NoDocumentLeavesCrEmpty) {
  RuntimeFixture f;
  EXPECT_TRUE(Convert(f, {{"FN ", "export"}, {"CR ", "Lost A, 1990, J LOST"}}).empty());
}

TEST(ReferencePassTest, PostPassDropsEmptyReferencesAndPacks) {
  RuntimeFixture f;
  const std::vector<Cited> got = Convert(f, {{"PT ", "J"},
                                             {"CR ", "Kept A, 2001, J KEPT"},
                                             {"   ", ""},
                                             {"   ", ", DOI 10.3/z"},
                                             {"   ", "\x01" "Control, 1999, J CTRL"},
                                             {"   ", " Indented B, 2002, J IND"},
                                             {"   ", "Last C, 2003, J LAST"}});
  const std::vector<Cited> want = {
      {"n1", "Kept A, 2001, J KEPT", "J KEPT", "", "Kept A", "2001"},
      // A reference that begins with a blank is not empty.
      {"n1", " Indented B, 2002, J IND", "J IND", "", " Indented B", "2002"},
      {"n1", "Last C, 2003, J LAST", "J LAST", "", "Last C", "2003"},
  };
  EXPECT_EQ(got, want);
  std::unique_ptr<Table> cr = Table::Open(f.rt->env(), "cr");
  EXPECT_EQ(cr->RecCount(), 3);  // packed, not only marked
}

// The cut looks at the name as its 40-character field stores it, so the
// blanks that fill the field count towards a run of three.
TEST(ReferencePassTest, CitedJournalCutAtItsFirstRunOfThreeBlanks) {
  const struct {
    std::string name;
    std::string want;
  } kCases[] = {
      {"J APPL TEXT STUD", "J APPL TEXT STUD"},
      {"HARB  TIDE   RES    SUPPL", "HARB  TIDE"},
      {std::string(37, 'X'), std::string(37, 'X')},
      {std::string(38, 'X'), std::string(38, 'X')},
      {std::string(45, 'X'), std::string(40, 'X')},
  };
  std::vector<Line> lines = {{"PT ", "J"}};
  for (const auto& c : kCases) lines.push_back({"CR ", "Abel A, 2001, " + c.name + ", V1"});
  RuntimeFixture f;
  const std::vector<Cited> got = Convert(f, lines);
  ASSERT_EQ(got.size(), std::size(kCases));
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].journal, kCases[k].want) << k;
}

TEST(ReferenceParseTest, SplitMarkersAndTrims) {
  const struct {
    const char* in;
    const char* want;
  } kMarkers[] = {{"a|||b|||c", "abc"}, {"||||", "|"}, {"||||||", ""}, {"a||b", "a||b"}, {"", ""}};
  for (const auto& c : kMarkers) {
    std::string text = c.in;
    RemoveSplitMarkers(text);
    EXPECT_EQ(text, c.want) << c.in;
  }
  EXPECT_EQ(TrimBoth(" \t x y \t "), "x y \t");  // only blanks go at the end
  EXPECT_EQ(TrimBoth("   "), "");
}

}  // namespace
}  // namespace vellorin
