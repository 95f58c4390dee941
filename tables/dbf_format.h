// The bytes of a table file's header and the file-name rules of tables,
// memo and index files. Pure functions: nothing here touches a file.
//
//   offset size  header (little-endian)
//   0      1     version: 0x03, or 0x83 with a memo field
//   1      3     date of the last header write: year-1900, month, day
//   4      4     record count
//   8      2     header length = 32 + 32 * fields + 2
//   10     2     record length = 1 + sum of widths
//   12     20    zero
//   32     32*n  field descriptors: name (11, NUL-padded), type, 4 zero,
//                width, decimals (C: width / 256), 14 zero
//   32+32n 2     0x0D 0x00
#ifndef VELLORIN_TABLES_DBF_FORMAT_H_
#define VELLORIN_TABLES_DBF_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/clock.h"
#include "tables/table_env.h"

namespace vellorin {

inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kVersionMemo = 0x83;
inline constexpr char kHeaderTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr uint32_t kFileHeaderSize = 32;
inline constexpr uint32_t kDescriptorSize = 32;
inline constexpr int kMaxFieldName = 10;
inline constexpr int kMemoWidth = 10;

// Where a field lies in its record: `offset` bytes from the record's first
// byte (the deletion flag, at 0), `width` bytes long. The span of a
// position that names no field is empty.
struct FieldSpan {
  size_t offset = 0;
  size_t width = 0;

  std::string_view In(const char* record) const { return {record + offset, width}; }
  char* In(char* record) const { return record + offset; }
};

// The span of field `f` in a record of `fields`, whatever their widths.
FieldSpan SpanOf(const std::vector<FieldDef>& fields, int f);

// The position of the field named `name` among `fields`, its letter case
// aside; -1 when there is none.
int FieldPosition(const std::vector<FieldDef>& fields, std::string_view name);

// The fields of a table with the sizes derived from them.
struct DbfLayout {
  std::vector<FieldDef> fields;
  std::vector<uint32_t> offsets;  // of each field in the record (flag = 0)
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  bool has_memo = false;
  uint32_t header_count = 0;  // the record count of a decoded header

  uint8_t version() const { return has_memo ? kVersionMemo : kVersionPlain; }
  FieldSpan Span(int f) const {
    if (f < 0 || static_cast<size_t>(f) >= fields.size()) return {};
    return {offsets[static_cast<size_t>(f)], static_cast<size_t>(fields[static_cast<size_t>(f)].width)};
  }
};

// Applies the creation rules to each definition: name without leading
// white space and trailing blanks, upper case, at most 10 characters;
// type letter upper case; M width 10 whatever is given; no negative
// width or decimals.
FieldDef NormaliseField(const FieldDef& def);

// Whether the fields can be written at all: only C, N and M, N at most 255
// wide, header and record length within 16 bits.
bool FieldsAreValid(const std::vector<FieldDef>& fields);

// Offsets and lengths for normalised fields.
DbfLayout MakeLayout(std::vector<FieldDef> fields);

// The first 12 header bytes: version, date, count and both lengths.
std::string EncodeHeaderStart(const DbfLayout& layout, const Date& date,
                              uint32_t record_count);
// The whole header, descriptors and 0x0D 0x00 included.
std::string EncodeHeader(const DbfLayout& layout, const Date& date,
                         uint32_t record_count);

enum class HeaderCheck { kOk, kShort, kCorrupt };
// Reads the layout from the header bytes (at least the stored header
// length of them, or the whole file when shorter). A field of a type
// other than C, N and M, a C or N field of no width, an N field whose
// decimals leave no room for the point and a digit (more than its width
// less 2) and an M field that is not 10 wide make the header corrupt.
HeaderCheck DecodeHeader(std::string_view bytes, DbfLayout* layout);

// "name" -> "name.dbf"; a name that already has an extension keeps it.
std::string WithDefaultExtension(const std::string& name, std::string_view ext);
// "dir/core.dbf" -> "dir/core.dbt".
std::string WithExtension(const std::string& name, std::string_view ext);
// "dir/core.dbf" -> "CORE".
std::string AliasOf(const std::string& name);

// A memo block number as a field stores it: right-aligned in `width`.
std::string FormatBlockRef(uint32_t block, int width);
// What a memo field's stored reference says. Blanks (or zero bytes) alone,
// and block 0, which is the memo file's header, name no text. Digits,
// with blanks before them (right-aligned, as stored) or after them, name
// the block *block. Anything else (a sign, a letter, a blank between
// digits, a number past the 32-bit blocks a memo file counts) is no
// reference: the table is damaged.
enum class BlockRef { kBlank, kBlock, kDamaged };
BlockRef ReadBlockRef(std::string_view ref, uint32_t* block);

// Little-endian helpers.
void PutU16(char* p, uint32_t v);
void PutU32(char* p, uint32_t v);
uint32_t GetU16(const char* p);
uint32_t GetU32(const char* p);

}  // namespace vellorin

#endif  // VELLORIN_TABLES_DBF_FORMAT_H_
