// The network files coocc.dat and cosine.dat, written by line output
// through the print channel with the console switch off, and the labels
// written back into words. The two files differ on purpose (label blank,
// matrix header, cell layout, final line end); outside readers know both.
#include "maps/network_files.h"

#include <string>
#include <vector>

#include "maps/number_cells.h"

namespace vellorin {
namespace {

constexpr int kFirstTitled = 65;  // names from "A" up to byte 127 are title-cased
constexpr int kPastTitled = 128;

// The record count of the current table; 0 after the failure of an empty
// work area.
int64_t RecordCount(Runtime& rt) {
  const Table* t = rt.areas().Need("RECCOUNT");
  return t != nullptr ? t->RecCount() : 0;
}

// The field of the current table, or -1 after the failure a reference to
// a missing name raises.
int FieldOf(Runtime& rt, Table& t, std::string_view name) {
  const int f = t.FieldIndex(name);
  if (f < 0) rt.Read(name);
  return f;
}

// One line per record of the current table: every field's value as
// number-to-text gives it, each followed by a blank; `trimmed` drops the
// leading blanks of each value.
void WriteMatrixRows(Runtime& rt, bool trimmed) {
  Table* t = rt.areas().Need("DBGOTOP");
  if (t == nullptr) return;
  std::string line;
  for (t->GoTop(); !t->Eof(); t->Skip(1)) {
    line.clear();
    for (int f = 0; f < t->FieldCount(); ++f) {
      const Number n = t->Num(f);
      const size_t start = line.size();
      AppendNumber(line, n.value(), StrWidth(n), n.decimals);
      if (trimmed) line.erase(start, line.find_first_not_of(' ', start) - start);
      line += ' ';
    }
    rt.channels().LineOut(line);
    rt.Poll();
  }
}

// The vertex lines of coocc.dat; each title-cased label replaces its name.
void WriteLabels(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  areas.Use("words");
  Table* table = areas.Need("DBGOTOP");
  if (table == nullptr) return;
  Table& words = *table;
  const int word = FieldOf(rt, words, "WORD");
  if (word < 0) return;
  for (words.GoTop(); !words.Eof(); words.Skip(1)) {
    const std::string name = Trim(words.Text(word));
    const int first = Asc(name);
    std::string line = std::to_string(words.RecNo()) + " \"";
    if (first >= kFirstTitled && first < kPastTitled) {
      const std::string label = TitleCase(name);
      rt.channels().LineOut(line + label + "\"");
      words.Put(word, std::string_view(label));
    } else {
      rt.channels().LineOut(line + name + "\"");
    }
  }
}

// The journal totals: the column sums of matrix, which stays open in
// area 2. Taken in one pass, when the first vertex asks for one, instead
// of one pass over the whole matrix per vertex.
class JournalTotals {
 public:
  double Of(Runtime& rt, std::string_view field_name) {
    WorkAreas& areas = rt.areas();
    if (!loaded_ && !Load(rt)) return 0;
    Table& matrix = *areas.At(kArea);
    const int f = matrix.FieldIndex(field_name);
    if (f >= 0) return sums_[static_cast<size_t>(f)];
    // Not a field: the name is read as the sum would read it there.
    const int home = areas.CurrentArea();
    areas.Select(kArea);
    const Value v = rt.Read(field_name);
    areas.Select(home);
    const Number* n = std::get_if<Number>(&v);
    return n != nullptr ? n->value() * static_cast<double>(matrix.RecCount()) : 0;
  }

 private:
  static constexpr int kArea = 2;

  bool Load(Runtime& rt) {
    rt.areas().UseIn(kArea, "matrix");
    Table* table = rt.areas().NeedIn(kArea, "DBEVAL");  // the sum of a column
    if (table == nullptr) return false;
    Table& matrix = *table;
    sums_.assign(static_cast<size_t>(matrix.FieldCount()), 0.0);
    const FilledCells filled(matrix);
    for (matrix.GoTop(); !matrix.Eof(); matrix.Skip(1)) {
      filled.ForEach(matrix, [&](int f, double x) { sums_[static_cast<size_t>(f)] += x; });
      rt.Poll();
    }
    loaded_ = true;
    return true;
  }

  bool loaded_ = false;
  std::vector<double> sums_;
};

// The vertex lines of cosine.dat: the labels without their trailing
// blank, and the logarithm of each journal's total as both coordinates.
void WritePlacedVertices(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  areas.Use("words");
  Table* table = areas.Need("DBGOTOP");
  if (table == nullptr) return;
  Table& words = *table;
  const int var = FieldOf(rt, words, "VAR");
  const int word = FieldOf(rt, words, "WORD");
  if (var < 0 || word < 0) return;
  JournalTotals totals;
  for (words.GoTop(); !words.Eof(); words.Skip(1)) {
    const double total = totals.Of(rt, Trim(words.Text(var)));
    const std::string log = LTrim(Str(Log(Number::Real(total, 0), rt.decimals())));
    rt.channels().LineOut(std::to_string(words.RecNo()) + " \"" + Trim(words.Text(word)) +
                          "\" 0.0 0.0 0.0  x_fact " + log + " y_fact " + log);
    rt.Poll();
  }
}

void WriteCooccFile(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  Channels& out = rt.channels();
  rt.At();
  areas.Select(1);
  areas.Use("coocc");
  rt.files().Erase("coocc.dat");
  out.SetPrint("on");
  out.SetConsole("off");
  out.SetPrintFile("coocc.dat");
  out.LineOut("*Vertices " + std::to_string(RecordCount(rt)));
  WriteLabels(rt);
  areas.Use("coocc");
  out.LineOut("*Matrix");
  WriteMatrixRows(rt, false);
  out.LineOut();
  out.SetPrint("off");
}

void WriteCosineFile(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  Channels& out = rt.channels();
  rt.At();
  areas.Select(1);
  areas.Use("cosine");
  rt.files().Erase("cosine.dat");
  out.SetPrint("on");
  out.SetPrintFile("cosine.dat");
  out.LineOut("*Vertices " + std::to_string(RecordCount(rt)));
  WritePlacedVertices(rt);
  areas.Select(1);
  areas.Use("cosine");
  out.LineOut("*Matrix ");
  WriteMatrixRows(rt, true);
  out.SetPrint("off");
}

}  // namespace

std::string TitleCase(std::string_view name) {
  std::string label = Trim(name) + " ";
  bool word_start = true;
  for (char& c : label) {
    c = word_start ? AsciiUpper(c) : AsciiLower(c);
    word_start = c == ' ';
  }
  return label;
}

void WriteNetworkFiles(Runtime& rt) {
  WriteCooccFile(rt);
  WriteCosineFile(rt);
}

}  // namespace vellorin
