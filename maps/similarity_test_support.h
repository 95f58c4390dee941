// Tables written directly for the tests of the similarity stage and the
// network files: matrix.dbf (V1..VN, N6) and words.dbf (VAR C5, WORD C40),
// as the journal numbering leaves them, and a reader of stored cells.
#ifndef VELLORIN_MAPS_SIMILARITY_TEST_SUPPORT_H_
#define VELLORIN_MAPS_SIMILARITY_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/runtime.h"

namespace vellorin {

// One row per document; a 0 is left blank, as the matrix leaves it.
inline void WriteMatrix(Runtime& rt, int columns, const std::vector<std::vector<int>>& rows) {
  std::vector<FieldDef> fields;
  for (int k = 1; k <= columns; ++k) fields.push_back({"V" + std::to_string(k), 'N', 6, 0});
  ASSERT_TRUE(Table::Create(rt.env(), "matrix", fields));
  auto t = Table::Open(rt.env(), "matrix");
  ASSERT_NE(t, nullptr);
  for (const auto& row : rows) {
    t->Append();
    for (size_t k = 0; k < row.size(); ++k) {
      if (row[k] != 0) t->Put(static_cast<int>(k), Number::Whole(row[k]));
    }
  }
  t->Close();
}

inline void WriteWords(Runtime& rt, const std::vector<std::string>& names) {
  ASSERT_TRUE(Table::Create(rt.env(), "words", {{"VAR", 'C', 5, 0}, {"WORD", 'C', 40, 0}}));
  auto t = Table::Open(rt.env(), "words");
  ASSERT_NE(t, nullptr);
  for (size_t k = 0; k < names.size(); ++k) {
    t->Append();
    t->Put(0, std::string_view("v" + std::to_string(k + 1)));
    t->Put(1, std::string_view(names[k]));
  }
  t->Close();
}

// Every record's fields as stored, without leading and trailing blanks
// ("" for a blank field).
inline std::vector<std::vector<std::string>> StoredCells(Runtime& rt, const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  auto t = Table::Open(rt.env(), table);
  if (t == nullptr) return rows;
  for (t->GoTop(); !t->Eof(); t->Skip(1)) {
    std::vector<std::string> row;
    for (int f = 0; f < t->FieldCount(); ++f) row.push_back(Trim(LTrim(t->Raw(f))));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vellorin

#endif  // VELLORIN_MAPS_SIMILARITY_TEST_SUPPORT_H_
