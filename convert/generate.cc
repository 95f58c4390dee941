// GENERATE. The layouts are written as structure rows, lower-case names and
// type letters as users of the structure table are used to typing them;
// the creation stores them in upper case. One set of rows serves every
// table of its group, and the structure table is emptied between groups.
#include "convert/generate.h"

#include <initializer_list>
#include <iterator>
#include <string>

#include "tables/dbf_format.h"
#include "tables/transfer.h"

namespace vellorin {
namespace {

struct StructureRow {
  const char* name;
  char type;  // "c", "n" or "m"
  int width;  // left blank for "m"
};

struct Group {
  std::initializer_list<const char*> tables;
  std::initializer_list<StructureRow> rows;
};

const Group kGroups[] = {
    {{"data"}, {{"data", 'c', 210}, {"fieldn", 'c', 3}}},
    {{"au", "af", "em"}, {{"nr", 'c', 8}, {"au", 'c', 80}, {"aunr", 'n', 4}}},
    {{"cs"}, {{"nr", 'c', 8}, {"csnr", 'n', 6}, {"cs", 'c', 254}, {"country", 'c', 80}}},
    {{"cr"},
     {{"nr", 'c', 8}, {"cr", 'c', 254}, {"rau", 'c', 254}, {"rpy", 'n', 5},
      {"journalcr", 'c', 40}, {"doi", 'c', 90}}},
    {{"core"},
     {{"nr", 'c', 8},     {"ti", 'c', 254},      {"so", 'c', 154},   {"se", 'c', 154},
      {"la", 'c', 10},    {"dt", 'c', 50},       {"ab", 'm', 0},     {"sn", 'c', 15},
      {"pu", 'c', 50},    {"tc", 'n', 6},        {"bp", 'c', 10},    {"ep", 'c', 10},
      {"pg", 'c', 3},     {"j9", 'c', 40},       {"py", 'c', 10},    {"pd", 'c', 12},
      {"vl", 'c', 10},    {"is", 'c', 5},        {"doi", 'c', 90},   {"ut", 'c', 30},
      {"pmid", 'c', 10},  {"rp", 'c', 254},      {"de", 'c', 254},   {"nref", 'n', 5},
      {"wc", 'c', 254},   {"sc", 'c', 254},      {"id", 'c', 254},   {"fu", 'c', 254},
      {"fu_long", 'm', 0}, {"fx", 'c', 254},     {"fx_long", 'm', 0}, {"z9", 'n', 6},
      {"u1", 'n', 6},     {"u2", 'n', 6},        {"ga", 'c', 10},    {"cr", 'c', 80}}},
    {{"csau"}, {{"nr", 'c', 8}, {"afnr", 'n', 6}, {"csnr", 'n', 6}}},
};

// One structure record per field, appended to the structure table that
// is open in the current work area.
void AddStructureRows(Runtime& rt, std::initializer_list<StructureRow> rows) {
  rt.At();
  Table* s = rt.Need("DBAPPEND");
  if (s == nullptr) return;
  const int name = s->NeedField("FIELD_NAME");
  const int type = s->NeedField("FIELD_TYPE");
  const int len = s->NeedField("FIELD_LEN");
  for (const StructureRow& row : rows) {
    s->Append();
    s->Put(name, std::string_view(row.name));
    s->Put(type, std::string_view(&row.type, 1));
    if (row.type != 'm') s->Put(len, Number::Whole(row.width));
  }
}

// The structure table opened again and emptied: every record marked, then
// packed away.
void EmptyStructure(Runtime& rt) {
  rt.At();
  rt.areas().Use("temp");
  Table* s = rt.Need("DBGOTOP");
  if (s == nullptr) return;
  for (s->GoTop(); !s->Eof(); s->Skip(1)) s->Delete();
  s->Pack();
}

}  // namespace

std::vector<FieldDef> ConversionFields(std::string_view table) {
  std::vector<FieldDef> fields;
  for (const Group& group : kGroups) {
    for (const char* name : group.tables) {
      if (table != name) continue;
      // What the creation makes of each structure row.
      for (const StructureRow& row : group.rows) {
        fields.push_back(NormaliseField({row.name, row.type, row.width, 0}));
      }
      return fields;
    }
  }
  return fields;
}

void Generate(Runtime& rt) {
  Runtime::Procedure proc(rt, "GENERATE");
  WorkAreas& areas = rt.areas();
  rt.files().Erase("temp.dbf");
  rt.At();
  CreateStructureTable(areas, "temp");
  for (size_t g = 0; g < std::size(kGroups); ++g) {
    AddStructureRows(rt, kGroups[g].rows);
    for (const char* table : kGroups[g].tables) {
      rt.files().Erase(std::string(table) + ".dbf");
      rt.At();
      CreateFromStructure(areas, table, "temp");
    }
    if (g + 1 < std::size(kGroups)) EmptyStructure(rt);
  }
  rt.files().Erase("temp.dbf");
  rt.At();
  rt.ClearAll();
}

}  // namespace vellorin
