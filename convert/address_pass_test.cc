// The address pass: the worked document as the walk appends it and as it
// ends, reprint addresses and countries case by case, the joins of broken
// address lines, address numbering, and which reprint addresses the
// duplicate check drops.
#include "convert/address_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "convert/address_steps.h"
#include "convert/address_test_support.h"
#include "convert/author_links.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

using Strings = std::vector<std::string>;

// The tables of the pass made from `lines` (one core key per "PT " line)
// and the af names given.
void Prepare(RuntimeFixture& f, const std::vector<Line>& lines,
             const std::vector<std::vector<std::string>>& af = {}) {
  int documents = 0;
  for (const Line& line : lines) documents += line.tag == "PT " ? 1 : 0;
  TableEnv& env = f.rt->env();
  CreateLineTable(env, lines);
  CreateCoreWithKeys(env, documents);
  CreateTable(env, "cs", CsSchema(), {});
  CreateTable(env, "csau", CsauSchema(), {});
  CreateTable(env, "af", AuthorSchema(), af);
  CreateTable(env, "au", AuthorSchema(), {});
}

Table& Open(RuntimeFixture& f, int area) {
  Table* table = f.rt->areas().At(area);
  EXPECT_NE(table, nullptr) << "area " << area << " not open";
  return *table;
}

// The whole pass; cs as it ends.
Strings Convert(const std::vector<Line>& lines) {
  RuntimeFixture f;
  Prepare(f, lines);
  RunAddressPass(*f.rt);
  return Addresses(Open(f, kAddressArea));
}

const std::vector<Line> kWorkedDocument = {
    {"PT ", "J"},
    {"C1 ", "[Moller, Karin; Tran, Binh] Univ Arnhale, Dept Informat Sci, Arnhale, England."},
    {"   ", "[Tran, Binh] Inst Coastal Studies, Pelling, Australia."},
    {"RP ", "Moller, K (reprint author), Univ Arnhale, Dept Informat Sci, Arnhale, England."},
    {"ER ", ""}};

TEST(AddressPassTest, WorkedDocument) {
  RuntimeFixture f;
  Prepare(f, kWorkedDocument,
          {{"n1", "Moller, Karin", "1"}, {"n1", "Tran, Binh", "2"}, {"n2", "Tran, Binh", "1"}});
  ASSERT_TRUE(WalkAddresses(*f.rt));
  EXPECT_EQ(Addresses(Open(f, kAddressArea)),
            (Strings{"n1 | 1 | Univ Arnhale, Dept Informat Sci, Arnhale, England. | ",
                     "n1 | 2 | Inst Coastal Studies, Pelling, Australia. | ",
                     "n1 | 999 | Univ Arnhale, Dept Informat Sci, Arnhale, England | "}));
  FinishAddresses(*f.rt);
  EXPECT_EQ(Addresses(Open(f, kAddressArea)),
            (Strings{"n1 | 1 | Univ Arnhale, Dept Informat Sci, Arnhale, England | England",
                     "n1 | 2 | Inst Coastal Studies, Pelling, Australia | Australia"}));
  // Both groups reached CSAU whole: Moller and Tran for address 1, Tran
  // alone for address 2.
  EXPECT_EQ(Links(Open(f, kLinkArea)), (Strings{"n1 | 1 | 1", "n1 | 2 | 1", "n1 | 2 | 2"}));
  for (int area : {1, 2, kLinkArea, kAddressArea, kFullNameArea, kShortNameArea}) {
    EXPECT_NE(f.rt->areas().At(area), nullptr) << "area " << area << " closed";
  }
  for (const char* index : {"au8.ntx", "au9.ntx", "nr.ntx"}) EXPECT_TRUE(f.dir.Has(index));
}

TEST(AddressPassTest, ReprintAddresses) {
  const struct {
    Strings lines;     // the RP line, then continuation lines
    std::string want;  // stored CS | COUNTRY, empty when nothing is stored
  } kCases[] = {
      {{"Tan, L (reprint author), Natl Inst Arnhale, Dept Chem, Singapore, Singapore"},
       "Natl Inst Arnhale, Dept Chem, Singapore | Singapore"},
      {{"Tan, L (reprint author), Natl Inst Arnhale, Dept Chem, Singapore, Singapore."},
       "Natl Inst Arnhale, Dept Chem, Singapore, Singapore | Singapore"},
      {{"Weber, P (reprint author), Ctr Arnhale, Luxembourg, Luxembourg"},
       "Ctr Arnhale, Luxembourg, Luxembourg | Luxembourg"},
      {{"Hale, D (reprint author), Arnhale Univ, St. Clair, MO 63101 USA."},
       "Arnhale Univ, St | St"},
      {{"Anonymous reprint address."}, ""},
      {{"Weber, P (reprint author), Ctr Arnhale luxembourg"},
       "Ctr Arnhale luxembourg | Ctr Arnhale luxembourg"},
      {{"Lee, J (reprint author), Univ Arnhale, Lab 2.5, Pelling, Australia."},
       "Univ Arnhale, Lab 2 | Lab 2"},
      // Lines of the group meet with a blank, pieces of a split without.
      {{"Tan, L (reprint author), Natl Inst Arnhale,", "Dept Chem, Pelling, Australia."},
       "Natl Inst Arnhale, Dept Chem, Pelling, Australia | Australia"},
      {{"Tan, L (reprint author), Natl Inst Arn|||", "hale, Pelling, Australia."},
       "Natl Inst Arnhale, Pelling, Australia | Australia"},
  };
  for (const auto& c : kCases) {
    std::vector<Line> lines = {{"PT ", "J"}};
    for (const std::string& text : c.lines)
      lines.push_back({lines.size() == 1 ? "RP " : "   ", text});
    lines.push_back({"ER ", ""});
    const Strings want = c.want.empty() ? Strings{} : Strings{"n1 | 999 | " + c.want};
    EXPECT_EQ(Convert(lines), want) << c.lines[0];
  }
}

TEST(AddressPassTest, Countries) {
  const struct {
    const char* address;  // a C1 line
    const char* want;     // CS | COUNTRY
  } kCases[] = {
      {"Arnhale Univ, Dept Chem, Pelling, CA 90210.",
       "Arnhale Univ, Dept Chem, Pelling, CA 90210 | USA"},
      {"Arnhale Univ, Pelling, MD 21201 USA.", "Arnhale Univ, Pelling, MD 21201 USA | USA"},
      {"Arnhale Univ, Pelling, Tolland, USA", "Arnhale Univ, Pelling, Tolland, USA | USA"},
      {"Arnhale Univ, Pelling, CA 00000", "Arnhale Univ, Pelling, CA 00000 | CA 00000"},
      {"Arnhale Univ, Pelling, England.", "Arnhale Univ, Pelling, England | England"},
      {"Arnhale Univ.", "Arnhale Univ | Arnhale Univ"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Convert({{"PT ", "J"}, {"C1 ", c.address}}),
              Strings{std::string("n1 | 1 | ") + c.want})
        << c.address;
  }
}

TEST(AddressPassTest, AddressLines) {
  const struct {
    const char* what;
    std::vector<Line> lines;  // after the "PT " line
    Strings want;             // CSNR | CS of n1 as the pass ends
  } kCases[] = {
      {"no address", {{"TI ", "A title"}, {"ER ", ""}}, {}},
      {"no author group",
       {{"C1 ", "Univ Arnhale, Pelling, Wales."}},
       {"1 | Univ Arnhale, Pelling, Wales"}},
      {"a [ without ]",
       {{"C1 ", "[Moller, Karin Univ Arnhale, Wales."}},
       {"1 | [Moller, Karin Univ Arnhale, Wales"}},
      {"only an author group",
       {{"C1 ", "[Moller, Karin]"}, {"   ", "Univ Arnhale, Wales."}},
       {"2 | Univ Arnhale, Wales"}},
      {"unbracketed, broken twice, then the next address",
       {{"C1 ", "Univ Arnhale, Dept Ch|||"},
        {"   ", "em, Pelling, Eng|||"},
        {"   ", "land."},
        {"   ", "Univ B, Wales."}},
       {"1 | Univ Arnhale, Dept Chem, Pelling, England", "2 | Univ B, Wales"}},
      {"a break next to a blank keeps the blank",
       {{"C1 ", "Univ Arnhale, Dept |||"}, {"   ", "Chem, Pelling,|||"}, {"   ", " England."}},
       {"1 | Univ Arnhale, Dept Chem, Pelling, England"}},
      {"bracketed, broken three times, then the next address",
       {{"C1 ", "[Moller, Karin] Univ Arn|||"},
        {"   ", "hale, Dept Inf|||"},
        {"   ", "ormat Sci, Pel|||"},
        {"   ", "ling, England."},
        {"   ", "[Tran, Binh] Inst Coastal Studies, Australia."}},
       {"1 | Univ Arnhale, Dept Informat Sci, Pelling, England",
        "2 | Inst Coastal Studies, Australia"}},
      {"bracketed, a last piece with [ is kept",
       {{"C1 ", "[Moller, Karin] Univ Arn|||"}, {"   ", "hale [x], England."}, {"ER ", ""}},
       {"1 | Univ Arnhale [x], England"}},
      {"a new C1 line numbers from 1",
       {{"C1 ", "Univ A, Wales."}, {"   ", "Univ B, Wales."}, {"C1 ", "Univ C, Wales."}},
       {"1 | Univ A, Wales", "2 | Univ B, Wales", "1 | Univ C, Wales"}},
      {"reprint repeating a C1 city and country",
       {{"C1 ", "Univ A, Dept X, Pelling, Wales."},
        {"RP ", "Lee, J (reprint author), Univ B, Pelling, Wales."}},
       {"1 | Univ A, Dept X, Pelling, Wales"}},
      {"reprint in another country",
       {{"C1 ", "Univ A, Pelling, Wales."},
        {"RP ", "Lee, J (reprint author), Univ B, Pelling, England."}},
       {"1 | Univ A, Pelling, Wales", "999 | Univ B, Pelling, England"}},
      {"reprint before the C1 lines",
       {{"RP ", "Lee, J (reprint author), Univ B, Pelling, Wales."},
        {"C1 ", "Univ A, Pelling, Wales."}},
       {"999 | Univ B, Pelling, Wales", "1 | Univ A, Pelling, Wales"}},
      {"two RP groups",
       {{"RP ", "Lee, J (reprint author), Univ B, Pelling, Wales."},
        {"RP ", "Ng, K (reprint author), Univ C, Tolland, England."}},
       {"999 | Univ B, Pelling, Wales", "999 | Univ C, Tolland, England"}},
  };
  for (const auto& c : kCases) {
    std::vector<Line> lines = {{"PT ", "J"}};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    Strings got;
    for (const std::string& row : Convert(lines)) {
      ASSERT_EQ(row.substr(0, 5), "n1 | ") << c.what;
      got.push_back(row.substr(5, row.rfind(" | ") - 5));
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
}

// The duplicate check step by step with table operations alone, as the
// walk in key order gives it: each C1 address, then every later record of
// its document. The check that the pass makes must leave the same bytes.
void MarkRepeatsStepByStep(Table& cs) {
  const int key = cs.FieldIndex("NR"), number = cs.FieldIndex("CSNR");
  const int text = cs.FieldIndex("CS"), country = cs.FieldIndex("COUNTRY");
  cs.CreateIndex("nr", "nr");
  while (!cs.Eof()) {
    if (cs.Num(number).value() == 999) {
      cs.Skip();
      continue;
    }
    const std::string vnr(cs.Raw(key));
    const std::string before = Substr(cs.Raw(text), 1, Rat(",", cs.Raw(text)) - 1);
    const std::string vcs = Substr(before, Rat(",", before) + 1);
    const std::string vcountry(TrimEnd(cs.Raw(country)));
    cs.Skip();
    const int64_t resume = cs.RecNo();
    for (; !cs.Eof() && cs.Raw(key) == vnr; cs.Skip()) {
      if (cs.Num(number).value() == 999 && Contains(vcs, cs.Raw(text)) &&
          TrimEnd(cs.Raw(country)) == vcountry) {
        cs.Delete();
      }
    }
    cs.GoTo(resume);
  }
}

TEST(AddressPassTest, DuplicateCheckMatchesTheStepByStepWalk) {
  static const char* const kCities[] = {"Pelling", "Arnhale", "Tolland", "", "Arn"};
  static const char* const kCountries[] = {"Wales", "England", "USA"};
  std::mt19937 random(11);
  // Records as the countries step leaves them: the country is the last
  // comma segment, and no text ends with a period.
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 600; ++i) {
    const bool reprint = random() % 3 == 0;
    const std::string city = kCities[random() % std::size(kCities)];
    std::string text = "Univ " + std::to_string(random() % 4);
    if (!city.empty()) text += ", " + city;
    if (random() % 4 != 0) text += std::string(", ") + kCountries[random() % std::size(kCountries)];
    const size_t comma = text.rfind(", ");
    rows.push_back({"n" + std::to_string(1 + random() % 12),
                    reprint ? "999" : std::to_string(1 + random() % 5), text,
                    comma == std::string::npos ? text : text.substr(comma + 2)});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a[0] < b[0]; });
  RuntimeFixture fast, slow;
  for (RuntimeFixture* f : {&fast, &slow}) {
    CreateTable(f->rt->env(), "cs", CsSchema(), rows);
    f->rt->areas().Select(kAddressArea);
    ASSERT_TRUE(f->rt->areas().Use("cs"));
  }
  FinishAddresses(*fast.rt);
  Table& cs = *slow.rt->areas().Current();
  MarkRepeatsStepByStep(cs);
  cs.Pack();
  fast.rt->CloseAll();
  slow.rt->CloseAll();
  EXPECT_EQ(fast.dir.Read("cs.dbf"), slow.dir.Read("cs.dbf"));
  EXPECT_EQ(fast.dir.Read("nr.ntx"), slow.dir.Read("nr.ntx"));
  EXPECT_LT(std::filesystem::file_size(fast.dir.File("cs.dbf")),
            96 + 349 * rows.size());  // some reprint addresses went
}

// A reprint address is compared only with the C1 addresses of its own
// document.
TEST(AddressPassTest, DuplicatesStayWithinTheirDocument) {
  EXPECT_EQ(Convert({{"PT ", "J"},
                     {"C1 ", "Univ A, Pelling, Wales."},
                     {"PT ", "J"},
                     {"RP ", "Lee, J (reprint author), Univ B, Pelling, Wales."},
                     {"C1 ", "Univ C, Pelling, Wales."}}),
            (Strings{"n1 | 1 | Univ A, Pelling, Wales | Wales",
                     "n2 | 999 | Univ B, Pelling, Wales | Wales",
                     "n2 | 1 | Univ C, Pelling, Wales | Wales"}));
}

// A piece always stands on a continuation line: a marker followed by a
// tagged line joins nothing, and the RP line still gives its own reprint
// address.
TEST(AddressPassTest, MarkerBeforeATaggedLineJoinsNothing) {
  RuntimeFixture f;
  Prepare(f, {{"PT ", "J"},
              {"C1 ", "Univ A|||"},
              {"RP ", "Lee, J (reprint author), Univ B, Tolland, Wales"}});
  ASSERT_TRUE(WalkAddresses(*f.rt));
  EXPECT_EQ(Addresses(Open(f, kAddressArea)),
            (Strings{"n1 | 1 | Univ A | ", "n1 | 999 | Univ B, Tolland, Wales | "}));
}

// The empty address goes; the links of its group stay, pointing at an
// address number that cs no longer holds.
TEST(AddressPassTest, AuthorGroupOnlyKeepsItsLinks) {
  RuntimeFixture f;
  Prepare(f, {{"PT ", "J"}, {"C1 ", "[Moller, Karin]"}, {"   ", "Univ Arnhale, Wales."}},
          {{"n1", "Moller, Karin", "1"}});
  RunAddressPass(*f.rt);
  EXPECT_EQ(Addresses(Open(f, kAddressArea)), Strings{"n1 | 2 | Univ Arnhale, Wales | Wales"});
  EXPECT_EQ(Links(Open(f, kLinkArea)), Strings{"n1 | 1 | 1"});
}

TEST(AddressPassTest, NoAddressesLeaveBothTablesEmpty) {
  RuntimeFixture f;
  Prepare(f, {{"FN ", "Export"}, {"PT ", "J"}, {"AU ", "Moller, K"}, {"ER ", ""}},
          {{"n1", "Moller, K", "1"}});
  RunAddressPass(*f.rt);
  EXPECT_EQ(Addresses(Open(f, kAddressArea)), Strings{});
  EXPECT_EQ(Links(Open(f, kLinkArea)), Strings{});
}

}  // namespace
}  // namespace vellorin
