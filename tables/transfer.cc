// Structure tables, record copies and the fixed-width and delimited text
// transfers.
#include "tables/transfer.h"

#include <cstring>

#include "tables/text_bytes.h"

namespace vellorin {
namespace {

// Size of each read from an SDF text file, and the buffered size at which delimited output is
// written out.
constexpr size_t kTextBlock = 256 * 1024;

// Columns of a structure table: name (10), type (1), length (3) and decimals (3).
// CopyStructureExtended fills them by position 0 to 3, so this order matters.
std::vector<FieldDef> StructureFields() {
  return {{"FIELD_NAME", 'C', 10, 0},
          {"FIELD_TYPE", 'C', 1, 0},
          {"FIELD_LEN", 'N', 3, 0},
          {"FIELD_DEC", 'N', 3, 0}};
}

// The field definitions held in an open structure table.
std::vector<FieldDef> ReadStructure(Table& s) {
  // Each index is checked for >= 0 below, so a structure table lacking a column leaves that member
  // of the FieldDef at its default.
  const int name = s.NeedField("FIELD_NAME"), type = s.NeedField("FIELD_TYPE");
  const int len = s.NeedField("FIELD_LEN"), dec = s.NeedField("FIELD_DEC");
  std::vector<FieldDef> fields;
  for (int64_t r = 1; r <= s.RecCount(); ++r) {
    s.GoTo(r);
    FieldDef f;
    if (name >= 0) f.name = s.Text(name);
    // The type is the column's first raw byte, or a blank when the column is missing or empty.
    f.type = type >= 0 && !s.Raw(type).empty() ? s.Raw(type)[0] : ' ';
    if (len >= 0) f.width = static_cast<int>(s.Num(len).value());
    if (dec >= 0) f.decimals = static_cast<int>(s.Num(dec).value());
    // A character field wider than 255 is written as its width modulo 256
    // and the width divided by 256 (CopyStructureExtended): read it whole.
    if (AsciiUpper(f.type) == 'C' && f.decimals > 0) f.width += 256 * f.decimals;
    fields.push_back(std::move(f));
  }
  return fields;
}

}  // namespace

bool CreateStructureTable(WorkAreas& areas, std::string name) {
  return areas.Create(std::move(name), StructureFields(), true, "__DBCREATE");
}

// FIELD_DEC is not set here; it keeps whatever Append gave the new row.
void AppendStructureRow(Table& structure, std::string_view name, std::string_view type,
                        int width) {
  structure.Append();
  structure.Put(structure.NeedField("FIELD_NAME"), name);
  structure.Put(structure.NeedField("FIELD_TYPE"), type);
  structure.Put(structure.NeedField("FIELD_LEN"), Number::Whole(width));
}

// The structure table is opened in the current area, read whole and closed before the new table is
// created. The new table then replaces it in that area. Returns false when the structure cannot be
// opened, or when the table cannot be created or opened.
bool CreateFromStructure(WorkAreas& areas, std::string name, std::string structure) {
  areas.CloseCurrent();
  if (!areas.UseIn(areas.CurrentArea(), std::move(structure), "__DBCREATE")) return false;
  std::vector<FieldDef> fields = ReadStructure(*areas.Current());
  areas.CloseCurrent();
  if (!Table::Create(areas.env(), name, fields, "__DBCREATE")) return false;
  return areas.Use(std::move(name));
}

void CopyStructure(WorkAreas& areas, std::string name) {
  Table* source = areas.Need("__DBCOPYSTRUCT");
  if (source == nullptr) return;
  Table::Create(areas.env(), std::move(name), source->Fields(), "__DBCOPYSTRUCT");
}

// Worked example: a C field of width 300 is written as FIELD_LEN 44 and FIELD_DEC 1, and
// ReadStructure rebuilds 44 + 256 * 1 = 300. N fields keep their decimals; other types write 0.
void CopyStructureExtended(WorkAreas& areas, std::string name) {
  Table* source = areas.Need("__DBCOPYXSTRUCT");
  if (source == nullptr || source->FieldCount() == 0) return;
  const int home = areas.CurrentArea();
  // LowestEmpty returns 0 when no area is free, and then nothing is written.
  const int spare = areas.LowestEmpty();
  if (spare == 0) return;
  // The definitions are copied out before the area changes, because the source is not current
  // while the rows are written.
  const std::vector<FieldDef> fields = source->Fields();
  areas.Select(spare);
  if (CreateStructureTable(areas, std::move(name))) {
    Table& s = *areas.Current();
    for (const FieldDef& f : fields) {
      s.Append();
      s.Put(0, std::string_view(f.name));
      s.Put(1, std::string_view(&f.type, 1));
      const bool wide_c = f.type == 'C' && f.width > 255;
      s.Put(2, Number::Whole(wide_c ? f.width % 256 : f.width));
      s.Put(3, Number::Whole(wide_c ? f.width / 256 : (f.type == 'N' ? f.decimals : 0)));
    }
    areas.CloseCurrent();
  }
  // The original area is selected again even when the structure table could not be created.
  areas.Select(home);
}

void CopyRecords(WorkAreas& areas, std::string name, const std::function<bool()>& condition) {
  Table* source = areas.Need("__DBCOPY");
  if (source == nullptr) return;
  const int spare = areas.LowestEmpty();
  if (spare == 0) return;
  if (!Table::Create(areas.env(), name, source->Fields(), "__DBCOPY")) return;
  if (!areas.UseIn(spare, std::move(name), "__DBCOPY")) return;
  Table& target = *areas.At(spare);
  std::vector<int> memos;
  for (int f = 0; f < source->FieldCount(); ++f) {
    if (source->Field(f).type == 'M') memos.push_back(f);
  }
  // The raw copy is only taken with no filter, no memo fields and no index. Any of these needs the
  // record-by-record walk, which follows the source's own order.
  if (!condition && memos.empty() && !source->Indexed()) {
    // Every record as it is, in record order: whole runs at a time.
    const size_t length = source->RecordLength();
    // Each callback hands over `n` whole records starting at `records`, appended in one step.
    source->ScanRecords(1, source->RecCount(), [&](int64_t, const char* records, size_t n) {
      target.AppendRecords(std::string_view(records, n * length));
    });
    // Where the walk below leaves it.
    if (source->RecCount() == 0) {
      // An empty table is left at its top; otherwise the source ends past its last record, at Eof.
      source->GoTop();
    } else {
      source->GoBottom();
      source->Skip(1);
    }
    areas.Close(spare);
    return;
  }
  for (source->GoTop(); !source->Eof(); source->Skip(1)) {
    if (condition && !condition()) continue;
    target.Append();
    // The record's first byte is left out; the deleted state is carried separately through Delete
    // below.
    target.PutData(source->Record().substr(1));
    // The copy has its own memo file: carry the texts, not the references.
    for (int f : memos) target.Put(f, std::string_view(source->Text(f)));
    if (source->Deleted()) target.Delete();
  }
  areas.Close(spare);
}

namespace {

// Splits a byte stream into CR LF lines, keeping at most `keep` bytes of
// each line; a lone CR or LF stays part of the line.
class LineSplitter {
 public:
  LineSplitter(size_t keep, std::function<void(std::string_view)> emit)
      : keep_(keep), emit_(std::move(emit)) {}

  // Line state survives between calls, so a block may end anywhere. Example: feeding "AB\r" and
  // then "\nC" emits "AB" on the second call, and "C" stays pending for the next block or Finish.
  void Feed(const char* p, size_t n) {
    while (n > 0) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
      const size_t part = lf == nullptr ? n : static_cast<size_t>(lf - p);
      Add(p, part);
      if (lf == nullptr) return;
      if (last_ == '\r') {
        // Equal counts mean no byte of the line was dropped, so the CR is the last byte held. With
        // keep 3, "AB\r" drops its CR, while "ABC\r" never held it.
        if (length_ <= line_.size()) line_.pop_back();  // the CR was kept
        End();
      } else {
        // An LF without a CR before it is data; the line goes on.
        Add(lf, 1);
      }
      p += part + 1;
      n -= part + 1;
    }
  }
  // A last line without CR LF is still emitted; an empty tail emits nothing.
  void Finish() {
    if (length_ > 0) End();
  }

 private:
  // `length_` counts every byte of the line, while `line_` holds at most `keep_` of them.
  void Add(const char* p, size_t n) {
    if (n == 0) return;
    last_ = p[n - 1];
    length_ += n;
    if (line_.size() < keep_) line_.append(p, std::min(n, keep_ - line_.size()));
  }
  void End() {
    emit_(line_);
    line_.clear();
    length_ = 0;
    last_ = 0;
  }

  const size_t keep_;
  std::function<void(std::string_view)> emit_;
  std::string line_;
  size_t length_ = 0;
  char last_ = 0;
};

}  // namespace

// Every line, including an empty one between two CR LFs, becomes one appended record holding the
// line's first bytes. An open failure is retried only while the sink answers Retry.
void AppendFromText(WorkAreas& areas, const std::string& file_name) {
  Table* target = areas.Need("__DBSDF");
  if (target == nullptr) return;
  std::unique_ptr<File> file;
  while (int rc = areas.env().fs.Open(file_name, false, true, &file)) {
    Answer a = areas.env().sink.Raise(
        FileFailure("SDF", kCodeOpen, kOpenError, file_name, rc, true, true, "__DBSDF"));
    if (a != Answer::kRetry) return;
  }
  const uint64_t size = AppendTextSize(areas.env(), *file, file_name);
  // One byte beyond the fields, so the CR of a full-width line is seen.
  LineSplitter lines(target->RecordLength(), [target](std::string_view line) {
    target->Append();
    target->PutData(line);
  });
  std::vector<char> block(kTextBlock);
  for (uint64_t at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
    const size_t got = ReadAppendText(areas.env(), *file, file_name, at, block.data(), want);
    // A zero count ends the read early, but lines already fed are still appended through Finish.
    if (got == 0) break;
    lines.Feed(block.data(), got);
    at += got;
  }
  lines.Finish();
}

// Returns the bytes read, or 0 once the sink gives any answer but Retry.
size_t ReadAppendText(TableEnv& env, File& file, const std::string& file_name, uint64_t at,
                      char* buf, size_t n) {
  for (;;) {
    size_t got = 0;
    int rc = file.ReadAt(at, buf, n, &got);
    // The bytes asked for lie within the length taken before: fewer mean
    // that another program has cut the file short since.
    if (rc == 0 && got < n) rc = kEndedEarly;
    if (rc == 0) return got;
    const Answer a = env.sink.Raise(
        FileFailure("SDF", kCodeRead, kReadError, file_name, rc, true, true, "__DBSDF"));
    if (a != Answer::kRetry) return 0;
  }
}

// Worked example: a 101-byte file ending in 0x1A returns 100 and sets *length to 101. An empty
// file skips the read and returns 0.
uint64_t AppendTextSize(TableEnv& env, File& file, const std::string& file_name,
                        uint64_t* length) {
  for (;;) {
    uint64_t size = 0;
    char last = 0;
    size_t got = 0;
    int rc = file.Size(&size);
    if (rc == 0 && size > 0) rc = file.ReadAt(size - 1, &last, 1, &got);
    if (rc == 0) {
      if (length != nullptr) *length = size;
      return got == 1 && last == 0x1A ? size - 1 : size;
    }
    const Answer a = env.sink.Raise(
        FileFailure("SDF", kCodeRead, kReadError, file_name, rc, true, true, "__DBSDF"));
    if (a != Answer::kRetry) {
      if (length != nullptr) *length = 0;
      return 0;
    }
  }
}

namespace {

// The delimited form of the records of one table, worked out once for
// its fields and then laid out from each record's bytes.
class DelimitedLayout {
 public:
  // Memo fields are left out of the layout, so they never appear in the output.
  explicit DelimitedLayout(const Table& t) {
    for (int f = 0; f < t.FieldCount(); ++f) {
      const FieldDef& field = t.Field(f);
      if (field.type != 'M') fields_.push_back({field.type, t.Span(f), field.decimals});
    }
  }

  // C values are quoted with their trailing blanks removed. Other values lose only their leading
  // blanks, and an all-blank value is written as zero. For example, a blank field with 2 decimals
  // gives "0.00".
  void Append(const char* record, std::string* out) const {
    bool first = true;
    for (const Field& field : fields_) {
      if (!first) *out += ',';
      first = false;
      const std::string_view raw = field.span.In(record);
      if (field.type == 'C') {
        *out += '"';
        out->append(TrimEnd(raw));
        *out += '"';
        continue;
      }
      const size_t start = raw.find_first_not_of(' ');
      if (start != std::string_view::npos) {
        out->append(raw.substr(start));
      } else {
        *out += '0';  // never written
        if (field.decimals > 0) {
          *out += '.';
          out->append(static_cast<size_t>(field.decimals), '0');
        }
      }
    }
    *out += "\r\n";
  }

 private:
  struct Field {
    char type;
    FieldSpan span;
    int decimals;
  };
  std::vector<Field> fields_;
};

}  // namespace

// Deleted records are skipped. After the first failed write, later blocks are dropped, and that
// failure is raised once with neither Retry nor Default offered.
void CopyToDelimited(WorkAreas& areas, const std::string& file_name) {
  Table* source = areas.Need("__DBDELIM");
  if (source == nullptr) return;
  TableEnv& env = areas.env();
  std::unique_ptr<File> file;
  while (int rc = env.fs.Create(file_name, true, &file)) {
    Answer a = env.sink.Raise(
        FileFailure("DELIM", kCodeCreate, kCreateError, file_name, rc, true, true, "__DBDELIM"));
    if (a != Answer::kRetry) return;
  }
  std::string buffer;
  uint64_t at = 0;
  bool failed = false, wrote = false;
  auto drain = [&] {
    if (failed || buffer.empty()) return;
    if (int rc = file->WriteAt(at, buffer.data(), buffer.size())) {
      failed = true;
      env.sink.Raise(FileFailure("DELIM", kCodeWrite, kWriteError, file_name, rc, false, false));
    }
    at += buffer.size();
    buffer.clear();
  };
  const DelimitedLayout layout(*source);
  for (source->GoTop(); !source->Eof(); source->Skip(1)) {
    if (source->Deleted()) continue;
    layout.Append(source->Record().data(), &buffer);
    wrote = true;
    if (buffer.size() >= kTextBlock) drain();
  }
  // The 0x1A end mark is added only after at least one record, so a table with no live records
  // leaves an empty file.
  if (wrote) buffer += '\x1A';
  drain();
}

}  // namespace vellorin
