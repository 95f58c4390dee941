// Test helpers for the passes over the line table: a line table made
// straight from (tag, value) pairs, core and cr with their conversion
// schemas, and field reads of a finished table. Tests only.
#ifndef VELLORIN_CONVERT_PASS_TEST_SUPPORT_H_
#define VELLORIN_CONVERT_PASS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/reference_parse.h"
#include "tables/table.h"

namespace vellorin {

// One record of the line table: FIELDN and DATA.
struct Line {
  std::string tag;
  std::string data;
};

inline std::vector<FieldDef> CoreSchema() {
  return {{"NR", 'C', 8},       {"TI", 'C', 254},   {"SO", 'C', 154},  {"SE", 'C', 154},
          {"LA", 'C', 10},      {"DT", 'C', 50},    {"AB", 'M', 10},   {"SN", 'C', 15},
          {"PU", 'C', 50},      {"TC", 'N', 6},     {"BP", 'C', 10},   {"EP", 'C', 10},
          {"PG", 'C', 3},       {"J9", 'C', 40},    {"PY", 'C', 10},   {"PD", 'C', 12},
          {"VL", 'C', 10},      {"IS", 'C', 5},     {"DOI", 'C', 90},  {"UT", 'C', 30},
          {"PMID", 'C', 10},    {"RP", 'C', 254},   {"DE", 'C', 254},  {"NREF", 'N', 5},
          {"WC", 'C', 254},     {"SC", 'C', 254},   {"ID", 'C', 254},  {"FU", 'C', 254},
          {"FU_LONG", 'M', 10}, {"FX", 'C', 254},   {"FX_LONG", 'M', 10},
          {"Z9", 'N', 6},       {"U1", 'N', 6},     {"U2", 'N', 6},    {"GA", 'C', 10},
          {"CR", 'C', 80}};
}

inline std::vector<FieldDef> CrSchema() {
  return {{"NR", 'C', 8},   {"CR", 'C', 254},       {"RAU", 'C', 254},
          {"RPY", 'N', 5},  {"JOURNALCR", 'C', 40}, {"DOI", 'C', 90}};
}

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
  CreateTable(env, "data", {{"DATA", 'C', 210}, {"FIELDN", 'C', 3}}, rows);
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
