// The keyword split: the layouts of de, id and wc, the items and ordinals
// that the separator rule and the filled test give, the cut to the item
// width, and what the split leaves open and on disk.
#include "convert/keyword_split.h"

#include <gtest/gtest.h>

#include "convert/multiline_pass.h"

#include <memory>
#include <string>
#include <vector>

#include "convert/pass_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// au's layout, which de and id copy as it stands; its item width of 80 is what cuts a long DE or
// ID item. wc gets the same three fields with the item renamed WC and narrowed to 60, and the
// ordinal renamed WCNR.
const std::vector<FieldDef> kAuSchema = {{"NR", 'C', 8}, {"AU", 'C', 80}, {"AUNR", 'N', 4}};

// The three lists of one document of core.
struct Lists {
  std::string de, id, wc;
};

// One record of de, id or wc: key and item without trailing blanks.
struct Item {
  // Trimmed drops the trailing blanks that fill the field, so expected items are written without
  // them. The defaulted == lets EXPECT_EQ compare whole vectors, and the << below prints each
  // mismatch readably.
  std::string nr, item;
  int64_t ordinal;
  bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Item& i) {
  return out << "{" << i.nr << " | \"" << i.item << "\" | " << i.ordinal << "}";
}

// au with one author, and core with the documents n1, n2, ... holding
// `docs`.
void MakeSources(RuntimeFixture& f, const std::vector<Lists>& docs) {
  // au needs a record only because the split copies its layout; the raw "   1" fills the four-wide
  // AUNR field.
  TableEnv& env = f.rt->env();
  CreateTable(env, "au", kAuSchema, {{"n1", "Moller K", "   1"}});
  CreateCoreWithKeys(env, static_cast<int>(docs.size()));
  std::unique_ptr<Table> core = Table::Open(env, "core");
  ASSERT_NE(core, nullptr);
  const int de = core->FieldIndex("DE"), id = core->FieldIndex("ID"), wc = core->FieldIndex("WC");
  for (size_t k = 0; k < docs.size(); ++k) {
    // Records are numbered from 1, so docs[k] lands in record k+1, the one keyed n(k+1).
    core->GoTo(static_cast<int64_t>(k) + 1);
    core->PutRaw(de, docs[k].de);
    core->PutRaw(id, docs[k].id);
    core->PutRaw(wc, docs[k].wc);
  }
  core->Close();
}

// Reads the table from its first record in record order, so appends keep their walk order. A table
// that cannot be opened gives no items, and the test fails on a mismatch rather than crashing.
std::vector<Item> ReadItems(RuntimeFixture& f, const std::string& table, const char* item,
                            const char* ordinal) {
  std::vector<Item> items;
  std::unique_ptr<Table> t = Table::Open(f.rt->env(), table);
  if (t == nullptr) return items;
  for (; !t->Eof(); t->Skip()) {
    items.push_back({Trimmed(*t, "NR"), Trimmed(*t, item), static_cast<int64_t>(t->Num(t->FieldIndex(ordinal)).value())});
  }
  return items;
}

std::vector<FieldDef> FieldsOf(RuntimeFixture& f, const std::string& table) {
  std::unique_ptr<Table> t = Table::Open(f.rt->env(), table);
  return t == nullptr ? std::vector<FieldDef>{} : t->Fields();
}

// The size is asserted first so the loop below never indexes past either vector; every field must
// also have zero decimals.
void ExpectFields(const std::vector<FieldDef>& got, const std::vector<FieldDef>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(got[k].name, want[k].name);
    EXPECT_EQ(got[k].type, want[k].type) << want[k].name;
    EXPECT_EQ(got[k].width, want[k].width) << want[k].name;
    EXPECT_EQ(got[k].decimals, 0) << want[k].name;
  }
}

// An empty list gives no records, so de holds only n1's items and id only n2's. Ordinals restart
// at 1 for each document: n2's Acoustics is 1, not 3.
TEST(KeywordSplitTest, WorkedDocumentsGiveOneRecordPerItemInEachTable) {
  RuntimeFixture f;
  MakeSources(f, {{"citation analysis; journal maps; h index", "", "Acoustics; Agronomy"},
                  {"", "Bibliometrics; Citation", "Acoustics"}});
  SplitKeywords(*f.rt);
  f.rt->CloseAll();

  EXPECT_EQ(ReadItems(f, "de", "AU", "AUNR"),
            (std::vector<Item>{{"n1", "citation analysis", 1},
                               {"n1", "journal maps", 2},
                               {"n1", "h index", 3}}));
  EXPECT_EQ(ReadItems(f, "id", "AU", "AUNR"),
            (std::vector<Item>{{"n2", "Bibliometrics", 1}, {"n2", "Citation", 2}}));
  EXPECT_EQ(ReadItems(f, "wc", "WC", "WCNR"),
            (std::vector<Item>{{"n1", "Acoustics", 1}, {"n1", "Agronomy", 2},
                               {"n2", "Acoustics", 1}}));
  ExpectFields(FieldsOf(f, "de"), kAuSchema);
  ExpectFields(FieldsOf(f, "id"), kAuSchema);
  ExpectFields(FieldsOf(f, "wc"), {{"NR", 'C', 8}, {"WC", 'C', 60}, {"WCNR", 'N', 4}});
}

// Traced cases, with the separator step of 2. In "alpha;beta; gamma" the step skips the 'b' and
// gives "eta". In "alpha;;beta" it skips the second ';'. In "alpha;  beta" the rest " beta" starts
// with a blank, so this last item fails the filled test and is dropped. " beta" survives in the
// next case because only the last item is tested. " alpha" fails the test as a whole list and
// yields nothing.
TEST(KeywordSplitTest, SeparatorAndFilledRules) {
  const std::string long_item(90, 'k');
  const struct {
    std::string list;
    std::vector<std::string> items;  // in ordinal order 1, 2, ...
  } kCases[] = {
      {"", {}},
      {"   ", {}},
      {" alpha", {}},
      {"\x01" "alpha; beta", {}},
      {"alpha", {"alpha"}},
      {"alpha;", {"alpha"}},
      {"alpha; ", {"alpha"}},
      {"alpha; ; beta", {"alpha", "", "beta"}},
      {"alpha;beta; gamma", {"alpha", "eta", "gamma"}},
      {"alpha;  beta", {"alpha"}},
      {"alpha;  beta; gamma", {"alpha", " beta", "gamma"}},
      {"alpha; \x01" "beta", {"alpha"}},
      {"alpha;;beta", {"alpha", "beta"}},
      {"sci|||  ence; law", {"sci|||  ence", "law"}},
      {"alpha; bet|||", {"alpha", "bet|||"}},
      {long_item, {long_item.substr(0, 80)}},
      {long_item + "; x", {long_item.substr(0, 80), "x"}},
      // The character after a separator at the field's last but one
      // position is skipped and nothing remains.
      {std::string(252, 'a') + ";b", {std::string(80, 'a')}},
  };
  // One document per case, with only DE filled, so case k becomes document n(k+1).
  std::vector<Lists> docs;
  for (const auto& c : kCases) docs.push_back({c.list, "", ""});
  RuntimeFixture f;
  MakeSources(f, docs);
  SplitKeywords(*f.rt);
  f.rt->CloseAll();

  std::vector<Item> want;
  // A case with no items adds nothing, so its document leaves no trace in the expected list.
  for (size_t k = 0; k < std::size(kCases); ++k) {
    const std::string key = "n" + std::to_string(k + 1);
    for (size_t i = 0; i < kCases[k].items.size(); ++i) {
      want.push_back({key, kCases[k].items[i], static_cast<int64_t>(i) + 1});
    }
  }
  // Documents follow in core order, so each case's records stand together.
  EXPECT_EQ(ReadItems(f, "de", "AU", "AUNR"), want);
}

// The 70-character category is cut to wc's 60, while de and id keep their 80-wide item field.
TEST(KeywordSplitTest, EachListGoesToItsOwnTableCutToItsWidth) {
  const std::string long_item(70, 'c');
  RuntimeFixture f;
  MakeSources(f, {{"de one", "id one; id two", long_item + "; Law"}});
  SplitKeywords(*f.rt);
  f.rt->CloseAll();

  EXPECT_EQ(ReadItems(f, "de", "AU", "AUNR"), (std::vector<Item>{{"n1", "de one", 1}}));
  EXPECT_EQ(ReadItems(f, "id", "AU", "AUNR"),
            (std::vector<Item>{{"n1", "id one", 1}, {"n1", "id two", 2}}));
  EXPECT_EQ(ReadItems(f, "wc", "WC", "WCNR"),
            (std::vector<Item>{{"n1", long_item.substr(0, 60), 1}, {"n1", "Law", 2}}));
}

// The multi-line pass over `lines` with `documents` keyed core records,
// then the split, as the conversion runs them.
void JoinThenSplit(RuntimeFixture& f, const std::vector<Line>& lines, int documents) {
  // au, af and em are made empty with au's layout before the multi-line pass; the split then
  // copies au's layout for de and id.
  TableEnv& env = f.rt->env();
  CreateLineTable(env, lines);
  CreateCoreWithKeys(env, documents);
  for (const char* name : {"au", "af", "em"}) CreateTable(env, name, kAuSchema, {});
  RunMultiLinePass(*f.rt);
  SplitKeywords(*f.rt);
  f.rt->CloseAll();
}

// "<stem> 01", "<stem> 02", ... from `first` to `last`.
std::vector<std::string> Numbered(const std::string& stem, int first, int last) {
  // Numbers below 10 are zero-padded so every item of a stem has one length. "author keyword 01"
  // is 17 characters, so fourteen joined with "; " take 14×17 + 13×2 = 264.
  std::vector<std::string> items;
  for (int k = first; k <= last; ++k) {
    items.push_back(stem + (k < 10 ? " 0" : " ") + std::to_string(k));
  }
  return items;
}

std::string Joined(const std::vector<std::string>& items) {
  // Puts "; " between items and none after the last; no items give an empty list.
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : "; ") + item;
  return list;
}

// Lists that run past core's 254-character fields, over continuation lines
// as the exports wrap them: each line ends with a separator and the next
// item begins the next line. Every item is split from the whole list, by
// the same rules as a list that fits, and only an item longer than its
// field is cut. The first fourteen items take 264 characters.
TEST(KeywordSplitTest, ListsLongerThanTheirFieldAreSplitWhole) {
  // head and middle each hold seven items and a closing ';': 7×17 + 6×2 + 1 = 132 characters.
  // Together they pass core's 254, so these items must come from the whole list.
  const std::vector<std::string> fill = Numbered("author keyword", 1, 14);
  const std::string head = Joined({fill.begin(), fill.begin() + 7}) + ";";
  const std::string middle = Joined({fill.begin() + 7, fill.end()}) + ";";
  // The expected items of a document whose long list ends with `tail`: the fourteen fill items,
  // then the tail.
  const auto plus = [&fill](std::vector<std::string> tail) {
    std::vector<std::string> items = fill;
    items.insert(items.end(), tail.begin(), tail.end());
    return items;
  };
  // "water adsorption 01" is 19 characters, so twenty joined take 20×19 + 19×2 = 418, the count
  // the first case names.
  const std::vector<std::string> words = Numbered("water adsorption", 1, 20);
  const std::string long_item(100, 'q'), category(70, 'c');
  const struct {
    const char* name;
    std::vector<Line> lines;
    const char* table;
    std::vector<std::vector<std::string>> want;  // each document's items
  } kCases[] = {
      {"418 characters over two continuation lines",
       {{"PT ", "J"},
        {"DE ", Joined({words.begin(), words.begin() + 8}) + ";"},
        {"   ", Joined({words.begin() + 8, words.begin() + 16}) + ";"},
        {"   ", Joined({words.begin() + 16, words.end()})}},
       "de", {words}},
      {"an item longer than its field past the cut",
       {{"PT ", "J"}, {"DE ", head}, {"   ", middle}, {"   ", long_item + "; last"}},
       "de", {plus({long_item.substr(0, 80), "last"})}},
      {"separator step, blank item, end separator past the cut",
       {{"PT ", "J"}, {"DE ", head}, {"   ", middle}, {"   ", "alpha;beta; ; gamma;"}},
       "de", {plus({"alpha", "eta", "", "gamma"})}},
      {"a last item that is not filled past the cut",
       {{"PT ", "J"}, {"DE ", head}, {"   ", middle}, {"   ", "alpha;  beta"}},
       "de", {plus({"alpha"})}},
      {"ID the same way",
       {{"PT ", "J"}, {"ID ", head}, {"   ", middle}, {"   ", "ZETA"}}, "id",
       {plus({"ZETA"})}},
      {"WC the same way, cut to 60",
       {{"PT ", "J"}, {"WC ", head}, {"   ", middle}, {"   ", category + "; Law"}}, "wc",
       {plus({category.substr(0, 60), "Law"})}},
      {"a later group that fits replaces a long one",
       {{"PT ", "J"}, {"DE ", head}, {"   ", middle}, {"   ", "x"}, {"DE ", "alpha; beta"}},
       "de", {{"alpha", "beta"}}},
      {"a later long group replaces one that fits",
       {{"PT ", "J"}, {"DE ", "alpha; beta"}, {"DE ", head}, {"   ", middle}, {"   ", "x"}},
       "de", {plus({"x"})}},
      {"a long list belongs to its own document only",
       {{"PT ", "J"},
        {"DE ", head},
        {"   ", middle},
        {"   ", "x"},
        {"PT ", "J"},
        {"DE ", "alpha; beta"}},
       "de", {plus({"x"}), {"alpha", "beta"}}},
  };
  // Each case gets a fresh fixture. core gets one keyed record per expected document, so "n1",
  // "n2", ... match the order of `want`.
  for (const auto& c : kCases) {
    RuntimeFixture f;
    JoinThenSplit(f, c.lines, static_cast<int>(c.want.size()));
    std::vector<Item> want;
    for (size_t d = 0; d < c.want.size(); ++d) {
      for (size_t k = 0; k < c.want[d].size(); ++k) {
        want.push_back({"n" + std::to_string(d + 1), c.want[d][k], static_cast<int64_t>(k) + 1});
      }
    }
    // de and id keep au's AU/AUNR fields; only wc has WC/WCNR.
    const bool categories = std::string(c.table) == "wc";
    EXPECT_EQ(ReadItems(f, c.table, categories ? "WC" : "AU", categories ? "WCNR" : "AUNR"), want)
        << c.name;
  }
}

TEST(KeywordSplitTest, LeavesWcAndCoreOpenTempHoldingWcLayoutAndOlderTablesReplaced) {
  RuntimeFixture f;
  MakeSources(f, {{"alpha", "beta", "Law"}});
  TableEnv& env = f.rt->env();
  // Stale de and wc tables, and old sc.dbf and temp.dbf files, are set up to show that the split
  // replaces or erases them rather than appending to them.
  CreateTable(env, "de", kAuSchema, {{"n9", "stale", "   1"}});
  CreateTable(env, "wc", kAuSchema, {{"n9", "stale", "   1"}});
  f.dir.Write("sc.dbf", "old");
  f.dir.Write("temp.dbf", "old");
  const std::string au_before = f.dir.Read("au.dbf");
  const std::string core_before = f.dir.Read("core.dbf");

  SplitKeywords(*f.rt);

  WorkAreas& areas = f.rt->areas();
  ASSERT_NE(areas.At(1), nullptr);
  EXPECT_EQ(areas.At(1)->Alias(), "WC");
  ASSERT_NE(areas.At(2), nullptr);
  EXPECT_EQ(areas.At(2)->Alias(), "CORE");
  // The walk over core runs to the end and core is left standing there.
  EXPECT_TRUE(areas.At(2)->Eof());
  // The areas where de and id were split are closed again, so every area from 3 up is empty.
  for (int area = 3; area <= WorkAreas::kMaxAreas; ++area) EXPECT_EQ(areas.At(area), nullptr);
  f.rt->CloseAll();

  EXPECT_FALSE(f.dir.Has("sc.dbf"));
  // au and core are only read, so their bytes are unchanged.
  EXPECT_EQ(f.dir.Read("au.dbf"), au_before);
  EXPECT_EQ(f.dir.Read("core.dbf"), core_before);
  EXPECT_EQ(ReadItems(f, "de", "AU", "AUNR"), (std::vector<Item>{{"n1", "alpha", 1}}));
  EXPECT_EQ(ReadItems(f, "wc", "WC", "WCNR"), (std::vector<Item>{{"n1", "Law", 1}}));

  std::unique_ptr<Table> temp = Table::Open(env, "temp");
  ASSERT_NE(temp, nullptr);
  std::vector<std::string> rows;
  for (; !temp->Eof(); temp->Skip()) {
    // FIELD_LEN and FIELD_DEC are taken raw, keeping their leading blanks. A width of 8 and 0
    // decimals thus read "  8  0".
    rows.push_back(Trimmed(*temp, "FIELD_NAME") + " " + Trimmed(*temp, "FIELD_TYPE") +
                   std::string(temp->Raw(temp->FieldIndex("FIELD_LEN"))) +
                   std::string(temp->Raw(temp->FieldIndex("FIELD_DEC"))));
  }
  // temp is the structure table that MakeCategories edited: its second row is renamed WC and
  // narrowed to 60, its third renamed WCNR.
  EXPECT_EQ(rows, (std::vector<std::string>{"NR C  8  0", "WC C 60  0", "WCNR N  4  0"}));
}

}  // namespace
}  // namespace vellorin
