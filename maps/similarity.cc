// The co-occurrence, cosine and statistics stage: matrix2 with its
// sum-of-squares record, coocc and cosine from the document-by-journal
// matrix, the four statistics, the zero-column abort screen and the
// statistics screen that ends the run. The network files are elsewhere.
//
//   area 1: matrix -> temp -> coocc/cosine made -> matrix2
//   area 2: coocc (N blank records, then the counts)
//   area 3: cosine (N blank records, then the cosines)
#include "maps/similarity.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "maps/number_cells.h"
#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr int kMatrixArea = 1;
constexpr int kCooccArea = 2;
constexpr int kCosineArea = 3;
constexpr int kCosineWidth = 10;
constexpr int kCosineDecimals = 6;

// Column sums, sums of squares and co-occurrences of the document rows.
struct MatrixSums {
  std::vector<double> s, q;
  std::vector<double> pairs;  // C(i, j) for i > j (0-based) at Pair(i, j)

  static size_t Pair(int i, int j) {
    return static_cast<size_t>(i) * static_cast<size_t>(i - 1) / 2 + static_cast<size_t>(j);
  }
  double C(int i, int j) const { return i > j ? pairs[Pair(i, j)] : pairs[Pair(j, i)]; }
};

bool GiveUp(Runtime& rt) {
  rt.ClearAll();
  return false;
}

// The rows of the structure table now describe the cosine fields.
void WidenStructure(Table& temp) {
  const int len = temp.NeedField("FIELD_LEN");
  const int dec = temp.NeedField("FIELD_DEC");
  for (temp.GoTop(); !temp.Eof(); temp.Skip(1)) {
    temp.Put(len, Number::Whole(kCosineWidth));
    temp.Put(dec, Number::Whole(kCosineDecimals));
  }
}

bool OpenWithBlankRecords(Runtime& rt, int area, const char* name) {
  WorkAreas& areas = rt.areas();
  areas.Select(area);
  areas.Use(name);
  Table* t = areas.Need("DBAPPEND");
  if (t == nullptr) return false;
  for (int k = t->FieldCount(); k > 0; --k) t->Append();
  t->GoTop();
  return true;
}

// Everything up to the blank sum-of-squares record of matrix2, which is
// left current in area 1. False when a table is not open: after the
// failure of its first use (a work area not in use), or, with no journal
// retained, after the open of the structure table that its fieldless
// matrix does not give.
bool MakeTables(Runtime& rt, int64_t* documents) {
  WorkAreas& areas = rt.areas();
  rt.At();
  rt.ClearAll();
  areas.Select(kMatrixArea);
  areas.Use("matrix");
  Table* matrix = areas.Need("__DBCOPYXSTRUCT");
  if (matrix == nullptr) return false;
  const bool no_journal = matrix->FieldCount() == 0;
  rt.files().Erase("temp.dbf");
  CopyStructureExtended(areas, "temp.dbf");
  if (!areas.Use("temp") && no_journal) return false;
  rt.files().Erase("coocc.dbf");
  CreateFromStructure(areas, "coocc", "temp");
  areas.Use("temp");
  Table* temp = areas.Need("DBGOTOP");
  if (temp == nullptr) return false;
  WidenStructure(*temp);
  rt.files().Erase("cosine.dbf");
  CreateFromStructure(areas, "cosine", "temp");
  rt.set_decimals(kCosineDecimals);
  areas.CloseCurrent();
  rt.At();
  if (!OpenWithBlankRecords(rt, kCooccArea, "coocc")) return false;
  if (!OpenWithBlankRecords(rt, kCosineArea, "cosine")) return false;
  areas.Select(kMatrixArea);
  areas.Use("matrix");
  CopyRecords(areas, "matrix2");  // says itself when matrix is not open
  areas.Use("matrix2");
  Table* matrix2 = areas.Need("RECCOUNT");
  if (matrix2 == nullptr) return false;
  *documents = matrix2->RecCount();
  matrix2->Append();
  return true;
}

// One pass over the document rows. A row has a few filled cells among N,
// so the products are taken between those only: each pair's sum still
// runs over the documents in record order, the zero terms left out.
MatrixSums SumDocuments(Runtime& rt, Table& m2, int64_t documents) {
  const int n = m2.FieldCount();
  MatrixSums sums;
  sums.s.assign(static_cast<size_t>(n), 0.0);
  sums.q.assign(static_cast<size_t>(n), 0.0);
  sums.pairs.assign(MatrixSums::Pair(n, 0), 0.0);
  const FilledCells filled(m2);
  std::vector<std::pair<int, double>> cells;
  for (m2.GoTop(); !m2.Eof() && m2.RecNo() <= documents; m2.Skip(1)) {
    cells.clear();
    filled.ForEach(m2, [&](int field, double x) {
      if (x != 0) cells.emplace_back(field, x);
    });
    for (size_t a = 0; a < cells.size(); ++a) {
      const auto [i, xi] = cells[a];
      sums.s[static_cast<size_t>(i)] += xi;
      sums.q[static_cast<size_t>(i)] += xi * xi;
      for (size_t b = 0; b < a; ++b) {
        sums.pairs[MatrixSums::Pair(i, cells[b].first)] += xi * cells[b].second;
      }
    }
    rt.Poll();
  }
  return sums;
}

// Column statistics in field order, each q stored in the sum-of-squares
// record (which is current). The first column whose q is 0, or -1.
int StoreColumnStatistics(Runtime& rt, Table& m2, const MatrixSums& sums,
                          RatioExtremes* ratios) {
  rt.At();
  for (int k = 0; k < m2.FieldCount(); ++k) {
    const double q = sums.q[static_cast<size_t>(k)];
    if (q == 0) return k;
    ratios->Add(sums.s[static_cast<size_t>(k)] / std::sqrt(q));
    PutNumber(m2, k, q);
  }
  return -1;
}

void ZeroColumnAbort(Runtime& rt, const std::string& field_name) {
  rt.ClearScreen();
  rt.Say(10, 5, "The sumtotal of one of the variables (columns) adds up to zero. ");
  rt.Say(11, 5, "This can generate problems in the analysis; ");
  rt.Say(12, 5, "the program execution is therefore interrupted ");
  rt.Say(13, 5, "and the results will be incomplete. ");
  rt.Say(16, 5, "The problem is generated by the variable named " + field_name);
  rt.Say(17, 5, "Please, return after correction of the problem in the input file. ");
  rt.console().BlankRowPart(22, 5);
  rt.console().SetPos(22, 5);
  rt.KeyWait();
  rt.ClearAll();
}

bool Fits(double value, const FieldDef& field) {
  std::string scratch;
  return AppendNumber(scratch, value, field.width, field.decimals);
}

// Rows (0-based i) with a pair j < i whose count does not fit a field.
std::vector<int> OverflowRows(const Table& coocc, const MatrixSums& sums) {
  std::vector<int> rows;
  for (int i = 1; i < coocc.FieldCount(); ++i) {
    for (int j = 0; j < i; ++j) {
      const double c = sums.C(i, j);
      if (!Fits(c, coocc.Field(j)) || !Fits(c, coocc.Field(i))) {
        rows.push_back(i);
        break;
      }
    }
  }
  return rows;
}

// The pairs of rows from..to-1 (i > j) as the pair loop writes them, but
// record by record: the loop's order shows only where a cell raises.
void WriteRows(Runtime& rt, Table& coocc, const MatrixSums& sums, int from, int to) {
  if (from >= to) return;
  for (int r = 0; r < to; ++r) {
    coocc.GoTo(r + 1);
    if (r >= from) {
      for (int c = 0; c < r; ++c) PutNumber(coocc, c, sums.C(r, c));
    }
    for (int c = std::max(from, r + 1); c < to; ++c) PutNumber(coocc, c, sums.C(r, c));
    rt.Poll();
  }
}

// The pairs of row i in the loop's own order, so that the data-width
// boxes come, and a Quit leaves the table, as the loop has it.
void WritePairsInOrder(Table& coocc, const MatrixSums& sums, int i) {
  for (int j = 0; j < i; ++j) {
    const double c = sums.C(i, j);
    coocc.GoTo(i + 1);
    PutNumber(coocc, j, c);
    coocc.GoTo(j + 1);
    PutNumber(coocc, i, c);
  }
}

// Every off-diagonal co-occurrence into coocc; the diagonal stays blank.
void WriteCooccurrences(Runtime& rt, Table& coocc, const MatrixSums& sums) {
  rt.At();
  int from = 1;
  for (int i : OverflowRows(coocc, sums)) {
    WriteRows(rt, coocc, sums, from, i);
    WritePairsInOrder(coocc, sums, i);
    from = i + 1;
  }
  WriteRows(rt, coocc, sums, from, coocc.FieldCount());
}

struct CosineSums {
  double all = 0;       // every cosine
  double positive = 0;  // the cosines above 0
  int64_t positives = 0;
};

// The cosines from q and C as the tables hold them after the writes (a
// value that did not fit reads back as 0), row by row into cosine.
CosineSums WriteCosines(Runtime& rt, Table& m2, Table& coocc, Table& cosine) {
  rt.At();
  const int n = m2.FieldCount();
  std::vector<double> q(static_cast<size_t>(n)), c(static_cast<size_t>(n));
  m2.GoBottom();
  for (int k = 0; k < n; ++k) q[static_cast<size_t>(k)] = m2.Num(k).value();
  CosineSums sums;
  for (int i = 0; i < n; ++i) {
    coocc.GoTo(i + 1);
    for (int j = 0; j < n; ++j) c[static_cast<size_t>(j)] = coocc.Num(j).value();
    cosine.GoTo(i + 1);
    const double qi = q[static_cast<size_t>(i)];
    for (int j = 0; j < n; ++j) {
      const double qj = q[static_cast<size_t>(j)];
      double cos = qi > 0 && qj > 0 ? c[static_cast<size_t>(j)] / std::sqrt(qi * qj) : 0.0;
      sums.all += cos;
      if (cos > 0) {
        sums.positive += cos;
        ++sums.positives;
      }
      if (j == i) cos = 0;
      PutNumber(cosine, j, cos);
    }
    rt.Poll();
  }
  return sums;
}

// Area 1 holds matrix2 at its sum-of-squares record, area 2 coocc, area 3
// cosine, each opened again. False when one could not be opened.
bool ReopenForCosines(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  areas.UseIn(kCosineArea, "cosine");
  areas.UseIn(kCooccArea, "coocc");
  areas.Select(kMatrixArea);
  areas.Use("matrix2");
  // Their first uses: the step to matrix2's last record, then a record of
  // coocc and one of cosine for the first pair.
  Table* matrix2 = areas.Need("DBGOBOTTOM");
  if (matrix2 == nullptr) return false;
  matrix2->GoBottom();
  return areas.NeedIn(kCooccArea, "DBGOTO") != nullptr &&
         areas.NeedIn(kCosineArea, "DBGOTO") != nullptr;
}

Number Quotient(Runtime& rt, double a, int64_t b) {
  return Div(Number::Real(a, rt.decimals()), Number::Whole(b), rt.decimals(), rt.failures());
}

}  // namespace

void RatioExtremes::Add(double h) {
  ++count;
  if (count == 1) {
    h1 = h4 = h;
  } else if (count == 2) {
    h2 = h5 = h;
  } else {
    double& smaller = h2 < h1 ? h2 : h1;
    if (h > smaller) smaller = h;
    double& larger = h4 > h5 ? h4 : h5;
    if (h < larger) larger = h;
  }
}

bool ComputeSimilarity(Runtime& rt, CosineStatistics* stats) {
  int64_t documents = 0;
  if (!MakeTables(rt, &documents)) return GiveUp(rt);
  WorkAreas& areas = rt.areas();
  Table& m2 = *areas.At(kMatrixArea);
  const MatrixSums sums = SumDocuments(rt, m2, documents);
  RatioExtremes ratios;
  m2.GoBottom();
  const int zero = StoreColumnStatistics(rt, m2, sums, &ratios);
  if (zero >= 0) {
    ZeroColumnAbort(rt, m2.Field(zero).name);
    return false;
  }
  const int d = rt.decimals();
  stats->tammo = Div(Mul(Number::Real(ratios.h1, d), Number::Real(ratios.h2, d)),
                     Number::Whole(documents), d, rt.failures());
  stats->tammo_min = Div(Mul(Number::Real(ratios.h4, d), Number::Real(ratios.h5, d)),
                         Number::Whole(documents), d, rt.failures());

  WriteCooccurrences(rt, *areas.At(kCooccArea), sums);
  if (!ReopenForCosines(rt)) return GiveUp(rt);
  const int n = areas.At(kMatrixArea)->FieldCount();
  const CosineSums cos = WriteCosines(rt, *areas.At(kMatrixArea), *areas.At(kCooccArea),
                                      *areas.At(kCosineArea));
  stats->mean = Quotient(rt, cos.all, int64_t{n} * (n - 1));
  stats->mean2 = Quotient(rt, cos.positive, cos.positives);
  rt.CloseAll();
  return true;
}

void ShowStatistics(Runtime& rt, const CosineStatistics& stats) {
  const auto text = [](const Number& n) { return LTrim(Str(n, 6, 3)); };
  rt.ClearScreen();
  rt.Say(10, 5, "The mean of the cosine of the lower triangle is  :  " + text(stats.mean));
  rt.Say(11, 5, "but when the zeros are not included (cosine > 0) :  " + text(stats.mean2));
  rt.Say(13, 5, "Pearson's r = 0 for  " + text(stats.tammo_min) + " < cosine < " +
                    text(stats.tammo));
  rt.Say(14, 5, "(Tammo & Kestervoort, JASIST, 2009.) ");
  rt.console().BlankRowPart(16, 5);
  rt.console().SetPos(16, 5);
  rt.KeyWait();
  rt.CloseAll();
  rt.ClearAll();
}

}  // namespace vellorin
