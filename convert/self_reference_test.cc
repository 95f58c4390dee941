// The self-reference strings (first author from au, the separators, the
// cut to 80, the repeated first-author tag) and the abstracts (which
// documents get a line, and the block copy from temp.txt to abstract.txt
// at every block length that matters).
#include "convert/self_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/pass_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// One core record's inputs, taken in the order NR, PY, J9, VL, BP, AB; an empty ab leaves AB
// unwritten.
struct Doc {
  std::string nr, py, j9, vl, bp, ab;
};

// One au record; rank is stored as AUNR, and the cases show that only a rank of 1 names the
// document's author, with the later of two rank-1 records winning.
struct Author {
  std::string nr, au;
  int rank;
};

// Every record gets CR set to "left over", so a document the pass skipped would show that text
// instead of its expected reference.
void CreateCore(TableEnv& env, const std::vector<Doc>& docs) {
  ASSERT_TRUE(Table::Create(env, "core", CoreSchema()));
  std::unique_ptr<Table> core = Table::Open(env, "core");
  ASSERT_NE(core, nullptr);
  auto put = [&core](const char* field, std::string_view text) {
    core->Put(core->FieldIndex(field), text);
  };
  for (const Doc& d : docs) {
    core->Append();
    put("NR", d.nr);
    put("PY", d.py);
    put("J9", d.j9);
    put("VL", d.vl);
    put("BP", d.bp);
    put("CR", "left over");
    // An empty abstract is not put at all, so AB keeps whatever an unwritten field holds.
    if (!d.ab.empty()) put("AB", d.ab);
  }
  core->Close();
}

void CreateAu(TableEnv& env, const std::vector<Author>& authors) {
  // au is made inline with NR, AU and AUNR in that order, which is why the puts below go by the
  // indexes 0, 1 and 2.
  ASSERT_TRUE(Table::Create(env, "au", {{"NR", 'C', 8}, {"AU", 'C', 80}, {"AUNR", 'N', 4}}));
  std::unique_ptr<Table> au = Table::Open(env, "au");
  ASSERT_NE(au, nullptr);
  for (const Author& a : authors) {
    au->Append();
    au->Put(0, std::string_view(a.nr));
    au->Put(1, std::string_view(a.au));
    au->Put(2, Number::Whole(a.rank));
  }
  au->Close();
}

// After a pass, areas 1 to kMaxAreas must all be empty: the pass has to close every table it
// opened.
void ExpectNothingOpen(Runtime& rt) {
  for (int area = 1; area <= WorkAreas::kMaxAreas; ++area) {
    EXPECT_EQ(rt.areas().At(area), nullptr) << "area " << area << " left open";
  }
}

TEST(SelfReferenceTest, ReferenceStringPerDocument) {
  // Eight letters, 60 x's and ", A" make 71 bytes; without the comma the author is 70 bytes, and
  // with ", 2001, Q REV HORTIC, V12, P33" (30 bytes) the reference reaches 100 and is cut to 80.
  const std::string long_author = "Longname" + std::string(60, 'x') + ", A";
  // The wants show the rules: commas in the author become nothing ("Smith, J., Jr., III" gives
  // "Smith J. Jr. III"), J9 is upper-cased in a-z only (byte 0xE9 stays), and empty fields still
  // leave their separators and the V and P tags.
  const struct {
    std::vector<Author> authors;  // for this document; nr filled in below
    Doc doc;                      // nr filled in below
    std::string want;
  } kCases[] = {
      // n1 has no au record, n10 has one: the seek must not take n10's.
      {{}, {"", "1994", "J Appl Text Stud", "45", "1", ""}, ", 1994, J APPL TEXT STUD, V45, P1"},
      {{{"", "Moller, K", 1}}, {"", "1994", "J Appl Text Stud", "45", "1", ""},
       "Moller K, 1994, J APPL TEXT STUD, V45, P1"},
      {{}, {"", "", "", "", "", ""}, ", , , V, P"},
      {{{"", "Smith, J., Jr., III", 1}}, {"", "2001", "Q REV", "2", "9", ""},
       "Smith J. Jr. III, 2001, Q REV, V2, P9"},
      {{{"", long_author, 1}}, {"", "2001", "Q REV HORTIC", "12", "33", ""},
       ("Longname" + std::string(60, 'x') + " A, 2001, Q REV HORTIC, V12, P33").substr(0, 80)},
      {{{"", "Early, A", 1}, {"", "Other, B", 2}, {"", "Late, C", 1}},
       {"", "1999", "J X", "3", "4", ""}, "Late C, 1999, J X, V3, P4"},
      {{{"", "Co, A", 2}}, {"", "1999", "J X", "3", "4", ""}, ", 1999, J X, V3, P4"},
      {{}, {"", "2010", "j \xe9tud", "7", "117A", ""}, ", 2010, J \xe9TUD, V7, P117A"},
      {{}, {"", "2010", "J X", "1", "1", ""}, ", 2010, J X, V1, P1"},
      {{{"", "Tenth, T", 1}}, {"", "2010", "J X", "1", "1", ""}, "Tenth T, 2010, J X, V1, P1"},
  };
  RuntimeFixture f;
  f.rt->channels().SetConsole("off");
  std::vector<Doc> docs;
  std::vector<Author> authors;
  // The NRs are n1, n2 and so on by position, so record k of core belongs to kCases[k].
  for (size_t k = 0; k < std::size(kCases); ++k) {
    docs.push_back(kCases[k].doc);
    docs.back().nr = "n" + std::to_string(k + 1);
  }
  // au in reverse document order (each document's records in their own
  // order), so only the index brings a document's records to its key.
  for (size_t k = std::size(kCases); k-- > 0;) {
    // a is taken by copy so its nr can be filled in without touching the const case table.
    for (Author a : kCases[k].authors) {
      a.nr = docs[k].nr;
      authors.push_back(a);
    }
  }
  CreateCore(f.rt->env(), docs);
  CreateAu(f.rt->env(), authors);

  WriteSelfReferences(*f.rt);

  ExpectNothingOpen(*f.rt);
  EXPECT_TRUE(f.dir.Has("nr.ntx"));
  std::unique_ptr<Table> core = Table::Open(f.rt->env(), "core");
  ASSERT_NE(core, nullptr);
  // Walking core with Skip pairs each record with its case, because CreateCore appended them in
  // case order.
  ASSERT_EQ(core->RecCount(), static_cast<int64_t>(std::size(kCases)));
  const int cr = core->FieldIndex("CR");
  for (const auto& c : kCases) {
    // CR holds 80 bytes padded with blanks; padding the want to 80 needs every want to be at most
    // 80 bytes long, which the long case meets by its substr.
    EXPECT_EQ(core->Raw(cr), c.want + std::string(80 - c.want.size(), ' '))
        << "document " << core->RecNo();
    core->Skip();
  }
}

// The whole of temp.txt as the abstracts of `docs` should make it.
std::string ExpectedTemp(const std::vector<Doc>& docs) {
  // Each filled abstract adds CRLF, NR padded to 8 bytes, "| " and the abstract without its
  // trailing blanks, so a non-empty temp.txt starts with CRLF; an abstract that is not Filled
  // (empty, blank, or starting with a blank or a control byte) adds nothing.
  std::string temp;
  for (const Doc& d : docs) {
    if (!Filled(d.ab)) continue;
    temp += "\r\n" + d.nr + std::string(8 - d.nr.size(), ' ') + "| " + Trim(d.ab);
  }
  return temp;
}

// An abstract that makes a one-line temp.txt `length` bytes long.
std::string AbstractFor(size_t length, char fill = 'a') {
  // The 12 bytes are CRLF (2), the padded NR (8) and "| " (2): AbstractFor(300) gives 288 fill
  // bytes and a 300-byte line; length must be at least 12.
  return std::string(length - 12, fill);
}

TEST(SelfReferenceTest, AbstractsAndTheirCopy) {
  // 1 + 1100 + 5 bytes, trimmed to 1104, make a 1116-byte line whose run of blanks crosses the 512
  // and 1024 offsets that the case lengths point to as block ends.
  const std::string blanks_over_boundaries = "a" + std::string(1100, ' ') + "b c  ";
  const struct {
    const char* name;
    std::vector<Doc> docs;
  } kCases[] = {
      {"no core record", {}},
      {"no filled abstract",
       {{"n1", "", "", "", "", ""}, {"n2", "", "", "", "", " leading blank"},
        {"n3", "", "", "", "", "\x05 control"}, {"n4", "", "", "", "", "   "}}},
      {"one abstract among missing ones",
       {{"n1", "", "", "", "", " x"}, {"n2", "", "", "", "", "Weaving, and then|||more.   "},
        {"n3", "", "", "", "", ""}}},
      {"shorter than a block", {{"n1", "", "", "", "", AbstractFor(300)}}},
      {"exactly one block", {{"n1", "", "", "", "", AbstractFor(512)}}},
      {"exact multiple of a block",
       {{"n1", "", "", "", "", AbstractFor(600)}, {"n22", "", "", "", "", AbstractFor(424, 'b')}}},
      {"blank at the block boundaries", {{"n7", "", "", "", "", blanks_over_boundaries}}},
      {"several lines over several blocks",
       {{"n1", "", "", "", "", AbstractFor(700)}, {"n2", "", "", "", "", ""},
        {"n3", "", "", "", "", AbstractFor(511, 'c')}, {"n4", "", "", "", "", "z"}}},
  };
  // Each case gets a fresh fixture with stale temp.txt and abstract.txt, so an empty result must
  // still rewrite both files to nothing; "exact multiple" is 600 + 424 = 1024 bytes, since n22 is
  // padded to 8 like n1.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RuntimeFixture f;
    f.rt->channels().SetConsole("off");
    f.dir.Write("abstract.txt", "stale");
    f.dir.Write("temp.txt", "stale");
    CreateCore(f.rt->env(), c.docs);

    WriteAbstracts(*f.rt);

    ExpectNothingOpen(*f.rt);
    // The pass must leave the print channel off and with no file.
    EXPECT_FALSE(f.rt->channels().print_on());
    EXPECT_FALSE(f.rt->channels().print_has_file());
    ASSERT_TRUE(f.dir.Has("temp.txt"));
    ASSERT_TRUE(f.dir.Has("abstract.txt"));
    const std::string temp = f.dir.Read("temp.txt");
    EXPECT_EQ(temp, ExpectedTemp(c.docs));
    // abstract.txt is temp.txt without its leading CRLF: the lines are separated by CRLF and none
    // ends with one.
    EXPECT_EQ(f.dir.Read("abstract.txt"), temp.size() < 2 ? "" : temp.substr(2));
  }
}

TEST(SelfReferenceTest, SingleAbstractIsOneLineWithoutLineEnd) {
  RuntimeFixture f;
  f.rt->channels().SetConsole("off");
  CreateCore(f.rt->env(), {{"n1", "", "", "", "", ""}, {"n2", "", "", "", "", "Short text.  "}});
  WriteAbstracts(*f.rt);
  // One abstract gives one line with no line end, and the trailing blanks of "Short text.  " are
  // dropped.
  EXPECT_EQ(f.dir.Read("abstract.txt"), "n2      | Short text.");
}

}  // namespace
}  // namespace vellorin
