// The document list: batch.txt byte for byte (the worked example, an empty
// core), and the column rules: the source that gives way to J9, lower
// case for A-Z only, commas dropped from the first author, the first au
// record in record order, and keys that must match over all 8 characters.
#include "categories/document_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/pass_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

struct Doc {
  std::string nr, so, j9, py, vl, bp;
};

struct Author {
  std::string nr, au;
};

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
    put("SO", d.so);
    put("J9", d.j9);
    put("PY", d.py);
    put("VL", d.vl);
    put("BP", d.bp);
  }
  core->Close();
}

void CreateAu(TableEnv& env, const std::vector<Author>& authors) {
  ASSERT_TRUE(Table::Create(env, "au", {{"NR", 'C', 8}, {"AU", 'C', 80}, {"AUNR", 'N', 4}}));
  std::unique_ptr<Table> au = Table::Open(env, "au");
  ASSERT_NE(au, nullptr);
  for (const Author& a : authors) {
    au->Append();
    au->Put(0, std::string_view(a.nr));
    au->Put(1, std::string_view(a.au));
    au->Put(2, Number::Whole(1));
  }
  au->Close();
}

// Runs the stage as SC09 does, with the console switch off as CONVERT
// leaves it, and returns batch.txt.
std::string ListOf(RuntimeFixture& f, const std::vector<Doc>& docs,
                   const std::vector<Author>& authors) {
  f.rt->channels().SetConsole("off");
  CreateCore(f.rt->env(), docs);
  CreateAu(f.rt->env(), authors);
  f.dir.Write("batch.txt", "stale contents");
  WriteDocumentList(*f.rt);
  for (int area = 1; area <= WorkAreas::kMaxAreas; ++area) {
    EXPECT_EQ(f.rt->areas().At(area), nullptr) << "area " << area << " left open";
  }
  EXPECT_EQ(f.rt->areas().CurrentArea(), 1);
  EXPECT_FALSE(f.rt->channels().alternate_on());
  EXPECT_FALSE(f.rt->channels().alternate_has_file());
  EXPECT_TRUE(f.dir.Has("nr.ntx"));
  return f.dir.Read("batch.txt");
}

TEST(DocumentListTest, WorkedExample) {
  RuntimeFixture f;
  const std::string batch =
      ListOf(f,
             {{"n1", "JOURNAL OF APPLIED TEXTILE STUDIES", "J APPL TEXT STUD", "1994", "45", "1"},
              {"n2", "RESEARCH & PRACTICE IN WEAVING", "RES PRACT WEAV", "2001", "3", "117"}},
             {{"n1", "Moller, K"}});
  EXPECT_EQ(batch,
            "\r\njournal of applied textile studies|1994|45|1|moller k|n1|"
            "\r\nres pract weav|2001|3|117||n2|\x1A");
}

TEST(DocumentListTest, NoDocumentGivesTheEndByteAlone) {
  RuntimeFixture f;
  EXPECT_EQ(ListOf(f, {}, {{"n1", "Moller, K"}}), "\x1A");
}

TEST(DocumentListTest, ColumnRules) {
  const struct {
    const char* what;
    Doc doc;                          // nr filled in below
    std::vector<std::string> authors; // this document's au records, in order
    std::string want;                 // the line without its key and last "|"
  } kCases[] = {
      // n1 has no au record while n10 has: the seek keeps the key's blanks.
      {"key prefix of another", {"", "J", "", "1", "2", "3"}, {}, "j|1|2|3||"},
      {"& with blank J9", {"", "ARTS & CRAFTS", "", "2001", "", ""}, {"Li, X"}, "|2001|||li x|"},
      {"blank source", {"", "", "ABBR", "2001", "", ""}, {}, "|2001||||"},
      {"several commas", {"", "A", "", "", "", ""}, {"Smith, J. R., Jr."}, "a||||smith j. r. jr.|"},
      {"first au record wins",
       {"", "A", "", "", "", ""}, {"First, A", "Second, B"}, "a||||first a|"},
      {"text copied as is", {"", "A", "", " 1999", "12-3", "117A"}, {}, "a| 1999|12-3|117A||"},
      {"bytes above 127 kept",
       {"", "REVUE D'\xC9TUDES", "", "", "", ""}, {"\xC9MILE, Z"}, "revue d'\xC9tudes||||\xC9mile z|"},
      {"leading blanks and bars kept",
       {"", "  A|B", "", "", "", ""}, {" O'Neil|, P"}, "  a|b|||| o'neil| p|"},
      {"& anywhere, J9 mixed case", {"", "X&Y", "Xy Abbr", "", "", ""}, {}, "xy abbr|||||"},
      {"key of ten", {"", "T", "", "", "", ""}, {"Tenth, T"}, "t||||tenth t|"},
  };
  RuntimeFixture f;
  std::vector<Doc> docs;
  std::vector<Author> authors;
  std::string want;
  for (size_t k = 0; k < std::size(kCases); ++k) {
    docs.push_back(kCases[k].doc);
    docs.back().nr = "n" + std::to_string(k + 1);
    want += "\r\n" + kCases[k].want + docs.back().nr + "|";
  }
  // au in reverse document order (each document's records in their own
  // order), so only the index finds a document's first author.
  for (size_t k = std::size(kCases); k-- > 0;) {
    for (const std::string& name : kCases[k].authors) authors.push_back({docs[k].nr, name});
  }
  // A later AU tag of "first au record wins" stands after every other.
  authors.push_back({docs[4].nr, "Again, Z"});
  want += "\x1A";
  EXPECT_EQ(ListOf(f, docs, authors), want);
}

}  // namespace
}  // namespace vellorin
