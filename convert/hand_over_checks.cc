// The checks of the hand-overs against their files.
#include "convert/hand_over_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "convert/document_keys.h"
#include "convert/hand_overs.h"
#include "convert/line_cursor.h"
#include "convert/line_tags.h"
#include "convert/runtime.h"
#include "convert/whole_lists.h"
#include "tables/table.h"

namespace vellorin {
namespace {

// A check reads about this much of a table at a time.
constexpr size_t kBlockBytes = 1 << 20;

// Names a record by its number in a difference's message, as "record 7".
std::string RecordText(int64_t recno) { return "record " + std::to_string(recno); }

}  // namespace

// When the stamp no longer matches its file, the difference is put down to another program and the
// check returns quietly. Otherwise it prints `what` and aborts the process directly, so no failure
// handler or unwinding runs.
void HandOverDiffers(Runtime& rt, const HandOverStamp& stamp, const std::string& what) {
  if (!stamp.MatchesFile(rt)) return;
  std::fprintf(stderr, "\nA hand-over differs from its file: %s\n", what.c_str());
  std::abort();
}

// The layout comes from the header and the record count from the file, on this check's own handle.
// An open error, a read error or a corrupt header returns false, and every caller then gives its
// check up without a word.
bool CheckedTable::Open(FileSystem& fs, const std::string& name) {
  if (fs.Open(name, false, false, &file_) != 0) return false;
  bool corrupt = false;
  uint32_t count = 0;
  if (Table::ReadLayout(*file_, &layout_, &corrupt) != 0 || corrupt ||
      Table::CountRecords(*file_, layout_, &count) != 0) {
    return false;
  }
  records_ = count;
  return true;
}

const char* CheckedTable::Record(int64_t recno) {
  const size_t length = layout_.record_length;
  // A new block is read only when recno falls outside the one held. A recno past 1..records_
  // returns null and leaves the held block as it was.
  if (recno < first_ || recno >= first_ + held_) {
    if (recno < 1 || recno > records_) return nullptr;
    // The block holds as many whole records as fit in kBlockBytes, and at least one. For 214-byte
    // records that is 4899, and n is cut to what remains: recno 4900 of 5000 reads 101.
    const int64_t most = static_cast<int64_t>(std::max<size_t>(1, kBlockBytes / length));
    const int64_t n = std::min(most, records_ - recno + 1);
    block_.resize(static_cast<size_t>(n) * length);
    size_t got = 0;
    // held_ is cleared before the read, so a failed or short read leaves no block that counts as
    // valid.
    held_ = 0;
    // Records lie back to back after the header. With a 98-byte header, record 3 of 214 bytes
    // starts at 98 + 2*214 = 526.
    const uint64_t at = layout_.header_length + static_cast<uint64_t>(recno - 1) * length;
    if (file_->ReadAt(at, block_.data(), block_.size(), &got) != 0 || got != block_.size()) {
      return nullptr;
    }
    first_ = recno;
    held_ = n;
  }
  return block_.data() + static_cast<size_t>(recno - first_) * length;
}

// The check first compares the layout and the count, because the per-record comparisons mean
// nothing until both agree. It then walks data.dbf with the tags from record 1. A record that
// cannot be read ends the check quietly.
void CheckHandOver(Runtime& rt, const LineTags& lines, bool tags, bool values) {
  CheckedTable data;
  if (!data.Open(rt.fs(), kLineTableFileName)) return;
  const HandOverStamp& stamp = lines.table_stamp();
  const auto differs = [&](const std::string& what) {
    HandOverDiffers(rt, stamp, "the line table's " + what + " (data.dbf)");
  };
  const std::vector<FieldDef>& fields = data.layout().fields;
  const FieldSpan value_span = data.layout().Span(FieldPosition(fields, "DATA"));
  const FieldSpan tag_span = data.layout().Span(FieldPosition(fields, "FIELDN"));
  if (value_span.width != kLineValueWidth || tag_span.width != kLineTagWidth) {
    return differs("layout");
  }
  if (data.records() != lines.Count()) {
    return differs(std::to_string(lines.Count()) + " tags for " + std::to_string(data.records()) +
                   " records");
  }
  std::unique_ptr<LineFileReader> file = values ? LineFileReader::Open(rt.fs()) : nullptr;
  uint64_t offset = 0;
  char value[kLineValueWidth];
  std::string line;
  for (int64_t r = 1; r <= lines.Count(); ++r) {
    const char* record = data.Record(r);
    if (record == nullptr) return;
    const std::string_view tag = tag_span.In(record), stored = value_span.In(record);
    if (tags && tag != lines.At(r)) return differs("tag of " + RecordText(r));
    // A broken line must end with the split marker once its tag and value are joined and trailing
    // blanks are trimmed. The breaks are in no file, so this is as much as the file can show.
    if (lines.Broken(r)) {
      line.assign(tag).append(stored);
      if (!TrimEnd(line).ends_with(kSplitMarker)) return differs("break at " + RecordText(r));
    }
    if (file == nullptr) continue;
    // The value and tag the load made of the line in data2.txt.
    const uint64_t length = lines.LineLength(r);
    // Only a line's first kLineValueWidth bytes can reach its value, so no more are read. The tag
    // is the line's first kLineTagWidth bytes, padded with blanks.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length, kLineValueWidth));
    const char* bytes = file->Bytes(offset, n);
    if (bytes == nullptr) return;
    LineValue(bytes, n, value);
    std::string from_file(bytes, std::min(n, kLineTagWidth));
    from_file.resize(kLineTagWidth, ' ');
    // This difference lies in data2.txt, so it is judged against the line file's stamp rather than
    // the table's.
    if (std::string_view(value, kLineValueWidth) != stored || from_file != tag) {
      return HandOverDiffers(rt, lines.line_file_stamp(),
                             "data2.txt's line for " + RecordText(r) + " of data.dbf");
    }
    // The offset advances by each line's length plus its line end. That is why the lines are
    // checked strictly in file order.
    offset += length + LineTags::kLineEnd;
  }
}

// Once the counts agree, each record's NR field is compared with the key handed over for it.
void CheckHandOver(Runtime& rt, const DocumentKeys& keys) {
  CheckedTable core;
  if (!core.Open(rt.fs(), kDocumentFileName)) return;
  const auto differs = [&](const std::string& what) {
    HandOverDiffers(rt, keys.stamp(), "the document keys' " + what + " (core.dbf)");
  };
  if (core.records() != keys.Count()) {
    return differs(std::to_string(keys.Count()) + " keys for " + std::to_string(core.records()) +
                   " records");
  }
  const FieldSpan key = core.layout().Span(FieldPosition(core.layout().fields, "NR"));
  for (int64_t r = 1; r <= keys.Count(); ++r) {
    const char* record = core.Record(r);
    if (record == nullptr) return;
    if (key.In(record) != keys.At(r)) return differs("key of " + RecordText(r));
  }
}

void CheckHandOver(Runtime& rt, const WholeLists& lists) {
  // A failure given up may have left a field that does not begin its list,
  // which the split then does not take; only a run without one is sure.
  if (rt.failures().given_up() != 0) return;
  CheckedTable core;
  if (!core.Open(rt.fs(), kDocumentFileName)) return;
  // Each list must begin with what its field holds and be longer than the field. This is because
  // only lists too long for their fields are handed over.
  lists.ForEach([&](std::string_view field, int64_t recno, const std::string& whole) {
    const FieldSpan span = core.layout().Span(FieldPosition(core.layout().fields, field));
    const char* record = core.Record(recno);
    if (record == nullptr) return;
    if (!WholeLists::Begins(span.In(record), whole) || whole.size() <= span.width) {
      HandOverDiffers(rt, lists.stamp(),
                      "the whole list of " + std::string(field) + " in " + RecordText(recno) +
                          " (core.dbf)");
    }
  });
}

}  // namespace vellorin
