// A walk over the line table data: the current line's tag and value, the
// move to the next line (which lets the keyboard be looked at), the search
// for the first document that every pass over the lines begins with, and
// the rejoining of a line that the pre-processing broke into pieces.
#ifndef VELLORIN_CONVERT_LINE_CURSOR_H_
#define VELLORIN_CONVERT_LINE_CURSOR_H_

#include <string>
#include <string_view>

#include "convert/reference_parse.h"
#include "convert/runtime.h"
#include "convert/text_rules.h"
#include "tables/table.h"

namespace vellorin {

class LineCursor {
 public:
  // A continuation line's tag, and what the tag reads as past the last line.
  static constexpr std::string_view kContinuation = "   ";

  LineCursor(Runtime& rt, Table& data)
      : rt_(rt), data_(data), value_(data.FieldIndex("DATA")), tag_(data.FieldIndex("FIELDN")) {}

  std::string_view Tag() const { return data_.Raw(tag_); }
  std::string_view Data() const { return data_.Raw(value_); }
  bool Eof() const { return data_.Eof(); }
  // A continuation line; past the last line the tag reads as blanks too,
  // so the end of the table is tested as well.
  bool AtContinuation() const { return !Eof() && Tag() == kContinuation; }
  void Next() {
    rt_.Poll();
    data_.Skip();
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
  void AppendWholeLine(std::string& out) {
    for (;;) {
      const size_t start = out.size();
      out.append(Data());
      const size_t end = start + TrimEnd(std::string_view(out).substr(start)).size();
      if (!std::string_view(out).substr(start, end - start).ends_with(kSplitMarker)) return;
      out.resize(end - kSplitMarker.size());
      if (!NextIfContinuation()) return;
    }
  }

  Table& table() { return data_; }

 private:
  // Moves on when the next line is a continuation line; otherwise stays.
  bool NextIfContinuation() {
    Next();
    if (AtContinuation()) return true;
    data_.Skip(-1);
    return false;
  }

  Runtime& rt_;
  Table& data_;
  int value_;
  int tag_;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_LINE_CURSOR_H_
