// The fast number layout against FormatNumber, and the filled-cell scan
// against a field-by-field reading.
#include "maps/number_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// Puts one byte in front and drops it afterwards, so AppendNumber is checked while appending to
// text that is already there; `fits` gets its return value.
std::string Fast(double value, int width, int decimals, bool* fits = nullptr) {
  std::string out = "x";
  const bool ok = AppendNumber(out, value, width, decimals);
  if (fits != nullptr) *fits = ok;
  return out.substr(1);
}

// The cases cover negative zero, values on both sides of what a width holds, halves, values just
// around a rounding step, infinities and NaN. Each must match FormatNumber's bytes and its
// overflow flag.
TEST(AppendNumberTest, EdgeValuesMatchFormatNumber) {
  static const struct {
    double value;
    int width, decimals;
  } kCases[] = {
      {0, 6, 0},           {-0.0, 6, 0},         {999999, 6, 0},       {1000000, 6, 0},
      {-99999, 6, 0},      {-100000, 6, 0},      {2.5, 6, 0},          {-2.5, 6, 0},
      {0.5, 10, 6},        {0.7071067811865476, 10, 6},                {1, 10, 6},
      {0.0000005, 10, 6},  {0.0000004999, 10, 6}, {-0.0000004, 10, 6}, {1234.5, 6, 3},
      {0.4023689, 6, 3},   {0.0005, 6, 3},       {999.9999995, 10, 6}, {1e15, 20, 0},
      {INFINITY, 10, 6},   {-INFINITY, 17, 6},   {NAN, 6, 0},          {1.386294361, 17, 6},
      {123456789.125, 20, 9},                    {0.1234565, 10, 6},   {42, 3, 0},
  };
  for (const auto& c : kCases) {
    bool overflow = false;
    const std::string want = FormatNumber(c.value, c.width, c.decimals, &overflow);
    bool fits = false;
    EXPECT_EQ(Fast(c.value, c.width, c.decimals, &fits), want) << c.value;
    EXPECT_EQ(fits, !overflow) << c.value;
  }
}

TEST(AppendNumberTest, RandomValuesMatchFormatNumber) {
  // The fixed seed makes a failing value come back on every run.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // The scale can pass the width, so both fitting and overflowing values are drawn: with width 6
  // and scale 2e6, values reach about ±2,000,000.
  static const struct { int width, decimals; double scale; } kForms[] = {
      {6, 0, 2e6}, {10, 6, 1.0}, {10, 6, 1e3}, {17, 6, 1e9}, {6, 3, 100}, {12, 1, 1e10}};
  for (const auto& form : kForms) {
    for (int k = 0; k < 20000; ++k) {
      double v = unit(random) * form.scale;
      // Every fourth value sits on or next to a rounding half.
      if (k % 4 == 0) {
        const double step = std::pow(10.0, -form.decimals);
        v = (std::round(v / step) + 0.5) * step;
        if (k % 8 == 0) v = std::nextafter(v, 0.0);
      }
      // These are whole values; k % 16 == 1 never meets k % 4 == 0.
      if (k % 16 == 1) v = std::round(v);
      ASSERT_EQ(Fast(v, form.width, form.decimals), FormatNumber(v, form.width, form.decimals))
          << v << " " << form.width << "," << form.decimals;
    }
  }
}

TEST(FilledCellsTest, VisitsExactlyTheNonBlankFieldsInOrder) {
  RuntimeFixture f;
  std::vector<FieldDef> fields;
  for (int k = 1; k <= 20; ++k) {
    // Field 6 has width 10, so the fields do not all start at multiples of 6 and the record is 1 +
    // 19 × 6 + 10 = 125 bytes.
    fields.push_back({"V" + std::to_string(k), 'N', k == 7 ? 10 : 6, 0});
  }
  ASSERT_TRUE(Table::Create(f.rt->env(), "wide", fields));
  auto t = Table::Open(f.rt->env(), "wide");
  t->Append();
  t->PutRaw(0, "     3");
  t->PutRaw(6, "         0");  // a stored zero is filled, and reads 0
  // Asterisks are not blanks, so this cell is visited, and it reads 0.
  t->PutRaw(8, "******");
  t->PutRaw(19, "    12");
  t->Append();  // all blank
  FilledCells cells(*t);
  std::vector<std::pair<int, double>> seen;
  // ForEach reads the current record, so GoTo chooses which record is scanned.
  t->GoTo(1);
  cells.ForEach(*t, [&](int field, double v) { seen.emplace_back(field, v); });
  EXPECT_EQ(seen, (std::vector<std::pair<int, double>>{{0, 3}, {6, 0}, {8, 0}, {19, 12}}));
  seen.clear();
  t->GoTo(2);
  cells.ForEach(*t, [&](int field, double v) { seen.emplace_back(field, v); });
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace vellorin
