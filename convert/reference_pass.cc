// The reference pass: one walk over the line table that appends a cr
// record per line of every CR field, rejoining a line that the
// pre-processing broke and a DOI that the export put on the next line,
// with the cited journal's name in upper case, so that one journal is one
// name however the citing papers spell its letter case. Each record is
// written whole as the post-pass over cr would leave it: the journal name
// cut at its first run of three blanks, the cited author and year, and no
// record for a reference that the post-pass would delete, so cr is
// written once and needs no pack. Each record, once whole, also goes to
// the runtime's reference sink, when one is installed, while its bytes are
// at hand. The parsing itself is in reference_parse.cc.
#include "convert/reference_pass.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "convert/generate.h"
#include "convert/line_cursor.h"
#include "convert/reference_parse.h"

namespace vellorin {
namespace {

constexpr int kDataArea = 1;
constexpr int kCoreArea = 2;
constexpr int kCrArea = 6;
constexpr std::string_view kDocumentTag = "PT ";
constexpr std::string_view kReferenceTag = "CR ";
constexpr size_t kStoredText = 90;     // of CR and of DOI
constexpr size_t kStoredJournal = 40;  // of JOURNALCR

// A stored CR that, without its trailing blanks, compares less than one
// blank: it is all blanks or begins with a byte below 0x20. One that
// begins with a blank and holds more is kept. Only the all-blank case
// needs more than the first byte.
bool IsEmptyReference(std::string_view cr) {
  if (cr.empty() || static_cast<unsigned char>(cr[0]) < ' ') return true;
  return cr[0] == ' ' && TrimEnd(cr).empty();
}

// At most one cr record begins on each line of a CR field: the lines
// tagged CR and the continuation lines after them. With no tags known for
// the table's records, the line count.
size_t ExpectedReferences(Runtime& rt, const Table& data) {
  const LineTags& tags = rt.line_tags();
  const int64_t lines = data.RecCount();
  if (!tags.table_stamp().MayTake(rt) || tags.Count() != lines) {
    return static_cast<size_t>(std::max<int64_t>(lines, 0));
  }
  size_t count = 0;
  bool in_field = false;
  for (int64_t r = 1; r <= lines; ++r) {
    const std::string_view tag = tags.At(r);
    if (tag != LineCursor::kContinuation) in_field = tag == kReferenceTag;
    if (in_field) ++count;
  }
  return count;
}

// A text as a character field of `width` stores it: cut, its last
// character whole, and filled with blanks.
std::string_view Stored(std::string_view text, size_t width, std::string& buffer) {
  buffer.assign(LeftWhole(text, width));
  buffer.resize(width, ' ');
  return buffer;
}

class ReferenceWalk {
 public:
  ReferenceWalk(Runtime& rt, Table& data, Table& core, Table& cr, ReferenceSink* sink)
      : rt_(rt),
        line_(rt, data, {kReferenceTag}),
        keys_(rt.document_keys().IfMayTake(rt), core, core.NeedField("NR")),
        cr_(cr),
        sink_(sink) {
    key_field_ = cr.NeedField("NR");
    cr_field_ = cr.NeedField("CR");
    journal_field_ = cr.NeedField(kJournalCr);
    doi_field_ = cr.NeedField("DOI");
    author_field_ = cr.NeedField("RAU");
    year_field_ = cr.NeedField("RPY");
    cr_width_ = cr_field_ < 0 ? 0 : static_cast<size_t>(cr.Field(cr_field_).width);
    if (sink_ != nullptr) sink_->Open(cr.Fields(), ExpectedReferences(rt, data));
  }

  void Run() {
    line_.FindFirstDocument(kDocumentTag);
    key_.assign(keys_.Key());
    while (!line_.Eof()) {
      const std::string_view tag = line_.Tag();
      if (tag == kDocumentTag) {
        keys_.Next();
        key_.assign(keys_.Key());
        line_.Next();
      } else if (tag == kReferenceTag) {
        Step();
        // The line that ends the run is dispatched next, not passed over.
        while (line_.AtContinuation()) Step();
      } else {
        line_.Next();
      }
    }
  }

 private:

  // One line of a CR field, with the line after it where the reference
  // goes on there, into one cr record; ends on the line after those.
  void Step() {
    text_.clear();
    line_.AppendWholeLine(text_);
    text_.resize(TrimEnd(text_).size());
    if (std::string_view(text_).ends_with(kDoiMark)) {
      // The DOI itself is on the next line, whatever that line's tag.
      line_.Next();
      text_.push_back(' ');
      doi_line_.clear();
      line_.AppendWholeLine(doi_line_);
      text_.append(TrimBoth(doi_line_));
    }
    const DoiSplit split = SplitDoi(text_);
    const std::string_view stored = Stored(LeftWhole(split.text, kStoredText), cr_width_, cr_text_);
    if (!IsEmptyReference(stored)) {
      rt_.At();
      cr_.Append();
      cr_.Put(cr_field_, stored);
      journal_.assign(LeftWhole(JournalCandidate(split.text), kStoredJournal));
      MakeUpper(journal_);
      journal_.resize(kStoredJournal, ' ');
      cr_.Put(journal_field_, CutAtThreeBlanks(journal_));
      cr_.Put(key_field_, std::string_view(key_));
      cr_.Put(doi_field_, LeftWhole(split.doi, kStoredText));
      const CitedAuthor cited = ReadCitedAuthor(stored);
      if (cited.found) {
        cr_.Put(author_field_, cited.author);
        if (cited.year.value() > 0) cr_.Put(year_field_, cited.year);
      }
      if (sink_ != nullptr) sink_->Take(cr_.RecNo(), cr_.Record());
    }
    line_.Next();
  }

  Runtime& rt_;
  LineCursor line_;
  DocumentKeyWalk keys_;  // core's records, for their keys
  Table& cr_;
  ReferenceSink* sink_;
  int key_field_ = -1, cr_field_ = -1, journal_field_ = -1, doi_field_ = -1;
  int author_field_ = -1, year_field_ = -1;
  size_t cr_width_ = 0;
  std::string key_;
  std::string text_;      // reused for every reference
  std::string doi_line_;  // the line a DOI was carried to
  std::string cr_text_;   // the reference as CR stores it
  std::string journal_;   // the journal name as JOURNALCR stores it
};

}  // namespace

void RunReferencePass(Runtime& rt) {
  ReferenceSink* sink = rt.reference_sink();
  if (sink != nullptr) sink->Start();
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.UseIn(kDataArea, "data");
  areas.UseIn(kCoreArea, "core");
  areas.UseIn(kCrArea, "cr");
  areas.Select(kDataArea);
  // The walk's first uses: the search for the first document, the key of
  // core's first record, the append of a reference.
  Table* data = areas.NeedIn(kDataArea, "__DBLOCATE");
  Table* core = data != nullptr ? rt.NeedFieldIn(kCoreArea, "NR") : nullptr;
  Table* cr = core != nullptr ? areas.NeedIn(kCrArea, "DBAPPEND") : nullptr;
  if (cr != nullptr) ReferenceWalk(rt, *data, *core, *cr, sink).Run();
  rt.CloseAll();
  if (sink != nullptr) sink->Finish();
}

}  // namespace vellorin
