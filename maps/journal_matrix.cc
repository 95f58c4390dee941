// Journal numbering and the document-by-journal matrix: words (journal K
// and its name), the structure rows of matrix, the abort screen beyond
// 1024 journals, and one matrix row per citing document in key order. cr1
// is read once, many records at a time, for its names and document
// keys; core's document keys come from its index. The cells are counted
// in memory per document and the rows are laid out and written many at a
// time; the table bytes are those of counting cell by cell.
#include "maps/journal_matrix.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "maps/citations_by_document.h"
#include "maps/number_cells.h"
#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr int kCoreArea = 1;
constexpr int kReferenceArea = 2;
constexpr int kMatrixArea = 3;
constexpr int kWordsArea = 4;
constexpr int64_t kMaxJournals = 1024;
constexpr int kCellWidth = 6;
constexpr int kWordWidth = 40;  // the names in words
constexpr int64_t kLargestCell = 999999;
// The rows go out in writes of about this size.
constexpr size_t kWriteBytes = 1 << 20;

constexpr const char* kTooManyJournals[] = {
    "",
    "      This routine can process not more than 1024 cited journal names.",
    "      Consider raising the threshold and return with a lower number.",
    "      This run now terminates.",
    "",
};

// An empty structure table "temp" in the area, made anew; nullptr when it
// could not be made, after the append of its first row, its first use,
// has raised that the area is empty.
Table* NewStructureTable(Runtime& rt, int area) {
  rt.areas().Select(area);
  rt.files().Erase("temp.dbf");
  CreateStructureTable(rt.areas(), "temp");
  return rt.areas().Need("DBAPPEND");
}

// words, empty, in work area 4 with word.ntx controlling.
Table* MakeWords(Runtime& rt) {
  rt.At();
  Table* temp = NewStructureTable(rt, kWordsArea);
  if (temp == nullptr) return nullptr;
  AppendStructureRow(*temp, "var", "c", 5);
  AppendStructureRow(*temp, "word", "c", kWordWidth);
  rt.files().Erase("words.dbf");
  CreateFromStructure(rt.areas(), "words", "temp");
  Table* words = rt.areas().Need("DBCREATEINDEX");
  if (words == nullptr) return nullptr;
  words->CreateIndex("word", "word");
  return words;
}

// What the numbering reads from cr1: each journal's name, the references
// by document, and each record's NR in record order (the keys of nr2.ntx),
// which are whole only when every record was read.
struct Citations {
  explicit Citations(size_t key_width) : by_document(key_width) {}
  std::vector<std::string> names;  // journal K at K - 1
  CitationsByDocument by_document;
  std::vector<char> keys;
  bool whole = false;
};

// Whether a walk in the table's order meets its records in record order,
// as cr1 has them (the selection writes it in name order).
bool WalksInRecordOrder(const Table& t) {
  const IndexFile* index = t.OpenIndex();
  if (index == nullptr) return true;
  uint32_t next = 1;
  bool in_order = true;
  index->keys().ForEach([&](const char*, uint32_t recno) { in_order &= recno == next++; });
  return in_order;
}

// Calls `visit(recno, record)` for every record of the table in its order:
// many records a read when that is record order, else step by step.
// False when a read was given up and the walk ended before the records it
// could not read.
template <typename Visit>
bool WalkRecords(Runtime& rt, Table& t, Visit&& visit) {
  if (WalksInRecordOrder(t)) {
    const size_t length = t.RecordLength();
    return t.ScanRecords(1, t.RecCount(), [&](int64_t first, const char* records, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        rt.Poll();
        visit(first + static_cast<int64_t>(i), records + i * length);
      }
    });
  }
  int64_t visited = 0;
  for (t.GoTop(); !t.Eof(); t.Skip(1)) {
    rt.Poll();
    visit(t.RecNo(), t.Record().data());
    ++visited;
  }
  return visited == t.RecCount();
}


// The journals of cr1 in the order of its walk, a new one wherever the
// name changes, and its references with their journal numbers: each the
// number of the first journal whose words name is its name, which is what
// a seek for the name in words finds (in name order that is its own).
Citations ReadCitations(Runtime& rt, Table& cr1) {
  rt.At();
  const FieldSpan name = cr1.Span(cr1.NeedField("JOURNALCR"));
  const FieldSpan nr = cr1.Span(cr1.NeedField("NR"));
  Citations out(nr.width);
  out.keys.assign(static_cast<size_t>(cr1.RecCount()) * nr.width, ' ');
  std::unordered_map<std::string, uint32_t> first_numbers;  // by the name as words holds it
  uint32_t journal = 0;
  out.whole = WalkRecords(rt, cr1, [&](int64_t recno, const char* record) {
    const std::string_view current = name.In(record);
    if (out.names.empty() || current != out.names.back()) {
      out.names.emplace_back(current);
      std::string word(current.substr(0, kWordWidth));
      word.resize(kWordWidth, ' ');
      journal = first_numbers.emplace(std::move(word), out.names.size()).first->second;
    }
    const std::string_view key = nr.In(record);
    out.by_document.Add(key.data(), journal);
    std::copy(
        key.begin(), key.end(),
        out.keys.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(recno - 1) * nr.width));
  });
  return out;
}

// Journal K as record K of words and as the K-th structure row of matrix.
void NumberJournals(Runtime& rt, const std::vector<std::string>& names, Table& words, Table& temp) {
  rt.At();
  const int var_field = words.NeedField("VAR"), word_field = words.NeedField("WORD");
  for (size_t k = 1; k <= names.size(); ++k) {
    rt.Poll();
    const std::string var = "v" + std::to_string(k);
    words.Append();
    words.Put(var_field, std::string_view(var));
    words.Put(word_field, std::string_view(names[k - 1]));
    AppendStructureRow(temp, var, "n", kCellWidth);
  }
}

// Beyond 1024 journals the run ends here, after a key.
void ShowTooManyJournals(Runtime& rt) {
  rt.At();
  rt.ClearScreen();
  for (const char* line : kTooManyJournals) rt.channels().LineOut(line);
  rt.KeyWait();
  rt.ClearAll();
}

// A cell's count as counting reference by reference leaves it. Counts
// above the field's width are counted one by one, so the width failure
// and what it leaves in the cell are the table's.
void WriteCount(Table& matrix, int field, int64_t count) {
  if (field < 0) return;
  if (count <= kLargestCell) {
    matrix.Put(field, Number::Whole(count));
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    matrix.Put(field, Number::Whole(static_cast<int64_t>(matrix.Num(field).value()) + 1));
  }
}

// The rows of matrix, laid out as counting reference by reference leaves
// them and appended many at a time. A row with a count its cell cannot
// take is counted in the table, where the width failure is raised.
class MatrixRows {
 public:
  MatrixRows(Table& matrix, uint32_t journals) : matrix_(matrix) {
    cells_.assign(journals + 1, {-1, 0, 0, 0});
    for (uint32_t k = 1; k <= journals; ++k) {
      const int f = matrix.NeedField("V" + std::to_string(k));
      if (f < 0) continue;
      const FieldSpan span = matrix.Span(f);
      cells_[k] = {f, span.offset, static_cast<int>(span.width), matrix.Field(f).decimals};
    }
    blank_.assign(matrix.RecordLength(), ' ');
    buffer_.reserve(std::max<size_t>(1, kWriteBytes / blank_.size()) * blank_.size());
  }

  // The row of one document: each journal it cites (in ascending order,
  // once per reference), counted.
  void Add(std::span<const uint32_t> journals) {
    const size_t at = buffer_.size();
    buffer_ += blank_;
    for (auto c = journals.begin(); c != journals.end();) {
      const auto run = c;
      while (c != journals.end() && *c == *run) ++c;
      const Cell& cell = cells_[*run];
      if (cell.field < 0) continue;
      text_.clear();
      const bool fits =
          matrix_.Field(cell.field).type == 'N' && c - run <= kLargestCell &&
          AppendNumber(text_, static_cast<double>(c - run), cell.width, cell.decimals);
      if (!fits) {
        buffer_.resize(at);
        AddInTable(journals);
        return;
      }
      buffer_.replace(at + cell.offset, text_.size(), text_);
    }
    if (buffer_.size() + blank_.size() > buffer_.capacity()) Flush();
  }

  void Flush() {
    matrix_.AppendRecords(buffer_);
    buffer_.clear();
  }

 private:
  struct Cell {
    int field;
    size_t offset;
    int width, decimals;
  };

  void AddInTable(std::span<const uint32_t> journals) {
    Flush();
    matrix_.Append();
    for (auto c = journals.begin(); c != journals.end();) {
      const auto run = c;
      while (c != journals.end() && *c == *run) ++c;
      WriteCount(matrix_, cells_[*run].field, c - run);
    }
  }

  Table& matrix_;
  std::vector<Cell> cells_;  // per journal number
  std::string blank_;        // a record of blank cells
  std::string buffer_;       // rows not yet written
  std::string text_;
};

// The document keys of core in the order of its walk, each at core's own
// NR width: from its index when that is on NR, else from its records.
struct DocumentKeys {
  size_t width = 0;
  size_t count = 0;
  std::vector<char> bytes;  // `width` per document
  std::string_view operator[](size_t i) const { return {bytes.data() + i * width, width}; }
};

DocumentKeys DocumentsInOrder(Runtime& rt, Table& core) {
  rt.At();
  DocumentKeys documents;
  const IndexFile* index = core.OpenIndex();
  if (index != nullptr && index->expr().field == "NR" && !index->expr().upper) {
    documents.width = index->keys().key_width();
    documents.bytes.reserve(index->keys().size() * documents.width);
    index->keys().ForEach([&](const char* key, uint32_t) {
      documents.bytes.insert(documents.bytes.end(), key, key + documents.width);
      ++documents.count;
    });
    return documents;
  }
  const FieldSpan nr = core.Span(core.NeedField("NR"));
  documents.width = nr.width;
  documents.bytes.reserve(static_cast<size_t>(core.RecCount()) * nr.width);
  WalkRecords(rt, core, [&](int64_t, const char* record) {
    const std::string_view key = nr.In(record);
    documents.bytes.insert(documents.bytes.end(), key.begin(), key.end());
    ++documents.count;
  });
  return documents;
}

// One row per core record in key order that a seek for its key finds in
// cr1; core is left at its phantom record, as a walk over it leaves it.
// The seek compares the key's bytes up to the narrower of the two widths,
// and a row counts the references whose key equals the document's
// exactly: width and bytes. So keys of one width find their own document
// alone, whatever its first 8 bytes share with others, and a core whose
// NR is not as wide as cr1's gets a blank row for each document found.
void FillMatrix(Runtime& rt, Table& core, Table& matrix, CitationsByDocument& citations,
                uint32_t journals) {
  rt.At();
  citations.Group();
  MatrixRows rows(matrix, journals);
  const DocumentKeys documents = DocumentsInOrder(rt, core);
  const bool same_width = documents.width == citations.width();
  const size_t compared = std::min(documents.width, citations.width());
  for (size_t i = 0; i < documents.count; ++i) {
    rt.Poll();
    const std::string_view key = documents[i];
    if (same_width) {
      const std::span<uint32_t> cited = citations.Of(key.data());
      if (!cited.empty()) rows.Add(cited);
    } else if (citations.AnyBeginsWith(key.substr(0, compared))) {
      rows.Add({});
    }
  }
  rows.Flush();
  core.GoBottom();
  core.Skip(1);
}

}  // namespace

bool BuildJournalMatrix(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  Table* words = MakeWords(rt);
  Table* temp = words != nullptr ? NewStructureTable(rt, kMatrixArea) : nullptr;
  rt.At();
  // The numbering's walk over cr1 is the first use of area 2 here.
  Table* cr1 = temp != nullptr ? areas.NeedIn(kReferenceArea, "DBGOTOP") : nullptr;
  if (cr1 == nullptr) return false;
  Citations read = ReadCitations(rt, *cr1);
  NumberJournals(rt, read.names, *words, *temp);
  const int64_t journals = temp->RecCount();
  rt.At();
  areas.Select(kMatrixArea);
  rt.files().Erase("matrix.dbf");
  if (journals > kMaxJournals) {
    ShowTooManyJournals(rt);
    return false;
  }
  CreateFromStructure(areas, "matrix", "temp");
  Table* matrix = areas.Need("DBAPPEND");  // a document's row is its first use
  if (matrix == nullptr) return false;
  areas.Select(kReferenceArea);
  cr1->GoTop();
  // The walk above read every key: cr1 is not read again for them. Where
  // a read was given up, the keys of the records it could not read are
  // not known: the index is built from cr1 as it now is, and a read that
  // fails there again leaves no index, never one past cr1's records.
  if (read.whole) {
    cr1->CreateIndexFromKeys("nr2", "nr", std::move(read.keys));
  } else {
    cr1->CreateIndex("nr2", "nr");
  }
  areas.Select(kCoreArea);
  Table* core = areas.Need("DBGOTOP");
  if (core == nullptr) return false;
  FillMatrix(rt, *core, *matrix, read.by_document, static_cast<uint32_t>(journals));
  return true;
}

}  // namespace vellorin
