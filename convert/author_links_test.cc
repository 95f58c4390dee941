// CSAU: links by full name, the short-name fallback and its one-record
// look, names with blanks around them, the empty name, the state the
// procedure leaves (group consumed, csau reopened, cs current), and the
// links of made-up tables against a step-by-step walk over af.
#include "convert/author_links.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/address_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The four tables of CSAU open in their areas, as the address pass
// leaves them, with af and au as given.
class LinksTest {
 public:
  LinksTest(const Rows& af, const Rows& au) {
    TableEnv& env = f_.rt->env();
    CreateTable(env, "af", AuthorSchema(), af);
    CreateTable(env, "au", AuthorSchema(), au);
    CreateTable(env, "cs", CsSchema(), {});
    CreateTable(env, "csau", CsauSchema(), {});
    WorkAreas& areas = f_.rt->areas();
    areas.UseIn(kLinkArea, "csau");
    areas.UseIn(kAddressArea, "cs");
    areas.Select(kFullNameArea);
    areas.Use("af");
    areas.Current()->CreateIndex("au8", "au");
    areas.Select(kShortNameArea);
    areas.Use("au");
    areas.Current()->CreateIndex("au9", "upper(au)");
    areas.Select(1);
  }

  // Calls CSAU for one group; the links of all calls so far.
  std::vector<std::string> Link(const std::string& group, const std::string& key, int n) {
    std::string vcsau = group;
    LinkAuthors(*f_.rt, names_, vcsau, key, n);
    EXPECT_EQ(vcsau, "");
    EXPECT_EQ(f_.rt->areas().CurrentArea(), kAddressArea);
    Table* csau = f_.rt->areas().At(kLinkArea);
    if (csau == nullptr) {
      ADD_FAILURE() << "csau not open in its area";
      return {};
    }
    return Links(*csau);
  }

  Table& Area(int area) { return *f_.rt->areas().At(area); }

 private:
  RuntimeFixture f_;
  FullNamesByDocument names_;
};

const Rows kWorkedAf = {
    {"n1", "Moller, Karin", "1"}, {"n1", "Tran, Binh", "2"}, {"n2", "Tran, Binh", "1"}};

TEST(AuthorLinksTest, WorkedExampleAndSecondDocument) {
  LinksTest t(kWorkedAf, {});
  EXPECT_EQ(t.Link("[Moller, Karin; Tran, Binh", "n1      ", 1),
            (std::vector<std::string>{"n1 | 1 | 1", "n1 | 2 | 1"}));
  // The same author in another document links to that document's record.
  EXPECT_EQ(t.Link("[Tran, Binh", "n2      ", 3),
            (std::vector<std::string>{"n1 | 1 | 1", "n1 | 2 | 1", "n2 | 1 | 3"}));
}

TEST(AuthorLinksTest, Groups) {
  const struct {
    const char* what;
    Rows af, au;
    std::string group;
    std::vector<std::string> want;  // links of n1, address 2
  } kCases[] = {
      {"a missing middle name",
       kWorkedAf,
       {},
       "[Moller, Karin; Nobody, X; Tran, Binh",
       {"n1 | 1 | 2", "n1 | 2 | 2"}},
      {"blanks around the names",
       kWorkedAf,
       {},
       "[ Moller, Karin ; Tran, Binh ",
       {"n1 | 1 | 2", "n1 | 2 | 2"}},
      {"a name twice in af",
       {{"n1", "Moller, Karin", "1"}, {"n1", "Moller, Karin", "3"}},
       {},
       "[Moller, Karin",
       {"n1 | 1 | 2", "n1 | 3 | 2"}},
      {"a trailing ; adds an empty name", kWorkedAf, {}, "[Moller, Karin;", {"n1 | 1 | 2"}},
      {"the empty name links a blank af name",
       {{"n1", "Moller, Karin", "1"}, {"n1", "", "2"}},
       {},
       "[Moller, Karin;",
       {"n1 | 1 | 2", "n1 | 2 | 2"}},
      {"the empty group", {{"n1", "", "4"}, {"n1", "Moller, Karin", "1"}}, {}, "", {"n1 | 4 | 2"}},
      // A seek that lands on a longer name counts as found.
      {"a short form found as a longer af name",
       kWorkedAf,
       {{"n1", "MOLLER, K", "1"}},
       "[Moller, K",
       {}},
      {"af empty: the fallback, upper case and cut",
       {},
       {{"n1", "MOLLER, K", "1"}, {"n1", "Tran, B", "2"}, {"n1", "QUIST, PI", "3"}},
       "[Moller, K; Tran, B; Quist, Pia",
       {"n1 | 1 | 2", "n1 | 3 | 2"}},
      {"the fallback without a comma keeps three characters",
       {},
       {{"n1", "ABC", "5"}},
       "[Abcdef",
       {"n1 | 5 | 2"}},
      // The fallback's walk moves in af's area, so only the first au
      // record in key order is looked at.
      {"the fallback looks at one record",
       {},
       {{"n2", "MOLLER, K", "1"}, {"n1", "MOLLER, K", "1"}},
       "[Moller, K",
       {}},
  };
  for (const auto& c : kCases) {
    LinksTest t(c.af, c.au);
    EXPECT_EQ(t.Link(c.group, "n1      ", 2), c.want) << c.what;
  }
}

// The links of one name as a walk over af finds them: from where the seek
// lands, over every record of that name in any document; failing the
// seek, the one au record where the short form lands. AUNRs in order.
std::vector<std::string> WalkedLinks(Table& af, Table& au, std::string vau, std::string_view key) {
  std::vector<std::string> found;
  af.Seek(vau);
  Table* walk = &af;
  if (!af.Found()) {
    const std::string upper = Trim(Upper(vau));
    vau = Substr(upper, 1, At(", ", upper) + 3);
    au.Seek(vau);
    walk = &au;
  }
  const int name = walk->FieldIndex("AU"), nr = walk->FieldIndex("NR");
  while (!walk->Eof() && TrimEnd(walk->Raw(name)) == TrimEnd(vau)) {
    if (TrimEnd(walk->Raw(nr)) == TrimEnd(key)) {
      found.emplace_back(TrimBoth(walk->Raw(walk->FieldIndex("AUNR"))));
    }
    af.Skip();
    walk = &af;
  }
  return found;
}

// Names that meet in af's key order: one author in many documents, his
// name's prefixes and longer forms, other cases, a byte below the blank
// after the name (sorting before it), the blank name, short forms for au.
const char* const kNamePool[] = {"Smith, John", "Smith, Jo",   "Smith, Johnny", "smith, john",
                                 "SMITH, JO",   "Smith, John\x01", "",         "Tran, Binh",
                                 "TRAN, BI",    "Smi",         "SMI",           "Moller, K"};

TEST(AuthorLinksTest, MadeUpTablesLinkAsTheWalkOverEveryRecordOfTheName) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int pool = static_cast<int>(std::size(kNamePool));
    // Documents out of order and interleaved, so no document's records
    // stand together by accident.
    Rows af, au;
    for (int r = 0, size = 1 + pick(60); r < size; ++r) {
      af.push_back({"n" + std::to_string(1 + pick(6)), kNamePool[pick(pool)],
                    std::to_string(1 + pick(30))});
    }
    for (int r = 0, size = pick(20); r < size; ++r) {
      au.push_back({"n" + std::to_string(1 + pick(6)), kNamePool[pick(pool)],
                    std::to_string(1 + pick(30))});
    }
    LinksTest t(af, au);
    size_t before = 0;
    for (int call = 0; call < 30; ++call) {
      const std::string key = "n" + std::to_string(1 + pick(6)) + (pick(2) ? "      " : "");
      std::string group = "[";
      std::vector<std::string> want;
      for (int k = 0, names = 1 + pick(4); k < names; ++k) {
        std::string name = std::string(pick(3) ? "" : " ") + kNamePool[pick(pool)] +
                           (pick(3) ? "" : " ");
        group += (k > 0 ? ";" : "") + name;
        for (const std::string& aunr :
             WalkedLinks(t.Area(kFullNameArea), t.Area(kShortNameArea), LTrim(name), key)) {
          want.push_back(std::string(TrimEnd(key)) + " | " + aunr + " | " + std::to_string(call));
        }
      }
      const std::vector<std::string> links = t.Link(group, key, call);
      ASSERT_GE(links.size(), before);
      EXPECT_EQ(std::vector<std::string>(links.begin() + static_cast<std::ptrdiff_t>(before),
                                         links.end()),
                want)
          << "seed " << seed << ", group " << group << ", key " << key;
      before = links.size();
    }
  }
}

}  // namespace
}  // namespace vellorin
