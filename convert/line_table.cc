// The line table load. Three steps define it: append data2.txt as
// fixed-width text, copy each DATA's first three characters into FIELDN,
// shift each DATA left by three. data.dbf can reach hundreds of megabytes,
// so for the layout that GENERATE makes the three are fused into one pass
// that writes each record once, already split; any other layout (a data.dbf
// that GENERATE could not replace) gets the three steps as they are.
#include "convert/line_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr const char* kLineFile = kLineFileName;
constexpr size_t kDataWidth = kLineValueWidth;  // DATA
constexpr size_t kTagWidth = kLineTagWidth;     // FIELDN

bool HasLineTableLayout(const Table& t) {
  const std::vector<FieldDef>& f = t.Fields();
  return f.size() == 2 && f[0].name == "DATA" && f[0].type == 'C' &&
         f[0].width == static_cast<int>(kDataWidth) && f[1].name == "FIELDN" &&
         f[1].type == 'C' && f[1].width == static_cast<int>(kTagWidth);
}

// Cuts a byte stream into lines at CR LF (a lone CR or LF stays in its
// line) and appends one record per line: DATA from the line's fourth
// character to its 210th, FIELDN its first three, both blank-filled.
// Only the first 210 bytes of a line can reach the record: the fixed-width
// append would put bytes 211 to 213 into FIELDN, which the tag then
// overwrites.
class LineLoader {
 public:
  LineLoader(Runtime& rt, Table& table) : rt_(rt), table_(table) {
    partial_.reserve(kDataWidth + 1);
  }

  void Feed(const char* p, size_t n) {
    while (n > 0) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
      if (lf == nullptr) {
        Add(p, n);
        return;
      }
      const size_t part = static_cast<size_t>(lf - p);
      const bool crlf = part > 0 ? p[part - 1] == '\r' : (length_ > 0 && last_ == '\r');
      if (!crlf) {
        Add(p, part + 1);  // the LF belongs to the line
      } else if (length_ == 0) {
        Emit(p, part - 1);  // the whole line is here
      } else if (part > 0) {
        Add(p, part - 1);
        EmitPartial(length_);
      } else {
        EmitPartial(length_ - 1);  // the CR ended the previous read
      }
      p += part + 1;
      n -= part + 1;
    }
  }

  // The last line counts without a line end when it has a byte.
  void Finish() {
    if (length_ > 0) EmitPartial(length_);
    AppendBatch();
  }

  // The records built and not yet appended go to the table.
  void AppendBatch() {
    if (batched_ == 0) return;
    table_.AppendRecords(std::string_view(batch_.data(), batched_ * kRecordLength));
    batched_ = 0;
  }

 private:
  // Keeps one byte more than can reach the record, so a CR that ends a
  // full-width line at the end of a read is still there to be dropped.
  void Add(const char* p, size_t n) {
    if (n == 0) return;
    last_ = p[n - 1];
    length_ += n;
    if (partial_.size() <= kDataWidth) {
      partial_.append(p, std::min(n, kDataWidth + 1 - partial_.size()));
    }
  }

  void EmitPartial(size_t line_length) {
    Emit(partial_.data(), line_length);
    partial_.clear();
    length_ = 0;
    last_ = 0;
  }

  // One line of `length` bytes, of which at least the first kDataWidth (or
  // all) are at `line`.
  void Emit(const char* line, size_t length) {
    const size_t n = std::min(length, kDataWidth);
    char* record = batch_.data() + batched_ * kRecordLength;
    record[0] = ' ';  // not marked
    char* value = record + 1;
    LineValue(line, length, value);
    const size_t tag = std::min(n, kTagWidth);
    std::memcpy(value + kDataWidth, line, tag);
    std::memset(value + kDataWidth + tag, ' ', kTagWidth - tag);
    rt_.line_tags().Add(std::string_view(value + kDataWidth, kTagWidth), length);
    if (++batched_ == kBatchRecords) AppendBatch();
    try {
      rt_.Poll();
    } catch (...) {
      AppendBatch();  // the lines read so far reach the table, as they go
      throw;
    }
  }

  // The records are built where they are gathered and appended many at a
  // time: one write for each batch, no record handled on its own.
  static constexpr size_t kRecordLength = 1 + kDataWidth + kTagWidth;
  static constexpr size_t kBatchRecords = 4096;

  Runtime& rt_;
  Table& table_;
  std::vector<char> batch_ = std::vector<char>(kBatchRecords * kRecordLength);
  size_t batched_ = 0;
  std::string partial_;  // the first bytes of a line begun in an earlier read
  size_t length_ = 0;    // that line's length so far
  char last_ = 0;        // its last byte so far
};

// data2.txt opened as the fixed-width append opens its text; nullptr when
// the user gives up in the failure handler.
std::unique_ptr<File> OpenLineFile(Runtime& rt) {
  TableEnv& env = rt.areas().env();
  std::unique_ptr<File> file;
  while (int rc = env.fs.Open(kLineFile, false, true, &file)) {
    const Answer a = env.sink.Raise(
        FileFailure("SDF", kCodeOpen, kOpenError, kLineFile, rc, true, true, "__DBSDF"));
    if (a != Answer::kRetry) return nullptr;
  }
  return file;
}

// Returns whether every line of the file was appended.
bool AppendSplitLines(Runtime& rt, Table& data, size_t read_block) {
  std::unique_ptr<File> file = OpenLineFile(rt);
  if (file == nullptr) return false;
  uint64_t length = 0;
  const uint64_t size = AppendTextSize(rt.areas().env(), *file, kLineFile, &length);
  LineLoader lines(rt, data);
  std::vector<char> block(std::max<size_t>(read_block, 1));
  uint64_t at = 0;
  while (at < size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
    // A failed read may end the run: the lines before it are in the table.
    lines.AppendBatch();
    const size_t got =
        ReadAppendText(rt.areas().env(), *file, kLineFile, at, block.data(), want);
    if (got == 0) break;
    lines.Feed(block.data(), got);
    at += got;
  }
  lines.Finish();
  return at == size;
}

// The three steps one after the other, for a line table of another layout.
void AppendThenSplit(Runtime& rt, Table& data) {
  AppendFromText(rt.areas(), kLineFile);
  const int value = data.NeedField("DATA"), tag = data.NeedField("FIELDN");
  if (value < 0 || tag < 0) return;
  for (data.GoTop(); !data.Eof(); data.Skip(1)) {
    data.Put(tag, std::string_view(Substr(data.Raw(value), 1, 3)));
    rt.Poll();
  }
  for (data.GoTop(); !data.Eof(); data.Skip(1)) {
    data.Put(value, std::string_view(Substr(data.Raw(value), 4)));
    rt.Poll();
  }
}

}  // namespace

[[gnu::noinline]] void LineValue(const char* line, size_t length, char* value) {
  const size_t n = std::min(length, kLineValueWidth);
  // Blanks over the whole field first, and then the value: a fill of a
  // fixed size is a few wide stores, and the copy a call of the library's
  // (a copy of a bounded length laid out inline is a string instruction,
  // slow for so few bytes).
  std::memset(value, ' ', kLineValueWidth);
  if (n > kLineTagWidth) std::copy_n(line + kLineTagWidth, n - kLineTagWidth, value);
}

void LoadLineTable(Runtime& rt, size_t read_block) {
  rt.areas().Select(1);
  rt.At();
  rt.areas().Use("data");
  Table* data = rt.Need("__DBSDF");
  LineTags& tags = rt.line_tags();
  tags.Clear();
  if (data == nullptr) return;
  if (!HasLineTableLayout(*data)) {
    AppendThenSplit(rt, *data);
    data->GoTop();
    return;
  }
  // The tags and breaks stand for the table only when the load made all
  // of it, from the file whose breaks the pre-processing noted (as it was
  // when its reads ended), and the table is closed: no stage reads it
  // before the next one's clear-all. That holds whether or not the
  // runtime takes hand-overs: the breaks are in no file, and are taken
  // all the same.
  HandOverSeal seal(rt, tags.table_stamp(), kLineTableFileName);
  const bool from_empty = data->RecCount() == 0;
  const bool whole = AppendSplitLines(rt, *data, read_block);
  const bool noted = tags.line_file_stamp().MatchesFile(rt);
  rt.areas().Close(1);
  seal.Finish(noted && from_empty && whole);
}

}  // namespace vellorin
