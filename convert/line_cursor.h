// A walk over the line table data: the current line's tag and value, the
// move to the next line (which lets the keyboard be looked at), the search
// for the first document that every pass over the lines begins with, and
// the rejoining of a line that the pre-processing broke into pieces.
//
// When the load's tags describe the table, the tags come from memory and a
// line's record is read only when its value is asked for, together with
// the lines around it that the pass will want; so a pass that looks at the
// values of a few tags reads a small part of data.dbf. Otherwise the walk
// moves the table record by record.
#ifndef VELLORIN_CONVERT_LINE_CURSOR_H_
#define VELLORIN_CONVERT_LINE_CURSOR_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "convert/line_tags.h"
#include "convert/reference_parse.h"
#include "convert/runtime.h"
#include "convert/text_rules.h"
#include "tables/table.h"

namespace vellorin {

class LineCursor {
 public:
  // A continuation line's tag, and what the tag reads as past the last line.
  static constexpr std::string_view kContinuation = "   ";

  // `wanted` names the tags whose values the pass reads (continuation
  // lines go with them); empty for a pass that reads every line.
  LineCursor(Runtime& rt, Table& data, std::initializer_list<std::string_view> wanted = {})
      : rt_(rt),
        data_(data),
        value_(data.NeedField("DATA")),
        tag_(data.NeedField("FIELDN")),
        tags_(rt.line_tags().Describe(data.RecCount()) ? &rt.line_tags() : nullptr),
        wanted_(wanted),
        count_(data.RecCount()),
        recno_(data.RecNo()) {}

  std::string_view Tag() const {
    if (tags_ == nullptr) return data_.Raw(tag_);
    return Eof() ? kContinuation : tags_->At(recno_);
  }
  std::string_view Data() {
    if (tags_ != nullptr && data_.RecNo() != recno_) Visit();
    return data_.Raw(value_);
  }
  bool Eof() const { return tags_ == nullptr ? data_.Eof() : recno_ > count_; }
  // A continuation line; past the last line the tag reads as blanks too,
  // so the end of the table is tested as well.
  bool AtContinuation() const { return !Eof() && Tag() == kContinuation; }
  void Next() {
    rt_.Poll();
    if (tags_ == nullptr) {
      data_.Skip();
    } else if (recno_ <= count_) {
      ++recno_;
    }
  }
  // To the first line.
  void Top() {
    if (tags_ == nullptr) {
      data_.GoTop();
    } else {
      recno_ = 1;
    }
  }
  // From where it stands, to the first line whose tag contains `mark`
  // ("PT" or "PT "), then one line on; past the last line when none has it.
  void FindFirstDocument(std::string_view mark) {
    while (!Eof() && !Contains(mark, Tag())) Next();
    Next();
  }

  // Appends the current line's value to `out` as the export's line stood.
  // The pre-processing ends each piece of a broken line with the split
  // marker and carries the rest on a continuation line that begins with
  // the very next byte, so the marker goes and the next piece follows at
  // once: no blank added, none trimmed at the break. Ends on the line's
  // last piece; `out` ends with the blanks that fill that piece's field.
  // A marker with no piece after it (the last line of the table) goes too.
  // A "|||" that the export itself wrote stays, at a line's end as well.
  void AppendWholeLine(std::string& out) {
    for (;;) {
      const size_t start = out.size();
      out.append(Data());
      if (!BrokenHere()) return;
      const size_t end = start + TrimEnd(std::string_view(out).substr(start)).size();
      if (!std::string_view(out).substr(start, end - start).ends_with(kSplitMarker)) return;
      out.resize(end - kSplitMarker.size());
      if (!NextIfContinuation()) return;
    }
  }

 private:
  // Reads at most this many lines at a time.
  static constexpr int64_t kMostLines = 4096;

  // Whether the pre-processing broke the current line. Without the load's
  // notes (a table it did not make whole, or a line file it did not read
  // as the pre-processing wrote it) there is no telling a break from the
  // export's own "|||" at a line's end; every line of a long abstract or
  // address is broken, while an export ends a line with "|||" hardly ever,
  // so such a marker before a continuation line is then taken for a break.
  bool BrokenHere() const { return tags_ == nullptr || tags_->Broken(recno_); }

  // Moves on when the next line is a continuation line; otherwise stays.
  bool NextIfContinuation() {
    Next();
    if (AtContinuation()) return true;
    if (tags_ == nullptr) {
      data_.Skip(-1);
    } else {
      --recno_;
    }
    return false;
  }

  bool Wanted(std::string_view tag) const {
    if (wanted_.empty() || tag.starts_with(' ')) return true;
    for (std::string_view w : wanted_) {
      if (tag == w) return true;
    }
    return false;
  }

  // Makes the current line the table's record. A line not read yet comes
  // with the run of lines after it that the pass wants, in one read.
  void Visit() {
    if (recno_ <= count_ && !data_.Holds(recno_)) {
      int64_t last = recno_;
      while (last < count_ && last - recno_ + 1 < kMostLines && Wanted(tags_->At(last + 1))) {
        ++last;
      }
      data_.Prefetch(recno_, last - recno_ + 1);
    }
    data_.GoTo(recno_);
  }

  Runtime& rt_;
  Table& data_;
  int value_;
  int tag_;
  const LineTags* tags_;  // null when they do not describe the table
  std::vector<std::string_view> wanted_;
  int64_t count_;
  int64_t recno_;  // the current line, when the tags are used
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_LINE_CURSOR_H_
