// The editing state of the one-field input: the field's text and cursor,
// the keys that change them, and the value the variable gets afterwards.
// No drawing and no key reading: the console shows the text and feeds
// the keys. The Insert key belongs to the console (it shows "Ins").
#ifndef VELLORIN_CONSOLE_FIELD_EDITOR_H_
#define VELLORIN_CONSOLE_FIELD_EDITOR_H_

#include <string>

#include "tables/numbers.h"

namespace vellorin {

class FieldEditor {
 public:
  enum class Outcome { kGoesOn, kEnds, kEndsRestored };

  // A text gives a character field as wide as the text; a number a numeric
  // field in the number's own form, with a fixed point when it has
  // decimals and a digit position everywhere else.
  explicit FieldEditor(const Value& value);

  // Applies one key. kEnds: the input is over and Result() holds the
  // answer; kEndsRestored: Esc, the field is back as it began.
  Outcome Apply(int key, bool insert_mode);

  const std::string& text() const { return text_; }
  int cursor() const { return pos_; }
  int width() const { return static_cast<int>(text_.size()); }

  // The variable's value once the input ended with `how`: the value it had
  // when the text is unchanged or after Esc, else the value read from the
  // text.
  Value Result(Outcome how) const;
  // The field's text for a value, in the field's own width and form.
  std::string Shown(const Value& value) const;

 private:
  // Applies a deleting key; false when the key is not one.
  bool Delete(int key);
  Outcome Type(unsigned char c, bool insert_mode);
  Outcome TypeNumeric(unsigned char c, bool insert_mode);
  void JumpToDecimals();
  void Put(unsigned char c, bool insert_mode);
  void ClearDigits();
  void DeleteAt(int pos, int count);
  bool Editable(int pos) const { return pos >= 0 && pos < width() && pos != point_; }
  int Next(int pos) const;
  int Prev(int pos) const;
  int SegmentEnd(int pos) const;
  int WordRight(int pos) const;
  int WordLeft(int pos) const;
  Number ReadNumber() const;

  Value original_;
  std::string original_text_;
  std::string text_;
  bool numeric_;
  int point_ = -1;  // index of the fixed point, -1 when there is none
  int int_pos_ = 0;
  int decimals_ = 0;
  int pos_ = 0;
  bool touched_ = false;  // something typed or deleted since the edit began
};

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_FIELD_EDITOR_H_
