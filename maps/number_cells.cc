// Number layout and filled-cell scanning for the journal tables. The fast
// layout handles the values whose rounding cannot be in doubt and hands
// every other value to FormatNumber, so the bytes are always its bytes.
#include "maps/number_cells.h"

#include <cmath>

namespace vellorin {
namespace {

constexpr int kFastDecimals = 9;
constexpr double kPowersOfTen[kFastDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                    1e5, 1e6, 1e7, 1e8, 1e9};
// Below this the scaled value carries errors far smaller than kHalfMargin,
// both from the scaling and from FormatNumber's rounding to 16 digits.
constexpr double kFastLimit = 1e12;
constexpr double kHalfMargin = 0.01;

// The digits of value rounded to `decimals` places, sign and point
// included, when the rounding is beyond doubt; false otherwise.
bool FastDigits(double value, int decimals, char* text, int* length) {
  if (decimals > kFastDecimals || !std::isfinite(value)) return false;
  const double scaled = std::fabs(value) * kPowersOfTen[decimals];
  if (scaled >= kFastLimit) return false;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (fraction != 0 && std::fabs(fraction - 0.5) < kHalfMargin) return false;
  auto units = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);

  char reversed[32];
  int n = 0;
  for (int d = 0; d < decimals; ++d, units /= 10) {
    reversed[n++] = static_cast<char>('0' + units % 10);
  }
  if (decimals > 0) reversed[n++] = '.';
  do {
    reversed[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0);
  // A value that rounds to zero shows no sign.
  bool nonzero = false;
  for (int k = 0; k < n; ++k) nonzero |= reversed[k] > '0';
  if (value < 0 && nonzero) reversed[n++] = '-';
  for (int k = 0; k < n; ++k) text[k] = reversed[n - 1 - k];
  *length = n;
  return true;
}

}  // namespace

bool AppendNumber(std::string& out, double value, int width, int decimals) {
  if (width < 0) width = 0;
  if (decimals < 0) decimals = 0;
  char text[32];
  int length = 0;
  if (!FastDigits(value, decimals, text, &length)) {
    bool overflow = false;
    out += FormatNumber(value, width, decimals, &overflow);
    return !overflow;
  }
  if (length > width) {
    out.append(static_cast<size_t>(width), '*');
    return false;
  }
  out.append(static_cast<size_t>(width - length), ' ');
  out.append(text, static_cast<size_t>(length));
  return true;
}

void PutNumber(Table& table, int field, double value) {
  const FieldDef& def = table.Field(field);
  std::string text;
  if (def.type != 'N' || !AppendNumber(text, value, def.width, def.decimals)) {
    // Put raises what does not fit or does not belong there.
    table.Put(field, Number::WithForm(value, 10, def.decimals));
    return;
  }
  table.PutRaw(field, text);
}

FilledCells::FilledCells(const Table& table) {
  owner_.assign(table.RecordLength(), 0);
  end_.resize(static_cast<size_t>(table.FieldCount()));
  for (int f = 0; f < table.FieldCount(); ++f) {
    const FieldSpan span = table.Span(f);
    for (size_t k = 0; k < span.width; ++k) owner_[span.offset + k] = f;
    end_[static_cast<size_t>(f)] = static_cast<uint32_t>(span.offset + span.width);
  }
}

}  // namespace vellorin
