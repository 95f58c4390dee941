// The category profile: the list's order, which category a wc text counts
// on (the prefix rule and its first-listed-name-wins order), wc10.dbf as
// left on disk, and wc10.vec byte for byte.
#include "categories/category_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "categories/category_list.h"
#include "convert/pass_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// Width of the SC field and of the sc.ntx keys; the list must stay ascending when padded to it.
constexpr size_t kKeyWidth = 60;

// wc with one record per text, all of document n1.
void MakeWc(RuntimeFixture& f, const std::vector<std::string>& texts) {
  std::vector<std::vector<std::string>> rows;
  for (size_t k = 0; k < texts.size(); ++k) {
    const std::string ordinal = std::to_string(k + 1);
    // WCNR is right-aligned in four characters, so the first text gets "   1".
    rows.push_back({"n1", texts[k], std::string(4 - ordinal.size(), ' ') + ordinal});
  }
  CreateTable(f.rt->env(), "wc", {{"NR", 'C', 8}, {"WC", 'C', 60}, {"WCNR", 'N', 4}}, rows);
}

// The stored NUMBER of each wc10 record, in record order.
std::vector<std::string> StoredNumbers(RuntimeFixture& f) {
  std::vector<std::string> numbers;
  std::unique_ptr<Table> wc10 = Table::Open(f.rt->env(), "wc10");
  // A missing wc10 yields an empty vector, which then differs from any expected list.
  if (wc10 == nullptr) return numbers;
  for (; !wc10->Eof(); wc10->Skip()) {
    numbers.emplace_back(wc10->Raw(wc10->FieldIndex("NUMBER")));
  }
  return numbers;
}

// NUMBER as it should be stored: the counts on their records (1-based),
// six blanks elsewhere.
std::vector<std::string> WantNumbers(const std::map<int, int>& counts) {
  // Records that received no count keep six blanks; a count of 3 is stored as "     3".
  std::vector<std::string> numbers(kCategoryCount, "      ");
  for (const auto& [record, count] : counts) {
    const std::string digits = std::to_string(count);
    numbers[static_cast<size_t>(record) - 1] = std::string(6 - digits.size(), ' ') + digits;
  }
  return numbers;
}

std::string WantVector(const std::map<int, int>& counts) {
  // Each line is written with its break first, so the file opens with CR LF; the trailing CR LF
  // and the end-of-file byte close it. With no counts that is 15 + 224 × 3 + 3 = 690 bytes.
  std::string bytes = "\r\n*Vertices 224";
  for (size_t k = 1; k <= kCategoryCount; ++k) {
    const auto it = counts.find(static_cast<int>(k));
    bytes += "\r\n" + std::to_string(it == counts.end() ? 0 : it->second);
  }
  return bytes + "\r\n\x1a";
}

// The record (1-based) that each of `texts` counts on, one run per text;
// 0 when it counts nowhere.
int CountedOn(const std::string& text) {
  // A fresh fixture per text keeps counts from earlier texts out of the search for "     1".
  RuntimeFixture f;
  MakeWc(f, {text});
  WriteCategoryProfile(*f.rt);
  const std::vector<std::string> numbers = StoredNumbers(f);
  const auto it = std::find(numbers.begin(), numbers.end(), "     1");
  return it == numbers.end() ? 0 : static_cast<int>(it - numbers.begin()) + 1;
}

TEST(CategoryListTest, AscendingEvenWhenPaddedAndPrefixNamesStandFirst) {
  EXPECT_EQ(kCategoryNames.front(), "ACOUSTICS");
  EXPECT_EQ(kCategoryNames[106], "INFORMATION SCIENCE & LIBRARY SCIENCE");
  EXPECT_EQ(kCategoryNames.back(), "ZOOLOGY");
  size_t longest = 0;
  for (size_t k = 0; k < kCategoryCount; ++k) {
    const std::string_view name = kCategoryNames[k];
    longest = std::max(longest, name.size());
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ &,'"), std::string_view::npos)
        << name;
    if (k == 0) continue;
    const std::string_view before = kCategoryNames[k - 1];
    // Both raw and padded order are checked, since the lookup searches the padded keys and relies
    // on them being ascending.
    EXPECT_LT(before, name) << k;
    std::string padded_before(before), padded(name);
    padded_before.resize(kKeyWidth, ' ');
    padded.resize(kKeyWidth, ' ');
    EXPECT_LT(padded_before, padded) << name;
  }
  EXPECT_EQ(longest, 48u);

  // A name that begins others stands directly before all of them.
  std::vector<std::string_view> prefixes;
  // For each name, the names it begins must follow directly and none may appear later, which lets
  // the lower-bound search land on the shortest matching name first.
  for (size_t k = 0; k + 1 < kCategoryCount; ++k) {
    const std::string_view name = kCategoryNames[k];
    size_t next = k + 1;
    while (next < kCategoryCount && kCategoryNames[next].starts_with(name)) ++next;
    if (next > k + 1) prefixes.push_back(name);
    for (size_t j = next; j < kCategoryCount; ++j) {
      EXPECT_FALSE(kCategoryNames[j].starts_with(name)) << kCategoryNames[j];
    }
  }
  EXPECT_EQ(prefixes, (std::vector<std::string_view>{"BUSINESS", "GEOGRAPHY", "HISTORY",
                                                      "MATHEMATICS", "PSYCHOLOGY",
                                                      "TRANSPORTATION"}));
}

TEST(CategoryProfileTest, WorkedExampleCountsAndVector) {
  RuntimeFixture f;
  MakeWc(f, {"Information Science & Library Science", "Computer Science, Information Systems",
             "Information Science & Library Science", "Business", "Engineering", "", "Art"});
  WriteCategoryProfile(*f.rt);

  // "Information Science & Library Science" twice gives record 107, "Computer Science, Information
  // Systems" 39, "Business" 22, "Engineering" 61, the empty text the first record, and "Art"
  // counts nowhere.
  const std::map<int, int> counts = {{1, 1}, {22, 1}, {39, 1}, {61, 1}, {107, 2}};
  EXPECT_EQ(StoredNumbers(f), WantNumbers(counts));
  EXPECT_EQ(f.dir.Read("wc10.vec"), WantVector(counts));

  std::unique_ptr<Table> wc10 = Table::Open(f.rt->env(), "wc10");
  ASSERT_NE(wc10, nullptr);
  ASSERT_EQ(wc10->RecCount(), 224);
  ASSERT_EQ(wc10->FieldCount(), 2);
  EXPECT_EQ(wc10->Field(0).name, "SC");
  EXPECT_EQ(wc10->Field(0).width, 60);
  EXPECT_EQ(wc10->Field(1).name, "NUMBER");
  EXPECT_EQ(wc10->Field(1).type, 'N');
  EXPECT_EQ(wc10->Field(1).width, 6);
  EXPECT_EQ(wc10->Field(1).decimals, 0);
  // Record k + 1 holds name k, and no record is left deleted.
  for (size_t k = 0; k < kCategoryCount; ++k, wc10->Skip()) {
    EXPECT_EQ(Trimmed(*wc10, "SC"), kCategoryNames[k]);
    EXPECT_FALSE(wc10->Deleted());
  }
  EXPECT_TRUE(f.dir.Has("sc.ntx"));
}

TEST(CategoryProfileTest, EmptyWcGivesBlankCountsAndA690ByteVector) {
  RuntimeFixture f;
  MakeWc(f, {});
  WriteCategoryProfile(*f.rt);
  EXPECT_EQ(StoredNumbers(f), WantNumbers({}));
  const std::string vec = f.dir.Read("wc10.vec");
  EXPECT_EQ(vec.size(), 690u);
  EXPECT_EQ(vec, WantVector({}));
}

// Texts are upper-cased before matching, so case never matters, but a missing blank, a leading
// blank, a byte outside the list's letters, or text running past the end of a name all leave a
// text on no category.
TEST(CategoryProfileTest, TextCountsOnTheFirstListedNameItBegins) {
  const struct {
    std::string text;
    int record;  // 0: nowhere
  } kCases[] = {
      {"Business", 22},
      {"Business, Finance", 23},
      {"Psychology", 179},
      {"Psych", 178},
      {"Geography", 89},
      {"Transportation", 215},
      {"Mathematics, Applied", 126},
      {"MATHEMATICS, APPLIED", 126},
      {"MATHEMATICS,APPLIED", 0},
      {"Engineering", 61},
      {"Computer Science", 36},
      {"", 1},
      {"acoustics", 1},
      {" Acoustics", 0},
      {"Women's Studies", 223},
      {"Zoology", 224},
      {"Art", 0},
      {"\xe9" "cology", 0},
      {"MATERIALS SCIENCE, CHARACTERIZATION & TESTING XYZ", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(CountedOn(c.text), c.record) << '"' << c.text << '"';
}

// "Default" on the missing wc leaves its work area empty: the walk over
// it fails with "Workarea not in use" (Quit only), before any count or the
// vector.
TEST(CategoryProfileTest, MissingWcAfterDefaultCountsNothing) {
  RuntimeFixture f;
  // The keys answer the prompts in turn: d chooses Default for the missing wc and q quits at the
  // failure that follows.
  f.keys.Type("dq");
  try {
    WriteCategoryProfile(*f.rt);
    FAIL() << "no failure";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.error_text, "\r\nError DBCMD/2001  Workarea not in use: DBGOTOP\r\n");
  }
  // The profile never reached its own clear-all, so the test closes the tables before reading
  // wc10.
  f.rt->CloseAll();
  EXPECT_EQ(f.keys.pending(), 0u);
  // wc10 was made before the failure, so it is left with all 224 counts blank.
  EXPECT_EQ(StoredNumbers(f), WantNumbers({}));
  EXPECT_FALSE(f.dir.Has("wc10.vec"));
}

TEST(CategoryProfileTest, EveryWcRecordCountsAgain) {
  RuntimeFixture f;
  MakeWc(f, {"Law", "Law", "Zoology", "Law"});
  WriteCategoryProfile(*f.rt);
  EXPECT_EQ(StoredNumbers(f), WantNumbers({{111, 3}, {224, 1}}));
}

TEST(CategoryProfileTest, EndsWithEverythingClosedAndTheStructureTableOnDisk) {
  RuntimeFixture f;
  MakeWc(f, {"Law"});
  // A longer wc10.vec already on disk must be replaced, not appended to or partly overwritten.
  f.dir.Write("wc10.vec", std::string(2000, 'x'));
  WriteCategoryProfile(*f.rt);

  for (int area = 1; area <= WorkAreas::kMaxAreas; ++area) {
    EXPECT_EQ(f.rt->areas().At(area), nullptr) << "area " << area;
  }
  // The closing clear-all empties every work area and leaves area 1 selected.
  EXPECT_EQ(f.rt->areas().CurrentArea(), 1);
  EXPECT_FALSE(f.rt->channels().alternate_on());
  EXPECT_FALSE(f.rt->channels().alternate_has_file());
  EXPECT_EQ(f.dir.Read("wc10.vec"), WantVector({{111, 1}}));

  std::unique_ptr<Table> temp = Table::Open(f.rt->env(), "temp");
  ASSERT_NE(temp, nullptr);
  std::vector<std::string> rows;
  for (; !temp->Eof(); temp->Skip()) {
    // substr(1) drops each record's leading flag byte so only the field bytes are compared.
    rows.push_back(std::string(temp->Record().substr(1)));
  }
  // FIELD_NAME C10, FIELD_TYPE C1, FIELD_LEN N3, FIELD_DEC N3 never written.
  EXPECT_EQ(rows, (std::vector<std::string>{"sc        c 60   ", "number    n  6   "}));
}

}  // namespace
}  // namespace vellorin
