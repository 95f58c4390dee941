// Editing keys of the one-field input. A numeric field is a row of digit
// positions around a fixed point; deleting and inserting shift characters
// only within the part (before or after the point) the cursor is in, so
// the point never moves.
#include "console/field_editor.h"

#include <cmath>
#include <string_view>

#include "console/key.h"

namespace vellorin {

namespace {

bool IsDigitByte(unsigned char c) { return c >= '0' && c <= '9'; }

// The number a field's text stands for: every blank removed, read by the
// text-to-number rule, negative when a "-" stands before the first digit.
double ReadDigits(std::string_view text) {
  // Blanks are dropped first, so "- 1 2" is read as "-12".
  std::string packed;
  for (char c : text) {
    if (c != ' ') packed.push_back(c);
  }
  const size_t first_digit = packed.find_first_of("0123456789");
  const size_t minus = packed.find('-');
  // A "-" counts only before the first digit, so "12-" reads as positive. With no digit at all,
  // first_digit is npos and any "-" counts.
  const bool negative = minus != std::string::npos && minus < first_digit;
  // Leading signs are skipped before Val reads the rest. A text of only signs, or an empty one,
  // gives 0.
  const size_t start = packed.find_first_not_of("+-");
  if (start == std::string::npos) return 0.0;
  const double v = Val(std::string_view(packed).substr(start)).value();
  // The sign is not put on zero, so no -0 comes out.
  return negative && v != 0.0 ? -v : v;
}

}  // namespace

FieldEditor::FieldEditor(const Value& value)
    : original_(value), numeric_(std::holds_alternative<Number>(value)) {
  if (numeric_) {
    const Number& n = std::get<Number>(value);
    int_pos_ = n.int_pos;
    decimals_ = n.decimals;
    // Without decimals there is no point, and every position is a digit position.
    if (decimals_ > 0) point_ = int_pos_;
    text_ = Str(n);
  } else {
    text_ = std::get<std::string>(value);
  }
  // This copy is kept for Esc and Ctrl-U, and Result compares against it to tell whether the field
  // is unchanged.
  original_text_ = text_;
}

FieldEditor::Outcome FieldEditor::Apply(int key, bool insert_mode) {
  switch (key) {
    case kKeyEnter: case kKeyPgUp: case kKeyPgDn: case kKeyCtrlW:
      return Outcome::kEnds;
    case kKeyEsc:
      text_ = original_text_;
      return Outcome::kEndsRestored;
    case kKeyCtrlU:
      text_ = original_text_;
      pos_ = 0;
      touched_ = false;  // as untouched as when the edit began
      return Outcome::kGoesOn;
    case kKeyLeft: pos_ = Prev(pos_); break;
    // The cursor never moves onto the point nor past the last position.
    case kKeyRight: if (Editable(Next(pos_))) pos_ = Next(pos_); break;
    case kKeyHome: pos_ = 0; break;
    // End goes to the last position unless that position is the point.
    case kKeyEnd: pos_ = Editable(width() - 1) ? width() - 1 : pos_; break;
    case kKeyCtrlLeft: pos_ = WordLeft(pos_); break;
    case kKeyCtrlRight: pos_ = WordRight(pos_); break;
    default:
      // Delete takes its keys even when they change nothing.
      if (Delete(key)) break;
      if (IsPrintable(key)) return Type(static_cast<unsigned char>(key), insert_mode);
      break;  // Up, Down, Tab, Shift-Tab, Ctrl-Home and the rest: nothing
  }
  return Outcome::kGoesOn;
}

bool FieldEditor::Delete(int key) {
  switch (key) {
    case kKeyDelete: DeleteAt(pos_, 1); return true;
    case kKeyBackspace:
      // At the first position Prev returns pos unchanged, so Backspace there deletes nothing.
      if (Prev(pos_) != pos_) {
        pos_ = Prev(pos_);
        DeleteAt(pos_, 1);
      }
      return true;
    case kKeyCtrlT: {  // the word right of the cursor, with its blanks
      // The word and the blanks after it are taken only up to the end of the cursor's part, and
      // DeleteAt shifts the rest of that part left.
      const int end = SegmentEnd(pos_);
      int j = pos_;
      while (j < end && text_[j] != ' ') ++j;
      while (j < end && text_[j] == ' ') ++j;
      DeleteAt(pos_, j - pos_);
      return true;
    }
    case kKeyCtrlY:
      for (int i = pos_; i < width(); ++i) {
        if (Editable(i)) text_[i] = ' ';
      }
      touched_ = true;
      return true;
    case kKeyCtrlBackspace: {  // the word left of the cursor
      // When the cursor is in the decimals, the search stops at the first position after the
      // point, so the integer part is kept.
      const int start_of_part = point_ >= 0 && pos_ > point_ ? point_ + 1 : 0;
      int i = pos_;
      while (i > start_of_part && text_[i - 1] == ' ') --i;
      while (i > start_of_part && text_[i - 1] != ' ') --i;
      DeleteAt(i, pos_ - i);
      pos_ = i;
      return true;
    }
    default:
      return false;
  }
}

FieldEditor::Outcome FieldEditor::Type(unsigned char c, bool insert_mode) {
  if (numeric_) return TypeNumeric(c, insert_mode);
  if (width() == 0) return Outcome::kGoesOn;
  Put(c, insert_mode);
  pos_ = Next(pos_);
  // Typing into the last position ends the input: with width 3 and the cursor at 2, pos_ becomes 3
  // and the result is kEnds.
  return pos_ >= width() ? Outcome::kEnds : Outcome::kGoesOn;
}

FieldEditor::Outcome FieldEditor::TypeNumeric(unsigned char c, bool insert_mode) {
  if (c == '.' || c == ',') {
    JumpToDecimals();
    return Outcome::kGoesOn;
  }
  // Anything other than a digit, a sign or the decimal keys is passed over.
  if (!IsDigitByte(c) && c != '+' && c != '-') return Outcome::kGoesOn;
  if (!touched_) {
    // The first key replaces the shown value instead of editing it.
    ClearDigits();
    pos_ = 0;
  }
  Put(c, insert_mode);
  pos_ = Next(pos_);
  return pos_ >= width() ? Outcome::kEnds : Outcome::kGoesOn;
}

void FieldEditor::JumpToDecimals() {
  if (!touched_) ClearDigits();
  touched_ = true;
  // The integer part is read and rewritten by FormatNumber in its own width with no decimals. The
  // cursor then goes to the first decimal position, or to the last position when there is no
  // point.
  const int integer_width = point_ >= 0 ? point_ : width();
  const std::string integer_part = FormatNumber(
      ReadDigits(std::string_view(text_).substr(0, static_cast<size_t>(integer_width))),
      integer_width, 0);
  text_.replace(0, static_cast<size_t>(integer_width), integer_part);
  pos_ = point_ >= 0 ? point_ + 1 : width() - 1;
}

void FieldEditor::Put(unsigned char c, bool insert_mode) {
  if (insert_mode) {
    // Insert shifts characters right only within the cursor's part, and that part's last character
    // is lost.
    for (int i = SegmentEnd(pos_) - 1; i > pos_; --i) text_[i] = text_[i - 1];
  }
  text_[pos_] = static_cast<char>(c);
  touched_ = true;
}

void FieldEditor::ClearDigits() {
  for (int i = 0; i < width(); ++i) text_[i] = i == point_ ? '.' : ' ';
}

void FieldEditor::DeleteAt(int pos, int count) {
  // The field is marked touched even when nothing is deleted.
  touched_ = true;
  const int end = SegmentEnd(pos);
  if (count <= 0 || pos >= end) return;
  // Characters shift left within the part and the end is filled with blanks: part "12345", pos 1,
  // count 2 gives "145  ".
  for (int i = pos; i < end; ++i) text_[i] = i + count < end ? text_[i + count] : ' ';
}

int FieldEditor::Next(int pos) const {
  const int p = pos + 1;
  // Next and Prev step over the point: with point_ 3, Next(2) is 4 and Prev(4) is 2. Prev at
  // position 0 gives pos back.
  return p == point_ ? p + 1 : p;
}

int FieldEditor::Prev(int pos) const {
  int p = pos - 1;
  if (p == point_) --p;
  return p < 0 ? pos : p;
}

int FieldEditor::SegmentEnd(int pos) const {
  return point_ >= 0 && pos < point_ ? point_ : width();
}

int FieldEditor::WordRight(int pos) const {
  int i = pos;
  while (i < width() && text_[i] != ' ') ++i;
  while (i < width() && text_[i] == ' ') ++i;
  if (i == point_) ++i;
  // When no word starts before the end, the cursor stays where it was. A landing on the point is
  // stepped over.
  return i < width() ? i : pos;
}

int FieldEditor::WordLeft(int pos) const {
  int i = pos - 1;
  while (i >= 0 && text_[i] == ' ') --i;
  if (i < 0) return pos;
  while (i > 0 && text_[i - 1] != ' ') --i;
  return i == point_ ? Next(i) : i;
}

Number FieldEditor::ReadNumber() const {
  const double v = ReadDigits(text_);
  int decimals = 0;
  if (point_ >= 0) {
    // decimals is the distance of the last digit after the point: point_ 3 with digits at 4 and 5
    // gives 2, and no digits give 0.
    for (int i = point_ + 1; i < width(); ++i) {
      if (IsDigitByte(static_cast<unsigned char>(text_[i]))) decimals = i - point_;
    }
  }
  Number n = Number::WithForm(v, int_pos_, decimals);
  // A whole value with no decimals typed, small enough for int64_t, becomes an integer number.
  if (decimals == 0 && std::trunc(v) == v && std::fabs(v) < 9.2e18) {
    n.is_int = true;
    n.i = static_cast<int64_t>(v);
    n.d = 0.0;
  }
  return n;
}

Value FieldEditor::Result(Outcome how) const {
  // An unchanged text gives back the original value itself rather than a value read from its text.
  if (how == Outcome::kEndsRestored || text_ == original_text_) return original_;
  if (!numeric_) return text_;
  return ReadNumber();
}

std::string FieldEditor::Shown(const Value& value) const {
  if (const auto* n = std::get_if<Number>(&value)) {
    // Numbers are shown in the field's width with the decimals of the value the edit began with.
    return FormatNumber(n->value(), width(), decimals_);
  }
  return std::get<std::string>(value);
}

}  // namespace vellorin
