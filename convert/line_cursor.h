// A walk over the line table data: the current line's tag and value, the
// move to the next line (which lets the keyboard be looked at), and the
// search for the first document that every pass over the lines begins with.
#ifndef VELLORIN_CONVERT_LINE_CURSOR_H_
#define VELLORIN_CONVERT_LINE_CURSOR_H_

#include <string_view>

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
  Table& table() { return data_; }

 private:
  Runtime& rt_;
  Table& data_;
  int value_;
  int tag_;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_LINE_CURSOR_H_
