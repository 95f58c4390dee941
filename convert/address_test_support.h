// Test helpers for the address pass and CSAU: the schemas of cs, csau, af
// and au, and the records of an open cs or csau written as one line each
// ("n1 | 2 | text | country", "n1 | 2 | 1" for NR, AFNR, CSNR), read in
// the table's current order. Tests only.
#ifndef VELLORIN_CONVERT_ADDRESS_TEST_SUPPORT_H_
#define VELLORIN_CONVERT_ADDRESS_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "convert/generate.h"
#include "convert/pass_test_support.h"
#include "convert/reference_parse.h"
#include "tables/table.h"

namespace vellorin {

inline std::vector<FieldDef> CsSchema() { return ConversionFields("cs"); }

inline std::vector<FieldDef> CsauSchema() { return ConversionFields("csau"); }

// af and au share it.
inline std::vector<FieldDef> AuthorSchema() { return ConversionFields("au"); }

// The listed fields of every record, trimmed both sides, joined by " | ".
inline std::vector<std::string> Rows(Table& table, const std::vector<const char*>& fields) {
  std::vector<std::string> rows;
  for (table.GoTop(); !table.Eof(); table.Skip()) {
    std::string row;
    for (const char* field : fields) {
      if (!row.empty()) row += " | ";
      row += TrimBoth(table.Raw(table.FieldIndex(field)));
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<std::string> Addresses(Table& cs) {
  return Rows(cs, {"NR", "CSNR", "CS", "COUNTRY"});
}

inline std::vector<std::string> Links(Table& csau) { return Rows(csau, {"NR", "AFNR", "CSNR"}); }

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_ADDRESS_TEST_SUPPORT_H_
