// CSAU: links by full name, the short-name fallback and its one-record
// look, names with blanks around them, the empty name, and the state the
// procedure leaves (group consumed, csau reopened, cs current).
#include "convert/author_links.h"

#include <gtest/gtest.h>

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
    LinkAuthors(*f_.rt, vcsau, key, n);
    EXPECT_EQ(vcsau, "");
    EXPECT_EQ(f_.rt->areas().CurrentArea(), kAddressArea);
    Table* csau = f_.rt->areas().At(kLinkArea);
    if (csau == nullptr) {
      ADD_FAILURE() << "csau not open in its area";
      return {};
    }
    return Links(*csau);
  }

 private:
  RuntimeFixture f_;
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

}  // namespace
}  // namespace vellorin
