// Test helpers for the passes over the line table: a line table made
// straight from (tag, value) pairs, core and cr with their conversion
// schemas, and field reads of a finished table. Tests only.
#ifndef VELLORIN_CONVERT_PASS_TEST_SUPPORT_H_
#define VELLORIN_CONVERT_PASS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/generate.h"
#include "convert/reference_parse.h"
#include "tables/table.h"

namespace vellorin {

// One record of the line table: FIELDN and DATA.
struct Line {
  std::string tag;
  std::string data;
};

inline std::vector<FieldDef> CoreSchema() { return ConversionFields("core"); }

inline std::vector<FieldDef> CrSchema() { return ConversionFields("cr"); }

// Creates `name` with `fields` and appends one record per row, each row
// giving the fields from the first on.
inline void CreateTable(TableEnv& env, const std::string& name,
                        const std::vector<FieldDef>& fields,
                        const std::vector<std::vector<std::string>>& rows) {
  ASSERT_TRUE(Table::Create(env, name, fields));
  std::unique_ptr<Table> table = Table::Open(env, name);
  ASSERT_NE(table, nullptr);
  for (const auto& row : rows) {
    table->Append();
    for (size_t f = 0; f < row.size(); ++f) table->PutRaw(static_cast<int>(f), row[f]);
  }
  table->Close();
}

inline void CreateLineTable(TableEnv& env, const std::vector<Line>& lines) {
  std::vector<std::vector<std::string>> rows;
  for (const Line& line : lines) rows.push_back({line.data, line.tag});
  CreateTable(env, "data", ConversionFields("data"), rows);
}

// core holding only the keys n1 to n`documents`, as the document pass
// leaves it for the later passes.
inline void CreateCoreWithKeys(TableEnv& env, int documents) {
  std::vector<std::vector<std::string>> rows;
  for (int k = 1; k <= documents; ++k) rows.push_back({"n" + std::to_string(k)});
  CreateTable(env, "core", CoreSchema(), rows);
}

// A field of the current record without its trailing blanks.
inline std::string Trimmed(Table& table, const char* field) {
  return std::string(TrimEnd(table.Raw(table.FieldIndex(field))));
}

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_PASS_TEST_SUPPORT_H_
