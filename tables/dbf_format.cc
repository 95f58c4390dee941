// Encoding and decoding of table headers and the naming rules of table,
// memo and index files.
#include "tables/dbf_format.h"

#include <algorithm>
#include <cctype>

#include "tables/text_bytes.h"

namespace vellorin {

void PutU16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(char* p, uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

uint32_t GetU16(const char* p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8;
}

uint32_t GetU32(const char* p) { return GetU16(p) | GetU16(p + 2) << 16; }

namespace {

bool IsLeadingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t BaseStart(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the extension's dot in the last path component, or npos.
size_t ExtensionDot(const std::string& name) {
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot < BaseStart(name)) return std::string::npos;
  return dot;
}

}  // namespace

FieldDef NormaliseField(const FieldDef& def) {
  FieldDef out;
  size_t start = 0;
  while (start < def.name.size() && IsLeadingSpace(def.name[start])) ++start;
  size_t end = def.name.size();
  while (end > start && def.name[end - 1] == ' ') --end;
  out.name = def.name.substr(start, end - start);
  for (char& c : out.name) c = AsciiUpper(c);
  if (out.name.size() > kMaxFieldName) out.name.resize(kMaxFieldName);
  out.type = AsciiUpper(def.type);
  out.width = std::max(def.width, 0);
  out.decimals = std::max(def.decimals, 0);
  if (out.type == 'M') {
    // Whatever width is given: a table opens only with memo fields of this
    // one width.
    out.width = kMemoWidth;
    out.decimals = 0;
  } else if (out.type == 'C') {
    out.decimals = 0;
  }
  return out;
}

bool FieldsAreValid(const std::vector<FieldDef>& fields) {
  uint64_t record_length = 1;
  for (const FieldDef& f : fields) {
    if (f.type != 'C' && f.type != 'N' && f.type != 'M') return false;
    if (f.type == 'N' && (f.width > 255 || f.decimals > 255)) return false;
    record_length += static_cast<uint64_t>(f.width);
  }
  uint64_t header_length =
      kFileHeaderSize + uint64_t{kDescriptorSize} * fields.size() + 2;
  return record_length <= 0xFFFF && header_length <= 0xFFFF;
}

FieldSpan SpanOf(const std::vector<FieldDef>& fields, int f) {
  if (f < 0 || static_cast<size_t>(f) >= fields.size()) return {};
  size_t offset = 1;  // past the deletion flag
  for (int k = 0; k < f; ++k) offset += static_cast<size_t>(std::max(fields[static_cast<size_t>(k)].width, 0));
  return {offset, static_cast<size_t>(std::max(fields[static_cast<size_t>(f)].width, 0))};
}

int FieldPosition(const std::vector<FieldDef>& fields, std::string_view name) {
  for (size_t f = 0; f < fields.size(); ++f) {
    const std::string& have = fields[f].name;
    if (have.size() == name.size() &&
        std::equal(have.begin(), have.end(), name.begin(),
                   [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); })) {
      return static_cast<int>(f);
    }
  }
  return -1;
}

DbfLayout MakeLayout(std::vector<FieldDef> fields) {
  DbfLayout layout;
  layout.fields = std::move(fields);
  uint32_t offset = 1;
  for (const FieldDef& f : layout.fields) {
    layout.offsets.push_back(offset);
    offset += static_cast<uint32_t>(f.width);
    if (f.type == 'M') layout.has_memo = true;
  }
  layout.record_length = offset;
  layout.header_length = kFileHeaderSize +
                         kDescriptorSize * static_cast<uint32_t>(layout.fields.size()) + 2;
  return layout;
}

std::string EncodeHeaderStart(const DbfLayout& layout, const Date& date,
                              uint32_t record_count) {
  std::string out(12, '\0');
  out[0] = static_cast<char>(layout.version());
  out[1] = static_cast<char>((date.year - 1900) & 0xFF);
  out[2] = static_cast<char>(date.month);
  out[3] = static_cast<char>(date.day);
  PutU32(&out[4], record_count);
  PutU16(&out[8], layout.header_length);
  PutU16(&out[10], layout.record_length);
  return out;
}

std::string EncodeHeader(const DbfLayout& layout, const Date& date,
                         uint32_t record_count) {
  std::string out = EncodeHeaderStart(layout, date, record_count);
  out.resize(layout.header_length, '\0');
  char* d = &out[kFileHeaderSize];
  for (const FieldDef& f : layout.fields) {
    std::copy(f.name.begin(), f.name.end(), d);
    d[11] = f.type;
    const uint32_t width = static_cast<uint32_t>(f.width);
    d[16] = static_cast<char>(width & 0xFF);
    d[17] = static_cast<char>(f.type == 'C'   ? (width >> 8) & 0xFF
                              : f.type == 'N' ? static_cast<uint32_t>(f.decimals) & 0xFF
                                              : 0);
    d += kDescriptorSize;
  }
  d[0] = kHeaderTerminator;
  return out;
}

namespace {

FieldDef DecodeDescriptor(const char* d) {
  FieldDef f;
  const char* name_end = std::find(d, d + 11, '\0');
  f.name.assign(d, name_end);
  f.type = d[11];
  const uint32_t low = static_cast<unsigned char>(d[16]);
  const uint32_t high = static_cast<unsigned char>(d[17]);
  if (f.type == 'C') {
    f.width = static_cast<int>(low | high << 8);
  } else {
    f.width = static_cast<int>(low);
    if (f.type == 'N') f.decimals = static_cast<int>(high);
  }
  return f;
}

}  // namespace

HeaderCheck DecodeHeader(std::string_view bytes, DbfLayout* layout) {
  if (bytes.size() < kFileHeaderSize + 1) return HeaderCheck::kShort;
  const uint32_t header_length = GetU16(bytes.data() + 8);
  const uint32_t record_length = GetU16(bytes.data() + 10);
  if (bytes.size() < header_length) return HeaderCheck::kShort;
  std::vector<FieldDef> fields;
  uint32_t at = kFileHeaderSize;
  while (true) {
    if (at >= header_length) return HeaderCheck::kCorrupt;
    if (bytes[at] == kHeaderTerminator) break;
    if (at + kDescriptorSize > header_length) return HeaderCheck::kCorrupt;
    FieldDef f = DecodeDescriptor(bytes.data() + at);
    if (f.type != 'C' && f.type != 'N' && f.type != 'M') return HeaderCheck::kCorrupt;
    // A character field holds at least one byte: one of no width has no
    // text and no key.
    if (f.type == 'C' && f.width == 0) return HeaderCheck::kCorrupt;
    // A memo reference is ten digits wide wherever it is read or copied
    // (the tables a selection makes from this one hold it so): one of
    // another width is no reference this system can follow.
    if (f.type == 'M' && f.width != kMemoWidth) return HeaderCheck::kCorrupt;
    // A number holds at least a digit, and its decimals leave room for the
    // point and a digit before it: every value this system writes has
    // them. One of no width has no value and no key, and one whose
    // decimals fill it could hold no number at all.
    if (f.type == 'N' && (f.width == 0 || (f.decimals > 0 && f.width < f.decimals + 2))) {
      return HeaderCheck::kCorrupt;
    }
    fields.push_back(std::move(f));
    at += kDescriptorSize;
  }
  *layout = MakeLayout(std::move(fields));
  // Records start where the stored header length says, which files from
  // other programs may put one byte earlier than ours.
  layout->header_length = header_length;
  layout->header_count = GetU32(bytes.data() + 4);
  if (layout->record_length != record_length) return HeaderCheck::kCorrupt;
  return HeaderCheck::kOk;
}

std::string WithDefaultExtension(const std::string& name, std::string_view ext) {
  if (ExtensionDot(name) != std::string::npos) return name;
  return name + std::string(ext);
}

std::string WithExtension(const std::string& name, std::string_view ext) {
  size_t dot = ExtensionDot(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + std::string(ext);
}

BlockRef ReadBlockRef(std::string_view ref, uint32_t* block) {
  *block = 0;
  if (ref.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) {
    return BlockRef::kBlank;
  }
  size_t at = 0;
  while (ref[at] == ' ') ++at;
  uint64_t number = 0;
  size_t digits = 0;
  for (; at < ref.size() && ref[at] >= '0' && ref[at] <= '9'; ++at, ++digits) {
    number = number * 10 + static_cast<uint64_t>(ref[at] - '0');
    if (number > UINT32_MAX) return BlockRef::kDamaged;
  }
  if (digits == 0) return BlockRef::kDamaged;
  for (; at < ref.size(); ++at) {
    if (ref[at] != ' ') return BlockRef::kDamaged;
  }
  *block = static_cast<uint32_t>(number);
  return number == 0 ? BlockRef::kBlank : BlockRef::kBlock;
}

std::string FormatBlockRef(uint32_t block, int width) {
  std::string ref = std::to_string(block);
  const size_t w = static_cast<size_t>(std::max(width, 0));
  if (ref.size() < w) ref.insert(0, w - ref.size(), ' ');
  return ref;
}

std::string AliasOf(const std::string& name) {
  size_t start = BaseStart(name);
  size_t dot = ExtensionDot(name);
  std::string alias = name.substr(start, dot == std::string::npos ? std::string::npos
                                                                    : dot - start);
  for (char& c : alias) c = AsciiUpper(c);
  return alias;
}

}  // namespace vellorin
