// GENERATE: the empty tables that the conversion fills (the line table and
// the conversion tables, core with its memo file), each made from the
// structure table temp.dbf. It does not fill any of them.
#ifndef VELLORIN_CONVERT_GENERATE_H_
#define VELLORIN_CONVERT_GENERATE_H_

#include <string_view>
#include <vector>

#include "convert/runtime.h"
#include "tables/table_env.h"

namespace vellorin {

// Works in the current work area. On return data, au, af, em, cs, cr,
// core (with core.dbt) and csau exist, empty; temp.dbf is gone; no table is
// open and no memory variable is left (it ends with a clear-all). A table
// that cannot be made goes to the failure handler.
void Generate(Runtime& rt);

// The fields of a table that Generate makes (data, au, af, em, cs, cr,
// core, csau) as its file holds them: names and types in upper case, a
// memo 10 wide. None for any other name. Whatever makes these tables
// another way, the tests and the benchmarks, takes their layout from here.
std::vector<FieldDef> ConversionFields(std::string_view table);

// cr's field of the cited journal's name: the reference pass fills it, the
// journal selection groups the references by it.
inline constexpr std::string_view kJournalCr = "JOURNALCR";

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_GENERATE_H_
