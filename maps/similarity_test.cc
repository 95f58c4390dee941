// The co-occurrence, cosine and statistics stage on small matrices: the
// tables it leaves, the statistics and their screen, the ratio tracking,
// the zero-column abort and the counts that do not fit their fields.
#include "maps/similarity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "maps/similarity_test_support.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// Each test gets a fresh RuntimeFixture, and `main_` opens a MAIN procedure frame on its runtime.
// `main_` is declared after `f`, so `f.rt` already exists when the frame is built.
class SimilarityTest : public ::testing::Test {
 protected:
  Runtime& rt() { return *f.rt; }
  // The screen row without trailing blanks. For an all-blank row, find_last_not_of gives npos,
  // npos + 1 wraps to 0, and the result is "".
  std::string Row(int row) {
    std::string text = f.console.screen().RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Uses the cosine field's form (width 10, 6 decimals), so results compare as text at that
  // precision.
  static std::string Fixed6(const Number& n) { return LTrim(FormatNumber(n.value(), 10, 6)); }
  // The state a clear-all or close-all leaves: areas 1 to 3 empty, area 1 selected and no
  // variables.
  void ExpectNothingOpen() {
    for (int area = 1; area <= 3; ++area) EXPECT_EQ(rt().areas().At(area), nullptr) << area;
    EXPECT_EQ(rt().areas().CurrentArea(), 1);
    EXPECT_TRUE(rt().vars().All().empty());
  }

  RuntimeFixture f;
  Runtime::Procedure main_{*f.rt, "MAIN"};
};

// Column sums s are 1, 4, 2 and q are 1, 4, 2, so the ratios s/sqrt(q) are 1, 2 and sqrt(2). That
// gives h1=sqrt(2), h2=2, h4=1, h5=sqrt(2), so tammo = 2*sqrt(2)/4 = 0.707107 and tammo_min =
// sqrt(2)/4 = 0.353553.
TEST_F(SimilarityTest, ThreeJournalsEndToEndWithTheStatisticsScreen) {
  WriteMatrix(rt(), 3, {{1, 1, 0}, {0, 1, 1}, {0, 1, 1}, {0, 1, 0}});
  rt().Assign("VTHRESH", Number::WithForm(0.0, 10, 1));  // released by the clear-all
  CosineStatistics stats;
  ASSERT_TRUE(ComputeSimilarity(rt(), &stats));
  ExpectNothingOpen();
  // The cosine decimals set while the tables are made stay in force after the run.
  EXPECT_EQ(rt().decimals(), 6);

  // The fifth record is the sum-of-squares record (q = 1, 4, 2); zero cells stay blank, as in the
  // matrix.
  EXPECT_EQ(StoredCells(rt(), "matrix2"),
            (Grid{{"1", "1", ""}, {"", "1", "1"}, {"", "1", "1"}, {"", "1", ""}, {"1", "4", "2"}}));
  // The diagonal is never written, but a pair with no shared document is written as 0.
  EXPECT_EQ(StoredCells(rt(), "coocc"), (Grid{{"", "1", "0"}, {"1", "", "2"}, {"0", "2", ""}}));
  // The cosines are 1/sqrt(1*4) = 0.5 and 2/sqrt(4*2) = 0.707107. Their ordered sum 2.414214 over
  // 3*2 pairs gives the mean 0.402369, and over the 4 positive cells gives mean2 0.603553.
  EXPECT_EQ(StoredCells(rt(), "cosine"), (Grid{{"0.000000", "0.500000", "0.000000"},
                                              {"0.500000", "0.000000", "0.707107"},
                                              {"0.000000", "0.707107", "0.000000"}}));
  // temp keeps the widened structure rows, each field 10 wide with 6 decimals.
  EXPECT_EQ(StoredCells(rt(), "temp"),
            (Grid{{"V1", "N", "10", "6"}, {"V2", "N", "10", "6"}, {"V3", "N", "10", "6"}}));
  EXPECT_EQ(Fixed6(stats.mean), "0.402369");
  EXPECT_EQ(Fixed6(stats.mean2), "0.603553");
  EXPECT_EQ(Fixed6(stats.tammo), "0.707107");
  EXPECT_EQ(Fixed6(stats.tammo_min), "0.353553");

  // With the console channel off, the Says still reach the screen but the key-wait prompt does
  // not, so row 23 stays blank.
  rt().channels().SetConsole("off");  // as the network files leave it
  f.keys.Type("x");
  ShowStatistics(rt(), stats);
  EXPECT_EQ(Row(10), "     The mean of the cosine of the lower triangle is  :  0.402");
  EXPECT_EQ(Row(11), "     but when the zeros are not included (cosine > 0) :  0.604");
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(Row(13), "     Pearson's r = 0 for  0.354 < cosine < 0.707");
  // Read without Row's trimming, so the message's trailing blank is checked too.
  EXPECT_EQ(f.console.screen().RowText(14).substr(0, 42),
            "     (Tammo & Kestervoort, JASIST, 2009.) ");
  for (int row : {15, 16, 17, 23}) EXPECT_EQ(Row(row), "") << row;  // the prompt went nowhere
  EXPECT_EQ(f.console.Row(), 16);
  EXPECT_EQ(f.console.Col(), 5);
  EXPECT_EQ(f.keys.pending(), 0u);
  ExpectNothingOpen();
}

// The single ratio 3/sqrt(5) fills h1 and h4 only, so each product has a 0 factor and both tammo
// values are 0. The means divide by n(n-1) = 0 and by zero positive cosines, and show as 0.000.
TEST_F(SimilarityTest, OneJournalGivesZerosEverywhere) {
  WriteMatrix(rt(), 1, {{2}, {1}});
  CosineStatistics stats;
  ASSERT_TRUE(ComputeSimilarity(rt(), &stats));
  EXPECT_EQ(StoredCells(rt(), "matrix2"), (Grid{{"2"}, {"1"}, {"5"}}));
  EXPECT_EQ(StoredCells(rt(), "coocc"), (Grid{{""}}));
  EXPECT_EQ(StoredCells(rt(), "cosine"), (Grid{{"0.000000"}}));
  f.keys.Type(" ");
  ShowStatistics(rt(), stats);
  EXPECT_EQ(Row(10).substr(57), "0.000");
  EXPECT_EQ(Row(11).substr(57), "0.000");
  EXPECT_EQ(Row(13), "     Pearson's r = 0 for  0.000 < cosine < 0.000");
}

// Columns 3 and 4 give C = 1*2 + 2*4 = 10, with q = 5 and 20, so the cosine is 10/sqrt(100) = 1.
TEST_F(SimilarityTest, NoSharedDocumentsAndProportionalColumns) {
  // Journals 1 and 2 never share a document; 3 and 4 are proportional.
  WriteMatrix(rt(), 4, {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 2}, {0, 0, 2, 4}});
  CosineStatistics stats;
  ASSERT_TRUE(ComputeSimilarity(rt(), &stats));
  const Grid cosine = StoredCells(rt(), "cosine");
  EXPECT_EQ(cosine[0], (std::vector<std::string>{"0.000000", "0.000000", "0.000000", "0.000000"}));
  EXPECT_EQ(cosine[2][3], "1.000000");
  EXPECT_EQ(cosine[3][2], "1.000000");
  EXPECT_EQ(Fixed6(stats.mean2), "1.000000");  // the one positive pair, counted twice
  EXPECT_EQ(Fixed6(stats.mean), "0.166667");   // 2 of 12 ordered pairs
}

// Setting the cell d % 30 of each of the 200 rows to 1 gives every column a nonzero q. Cells are
// at most 3, so a count is at most 200*9 = 1800 and fits its field.
TEST_F(SimilarityTest, RandomMatrixMatchesTheDefiningSums) {
  constexpr int kJournals = 30;
  std::mt19937 random(5);
  std::vector<std::vector<int>> rows(200, std::vector<int>(kJournals, 0));
  for (size_t d = 0; d < rows.size(); ++d) {
    for (int c = static_cast<int>(random() % 5); c > 0; --c) {
      rows[d][random() % kJournals] = static_cast<int>(random() % 4);
    }
    rows[d][d % kJournals] = 1;  // no zero column
  }
  WriteMatrix(rt(), kJournals, rows);
  CosineStatistics stats;
  ASSERT_TRUE(ComputeSimilarity(rt(), &stats));

  const auto sum = [&](int i, int j) {
    double total = 0;
    for (const auto& row : rows) total += row[static_cast<size_t>(i)] * row[static_cast<size_t>(j)];
    return total;
  };
  Grid coocc(kJournals, std::vector<std::string>(kJournals, ""));
  Grid cosine(kJournals, std::vector<std::string>(kJournals, "0.000000"));
  double all = 0;
  for (int i = 0; i < kJournals; ++i) {
    for (int j = 0; j < kJournals; ++j) {
      if (i == j) continue;
      const double cos = sum(i, j) / std::sqrt(sum(i, i) * sum(j, j));
      all += cos;
      coocc[static_cast<size_t>(i)][static_cast<size_t>(j)] =
          std::to_string(static_cast<int>(sum(i, j)));
      cosine[static_cast<size_t>(i)][static_cast<size_t>(j)] = LTrim(FormatNumber(cos, 10, 6));
    }
  }
  EXPECT_EQ(StoredCells(rt(), "coocc"), coocc);
  EXPECT_EQ(StoredCells(rt(), "cosine"), cosine);
  EXPECT_EQ(Fixed6(stats.mean), LTrim(FormatNumber(all / (kJournals * (kJournals - 1)), 10, 6)));
}

// The last case traced: 5 fills h1 and h4, 1 fills h2 and h5, then 4 replaces h2 and h4. After
// that, 3 and then 2 each replace h4, leaving 5, 4, 2, 1.
TEST(RatioExtremesTest, TiesAndReplacements) {
  static const struct {
    std::vector<double> ratios;
    double h1, h2, h4, h5;
  } kCases[] = {
      {{}, 0, 0, 0, 0},
      {{3}, 3, 0, 3, 0},
      {{1, 2, 1.5}, 1.5, 2, 1, 1.5},                 // between the two smallest
      {{1, 2, std::sqrt(2.0)}, std::sqrt(2.0), 2, 1, std::sqrt(2.0)},
      {{1, 2, 1}, 1, 2, 1, 1},                       // equal to min(h1, h2): no change
      {{1, 2, 2}, 2, 2, 1, 2},                       // equal to max(h4, h5): no change
      {{2, 2, 3}, 3, 2, 2, 2},                       // h1 = h2: a greater one replaces h1
      {{2, 2, 1}, 2, 2, 2, 1},                       // h4 = h5: a smaller one replaces h5
      {{5, 1, 4, 3, 2}, 5, 4, 2, 1},
  };
  for (const auto& c : kCases) {
    RatioExtremes r;
    for (double h : c.ratios) r.Add(h);
    EXPECT_EQ(r.h1, c.h1) << ::testing::PrintToString(c.ratios);
    EXPECT_EQ(r.h2, c.h2) << ::testing::PrintToString(c.ratios);
    EXPECT_EQ(r.h4, c.h4) << ::testing::PrintToString(c.ratios);
    EXPECT_EQ(r.h5, c.h5) << ::testing::PrintToString(c.ratios);
  }
}

// Column 16 (0-based), named V17, is never filled. The q values before it are stored, nothing
// after it is, and coocc and cosine keep only their blank records.
TEST_F(SimilarityTest, ZeroColumnNamesItsFieldAndStopsTheRun) {
  constexpr int kColumns = 40;
  std::vector<std::vector<int>> rows(3, std::vector<int>(kColumns, 0));
  for (int k = 0; k < kColumns; ++k) {
    if (k != 16) rows[static_cast<size_t>(k % 3)][static_cast<size_t>(k)] = 1;
  }
  WriteMatrix(rt(), kColumns, rows);
  f.keys.Type("z");
  CosineStatistics stats;
  EXPECT_FALSE(ComputeSimilarity(rt(), &stats));
  EXPECT_EQ(Row(10), "     The sumtotal of one of the variables (columns) adds up to zero.");
  EXPECT_EQ(Row(11), "     This can generate problems in the analysis;");
  EXPECT_EQ(Row(12), "     the program execution is therefore interrupted");
  EXPECT_EQ(Row(13), "     and the results will be incomplete.");
  EXPECT_EQ(Row(16), "     The problem is generated by the variable named V17");
  EXPECT_EQ(Row(17), "     Please, return after correction of the problem in the input file.");
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Row(23), "Press any key to continue...z");
  ExpectNothingOpen();

  const Grid matrix2 = StoredCells(rt(), "matrix2");
  ASSERT_EQ(matrix2.size(), 4u);
  std::vector<std::string> squares(kColumns, "");
  for (int k = 0; k < 16; ++k) squares[static_cast<size_t>(k)] = "1";
  EXPECT_EQ(matrix2[3], squares);
  const Grid blank(kColumns, std::vector<std::string>(kColumns, ""));
  EXPECT_EQ(StoredCells(rt(), "coocc"), blank);
  EXPECT_EQ(StoredCells(rt(), "cosine"), blank);
}

// With no document rows every q is 0, so the abort names the first column, and matrix2 holds only
// its blank sum-of-squares record.
TEST_F(SimilarityTest, MatrixWithoutRowsStopsAtTheFirstColumn) {
  WriteMatrix(rt(), 3, {});
  f.keys.Type("\r");
  CosineStatistics stats;
  EXPECT_FALSE(ComputeSimilarity(rt(), &stats));
  EXPECT_EQ(Row(16), "     The problem is generated by the variable named V1");
  EXPECT_EQ(StoredCells(rt(), "matrix2"), (Grid{{"", "", ""}}));
}

// The fieldless matrix makes the open of temp fail. The "d" answers its box, and the run then
// gives up without making temp.dbf or coocc.dbf.
TEST_F(SimilarityTest, NoJournalGivesUpAfterTheFailedOpen) {
  WriteMatrix(rt(), 0, {});
  f.keys.Type("d");  // Default in the box for temp.dbf
  CosineStatistics stats;
  EXPECT_FALSE(ComputeSimilarity(rt(), &stats));
  EXPECT_FALSE(f.dir.Has("temp.dbf"));
  EXPECT_FALSE(f.dir.Has("coocc.dbf"));
  EXPECT_EQ(f.keys.pending(), 0u);
  ExpectNothingOpen();
}

// Fields are 6 wide with no decimals. The fitting rows give q = C = 998001 + 1936 + 49 + 9 + 4 =
// 999999. The extra row raises that to 1000000, which is stored as asterisks, reads back as 0 and
// makes the cosine 0.
TEST_F(SimilarityTest, CooccurrenceOfAMillionDoesNotFit) {
  // Proportional columns: q(1) = q(2) = C(1,2).
  const std::vector<std::vector<int>> fits = {{999, 999}, {44, 44}, {7, 7}, {3, 3}, {2, 2}};
  static const struct {
    std::vector<int> extra_row;
    const char* keys;  // one "d" per data-width box
    const char* stored;
    const char* cosine;
  } kCases[] = {
      {{}, "", "999999", "1.000000"},
      {{1, 1}, "dddd", "******", "0.000000"},  // q(1), q(2), then both cells of the pair
  };
  for (const auto& c : kCases) {
    // A fresh fixture per case, since a run leaves its tables in the directory.
    RuntimeFixture g;
    Runtime::Procedure main(*g.rt, "MAIN");
    std::vector<std::vector<int>> rows = fits;
    if (!c.extra_row.empty()) rows.push_back(c.extra_row);
    WriteMatrix(*g.rt, 2, rows);
    g.keys.Type(c.keys);
    CosineStatistics stats;
    ASSERT_TRUE(ComputeSimilarity(*g.rt, &stats)) << c.stored;
    EXPECT_EQ(g.keys.pending(), 0u) << c.stored;
    EXPECT_EQ(StoredCells(*g.rt, "matrix2").back(), (std::vector<std::string>{c.stored, c.stored}));
    EXPECT_EQ(StoredCells(*g.rt, "coocc"), (Grid{{"", c.stored}, {c.stored, ""}}));
    EXPECT_EQ(StoredCells(*g.rt, "cosine"), (Grid{{"0.000000", c.cosine}, {c.cosine, "0.000000"}}));
  }
}

// The coocc table as the pair loop leaves it, stopped just after the
// first cell that does not fit when `stop` is set.
Grid PairLoop(const std::vector<std::vector<int>>& rows, int n, bool stop) {
  // A model of the pair loop: the cell (i, j) is written before its mirror (j, i), and on a stop
  // the mirror of the failing cell stays blank.
  Grid grid(static_cast<size_t>(n), std::vector<std::string>(static_cast<size_t>(n), ""));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      long c = 0;
      for (const auto& row : rows) {
        c += long{row[static_cast<size_t>(i)]} * row[static_cast<size_t>(j)];
      }
      // 999999 is the largest count that fits a 6-wide field with no decimals.
      const std::string text = c > 999999 ? "******" : std::to_string(c);
      grid[static_cast<size_t>(i)][static_cast<size_t>(j)] = text;
      if (stop && c > 999999) return grid;
      grid[static_cast<size_t>(j)][static_cast<size_t>(i)] = text;
    }
  }
  return grid;
}

// Columns 3 and 5 (1-based) have q = 1000005 and 1000003, and their pair has C = 1 + 2 + 1000000.
// These three values raise boxes in the order q(3), q(5), then the pair.
TEST_F(SimilarityTest, QuitAtACountThatDoesNotFitLeavesThePairsBeforeIt) {
  const std::vector<std::vector<int>> rows = {
      {1, 1, 1, 1, 1, 1}, {1, 0, 2, 0, 1, 1}, {0, 3, 0, 0, 1, 5}, {0, 0, 1000, 0, 1000, 0}};
  static const struct {
    const char* keys;
    bool quits;
  } kCases[] = {{"dddd", false}, {"ddq", true}};  // q(3), q(5), then the pair (5, 3)
  for (const auto& c : kCases) {
    RuntimeFixture g;
    Runtime::Procedure main(*g.rt, "MAIN");
    WriteMatrix(*g.rt, 6, rows);
    g.keys.Type(c.keys);
    CosineStatistics stats;
    bool quit = false;
    try {
      ComputeSimilarity(*g.rt, &stats);
    } catch (const ProcessExit& exit) {
      quit = true;
      EXPECT_EQ(exit.code, 1);
      // Closes what the quit left open, so the stored cells can be read as the process end would
      // leave them.
      g.rt->Finish();  // what the end of the process does
    }
    EXPECT_EQ(quit, c.quits) << c.keys;
    // After "q" the model stops at the pair's first cell; after four "d" every cell is written.
    EXPECT_EQ(StoredCells(*g.rt, "coocc"), PairLoop(rows, 6, c.quits)) << c.keys;
  }
}

}  // namespace
}  // namespace vellorin
