// Structure tables and the transfers between tables and text files, all
// working from the current work area. A structure table describes a
// table's fields, one record per field in field order:
//   FIELD_NAME C10, FIELD_TYPE C1, FIELD_LEN N3, FIELD_DEC N3.
// Only the two creations leave a table open; the others close what they
// make or read and leave every other work area as it was.
#ifndef VELLORIN_TABLES_TRANSFER_H_
#define VELLORIN_TABLES_TRANSFER_H_

#include <functional>
#include <string>
#include <string_view>

#include "tables/work_areas.h"

namespace vellorin {

// Closes the current area's table, creates an empty structure table and
// opens it there. True when it is open.
bool CreateStructureTable(WorkAreas& areas, std::string name);

// Appends to a structure table the row of one field: its name, its type
// letter ("c", "n") and its width; its decimals stay blank, that is 0.
void AppendStructureRow(Table& structure, std::string_view name, std::string_view type,
                        int width);

// Closes the current area's table, reads the structure table (every record
// in record order, marked ones included), closes it, creates the new table
// from it and opens it in the current area. A C row's FIELD_DEC counts 256
// each to its width, as CopyStructureExtended writes a wide one. A bad type
// letter, an N width above 255 or a record longer than 65,535 raises
// "DBCMD" 1014 and nothing is created.
bool CreateFromStructure(WorkAreas& areas, std::string name, std::string structure);

// An empty table with the current table's fields; nothing is opened and
// the current table keeps its position.
void CopyStructure(WorkAreas& areas, std::string name);

// The current table's fields as records of a new, closed structure table,
// made in the lowest empty area. Nothing happens for a table without fields.
void CopyStructureExtended(WorkAreas& areas, std::string name);

// A new table with the current table's fields holding the records for
// which `condition` holds (all without one), in the current order, with
// their marks. The source ends at its phantom record.
void CopyRecords(WorkAreas& areas, std::string name,
                 const std::function<bool()>& condition = nullptr);

// Appends one record per CR LF line of a fixed-width text file, the line's
// bytes laid over the fields from the first on; a final 0x1A is not data.
// Raises "SDF" 1001 when the file cannot be opened (Default appends
// nothing) and 1010 when it cannot be read (see ReadAppendText). The table
// is left at the last appended record.
void AppendFromText(WorkAreas& areas, const std::string& file_name);

// Reads n bytes at `at` of the text file of an append, which lie within
// the length AppendTextSize() gave. A read that fails, or finds the file
// ending before them, raises "SDF" 1010 (Read error) with Quit, Retry and
// Default; Default ends the append there. Returns n, or 0 when given up.
size_t ReadAppendText(TableEnv& env, File& file, const std::string& file_name, uint64_t at,
                      char* buf, size_t n);
// The bytes of that text file that are data: its length, less a final
// 0x1A; `length`, when given, gets the whole length. A length or end byte
// that cannot be read raises the same 1010; Default counts the file as
// empty.
uint64_t AppendTextSize(TableEnv& env, File& file, const std::string& file_name,
                        uint64_t* length = nullptr);

// Writes the unmarked records as comma-delimited lines (C quoted without
// trailing blanks, N without leading blanks, M left out), then 0x1A when a
// line was written. Raises "DELIM" 1004 / 1011. The source ends at its
// phantom record.
void CopyToDelimited(WorkAreas& areas, const std::string& file_name);

}  // namespace vellorin

#endif  // VELLORIN_TABLES_TRANSFER_H_
