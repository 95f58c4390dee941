// The command files for the statistics package (varlbl.sps from the names
// as selected, labels.sps from the title-cased labels) and matrix.txt, the
// matrix as comma-delimited text once its blank cells hold 0. The two
// command files differ on purpose: outside readers know both layouts as
// they are. A label is a quoted string to the package, which takes a
// doubled apostrophe as one inside it; a single one would end the label
// and spoil every label after it.
#include "maps/command_files.h"

#include <string>
#include <vector>

#include "maps/number_cells.h"
#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr int kWordsArea = 4;  // where the journal numbering leaves words

// The field of the table, or -1 after the failure a reference to a
// missing name raises.
int FieldOf(Runtime& rt, const Table& t, std::string_view name) {
  const int f = t.FieldIndex(name);
  if (f < 0) rt.Read(name);
  return f;
}

std::string QuotedLabel(std::string_view label) { return StrTran(label, "'", "''"); }

bool AllBlank(std::string_view bytes) {
  return bytes.find_first_not_of(' ') == std::string_view::npos;
}

// One label line per record of words from the current record on, in the
// table's current order.
void WriteLabelLines(Runtime& rt, Table& words, bool stored) {
  const int var = FieldOf(rt, words, "VAR");
  const int word = FieldOf(rt, words, "WORD");
  if (var < 0 || word < 0) return;
  for (; !words.Eof(); words.Skip(1)) {
    if (stored) {
      rt.channels().LineOut(std::string(words.Raw(var)) + "'" + QuotedLabel(words.Raw(word)) +
                            "'/");
    } else {
      rt.channels().LineOut(Trim(words.Raw(var)) + " '" + QuotedLabel(Trim(words.Raw(word))) +
                            "' /");
    }
    rt.Poll();
  }
}

void WriteLabelsFile(Runtime& rt) {
  Channels& out = rt.channels();
  rt.At();
  rt.CloseAll();
  rt.areas().Use("words");
  rt.files().Erase("labels.sps");
  out.SetAlternateFile("labels.sps");
  out.SetAlternate("on");
  out.LineOut("Variable labels ");
  Table* words = rt.areas().Need("DBGOTOP");
  if (words != nullptr) WriteLabelLines(rt, *words, true);
  out.LineOut(".");
  out.SetAlternateFile("");
  out.SetAlternate("off");
}

// Every cell whose value is below 1 gets 0, so blank cells hold 0 for
// good. Cells that already hold the stored text of 0 are left alone: the
// bytes come out the same, and most cells of a wide matrix are blank. So
// each record is the record of zeros with the filled cells that stay laid
// over it, and is written when that differs from what it holds.
void ZeroEmptyCells(Runtime& rt, Table& matrix) {
  const int fields = matrix.FieldCount();
  std::vector<std::string> zero(static_cast<size_t>(fields));
  std::string zeros = " ";  // the record of zeros, deletion flag first
  bool numeric = true;
  for (int f = 0; f < fields; ++f) {
    const FieldDef& def = matrix.Field(f);
    if (def.type == 'N') zero[static_cast<size_t>(f)] = FormatNumber(0, def.width, def.decimals);
    numeric = numeric && def.type == 'N';
    zeros += zero[static_cast<size_t>(f)];
  }
  if (numeric) {
    const FilledCells filled(matrix);
    std::string record;
    for (matrix.GoTop(); !matrix.Eof(); matrix.Skip(1)) {
      record = zeros;
      record[0] = matrix.Record()[0];
      filled.ForEach(matrix, [&](int f, double value) {
        const std::string_view raw = matrix.Raw(f);
        if (raw == zero[static_cast<size_t>(f)] || value >= 1) {
          record.replace(matrix.Span(f).offset, raw.size(), raw);
        }
      });
      if (record != matrix.Record()) matrix.PutData(std::string_view(record).substr(1));
      rt.Poll();
    }
    return;
  }
  for (matrix.GoTop(); !matrix.Eof(); matrix.Skip(1)) {
    for (int f = 0; f < fields; ++f) {
      const std::string_view raw = matrix.Raw(f);
      const std::string& z = zero[static_cast<size_t>(f)];
      if (!AllBlank(raw) && (raw == z || matrix.Num(f).value() >= 1)) continue;
      if (z.empty()) {
        matrix.Put(f, Number::Whole(0));  // not numeric: the table says so
      } else {
        matrix.PutRaw(f, z);
      }
    }
    rt.Poll();
  }
}

void WriteMatrixText(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.Use("matrix");
  Table* table = areas.Need("DBGOTOP");
  if (table == nullptr) return;
  Table& matrix = *table;
  ZeroEmptyCells(rt, matrix);
  matrix.GoTop();
  rt.files().Erase("matrix.txt");
  CopyToDelimited(areas, "matrix.txt");
}

}  // namespace

void WriteLabelFile(Runtime& rt) {
  Channels& out = rt.channels();
  WorkAreas& areas = rt.areas();
  rt.At();
  out.SetConsole("off");
  areas.Select(kWordsArea);
  Table* words = areas.Need("DBGOTOP");
  if (words != nullptr) words->GoTop();
  out.SetAlternate("on");
  out.SetAlternateFile("varlbl.sps");
  out.LineOut("Get translate file='matrix.dbf'/type=db3.");
  out.LineOut("Variable labels ");
  if (words != nullptr) WriteLabelLines(rt, *words, false);
  out.LineOut(".");
  out.SetAlternateFile("");
  out.SetAlternate("off");
  out.SetConsole("on");
}

void WriteLabelsAndMatrix(Runtime& rt) {
  WriteLabelsFile(rt);
  WriteMatrixText(rt);
}

}  // namespace vellorin
