// Reading and writing field values of the current record: character and
// numeric storage rules, memo texts, and the data type and width failures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tables/table.h"
#include "tables/text_bytes.h"

namespace vellorin {
namespace {

// The value of a numeric field's stored text: leading blanks skipped, an
// optional sign, digits with at most one point. Blanks or asterisks give 0.
double ParseStored(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  double whole = 0, scale = 1;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (point) {
        scale /= 10;
        whole += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      break;
    }
  }
  return negative ? -whole : whole;
}

}  // namespace

std::string_view Table::Raw(int f) const {
  if (!IsField(f)) return {};
  return std::string_view(cur_ + layout_.offsets[f], static_cast<size_t>(layout_.fields[f].width));
}

std::string Table::Text(int f) {
  if (!IsField(f)) return "";
  if (layout_.fields[f].type != 'M') return std::string(Raw(f));
  uint32_t block = 0;
  std::string text;
  if (!MemoBlock(f, cur_, [this] { LoadAgain(); return cur_; }, &block)) return "";
  static_cast<void>(ReadMemo(block, &text));  // given up: no text
  return text;
}

bool Table::ReadMemo(uint32_t block, std::string* text) {
  text->clear();
  if (memo_ == nullptr || block == 0) return true;
  while (int rc = memo_->Read(block, text)) {
    if (!ReadFailed(memo_name_, rc)) {
      text->clear();
      return false;
    }
  }
  return true;
}

// A reference that is no block number (a sign, a letter) points at no text
// of the memo file, and no text is made up for it: the table is damaged.
// "Retry" reads the record again (`read_again` gives it, or null when that
// read was given up), "Default" gives the text up as a read of it that is
// given up does.
bool Table::MemoBlock(int f, const char* record, const std::function<const char*()>& read_again,
                      uint32_t* block) {
  while (ReadBlockRef(layout_.Span(f).In(record), block) == BlockRef::kDamaged) {
    const Answer a = env_.sink.Raise(
        FileFailure("DBFNTX", kCodeCorrupt, kCorruption, file_name_, 0, true, true));
    if (a != Answer::kRetry || (record = read_again()) == nullptr) return false;
  }
  return true;
}

Number Table::Num(int f) const {
  const FieldDef& field = Field(f);
  if (field.type != 'N') return Number::Whole(0);
  return Number::FromField(ParseStored(Raw(f)), field.width, field.decimals);
}

Value Table::Get(int f) {
  if (Field(f).type == 'N') return Num(f);
  return Text(f);
}

void Table::PutRaw(int f, std::string_view bytes) {
  if (AtPhantom() || !IsField(f)) return;
  const size_t width = static_cast<size_t>(layout_.fields[f].width);
  const size_t n = std::min(width, bytes.size());
  // A field given the bytes it holds leaves the record as it is: a stage
  // that writes every record again with the same values writes nothing.
  // A record that is to be written anyway (an appended one above all)
  // needs no such look.
  const char* now = cur_ + layout_.offsets[f];
  if (record_state_ == RecordState::kClean && (n == 0 || std::memcmp(now, bytes.data(), n) == 0) &&
      std::all_of(now + n, now + width, [](char c) { return c == ' '; })) {
    return;
  }
  char* at = Own() + layout_.offsets[f];
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), at);
  // A field of a new record that nothing was put in yet is blanks already.
  const uint64_t bit = f < 64 ? uint64_t{1} << f : 0;
  if ((blank_fields_ & bit) == 0) std::fill(at + n, at + width, ' ');
  if (n > 0) blank_fields_ &= ~bit;
  MarkChanged();
}

void Table::PutData(std::string_view bytes) {
  if (AtPhantom()) return;
  const size_t width = layout_.record_length - 1;
  const size_t n = std::min(width, bytes.size());
  blank_fields_ = 0;
  char* at = Own() + 1;
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), at);
  std::fill(at + n, at + width, ' ');
  MarkChanged();
}

void Table::Put(int f, std::string_view text) {
  if (AtPhantom() || !IsField(f)) return;
  const FieldDef& field = layout_.fields[f];
  switch (field.type) {
    case 'C': {
      // A text cut to the width keeps its last character whole.
      const auto width = static_cast<size_t>(field.width);
      PutRaw(f, text.size() > width ? LeftWhole(text, width) : text);
      break;
    }
    case 'M': StoreMemo(f, text); break;
    default: DataTypeError(f); break;
  }
}

void Table::Put(int f, const Number& number) {
  if (AtPhantom() || !IsField(f)) return;
  const FieldDef& field = layout_.fields[f];
  if (field.type != 'N') {
    DataTypeError(f);
    return;
  }
  bool overflow = false;
  char whole[32];
  const double value = number.value();
  if (field.width <= static_cast<int>(sizeof whole) &&
      FormatWholeNumber(value, field.width, field.decimals, whole, &overflow)) {
    PutRaw(f, std::string_view(whole, static_cast<size_t>(field.width)));
  } else {
    PutRaw(f, FormatNumber(value, field.width, field.decimals, &overflow));
  }
  if (overflow) {
    env_.sink.Raise(NamedFailure("DBFNTX", kCodeDataWidth, kDataWidth, field.name, false,
                                 true));
  }
}

void Table::Put(int f, const Value& value) {
  if (const Number* n = std::get_if<Number>(&value)) {
    Put(f, *n);
  } else {
    Put(f, std::string_view(std::get<std::string>(value)));
  }
}

void Table::StoreMemo(int f, std::string_view text) {
  if (text.empty() || memo_ == nullptr) {
    PutRaw(f, "");
    return;
  }
  // Where the memo file's next free block cannot be read, no text is
  // stored: it could overwrite another. Given up, the field keeps its
  // content.
  while (int rc = memo_->Start()) {
    if (!ReadFailed(memo_name_, rc)) return;
  }
  uint32_t block = 0;
  if (int rc = memo_->Append(text, &block)) {
    MemoFailed(rc);
    return;
  }
  PutRaw(f, FormatBlockRef(block, layout_.fields[f].width));
}

void Table::DataTypeError(int f) {
  const FieldDef& field = layout_.fields[f];
  Failure failure = NamedFailure("DBFNTX", kCodeDataType, kDataType, field.name, false, true);
  if (field.type == 'M') failure.file_name = memo_name_;
  env_.sink.Raise(failure);
}

}  // namespace vellorin
