// Journal numbering and the document-by-journal matrix: words (journal K
// and its name), the structure rows of matrix, the abort screen beyond
// 1024 journals, and one matrix row per citing document in key order. cr1
// is read once, many records at a time, for its names and document
// keys; core's document keys come from its index. The cells are counted
// in memory per document and the rows are laid out and written many at a
// time; the table bytes are those of counting cell by cell.
#include "maps/journal_matrix.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// The first 8 bytes of a document key (blank-padded) as one number. Both
// tables store the key 8 wide, so equal numbers are equal keys: what the
// full-width seek finds.
uint64_t DocumentKey(std::string_view nr) {
  char bytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::memcpy(bytes, nr.data(), std::min<size_t>(nr.size(), sizeof bytes));
  uint64_t key = 0;
  std::memcpy(&key, bytes, sizeof key);
  return key;
}

void AppendStructureRow(Table& s, std::string_view name, std::string_view type, int length) {
  s.Append();
  s.Put(s.NeedField("FIELD_NAME"), name);
  s.Put(s.NeedField("FIELD_TYPE"), type);
  s.Put(s.NeedField("FIELD_LEN"), Number::Whole(length));
}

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

// The journal numbers of cr1's references by document: for each document
// key, those of its references in cr1's order, gathered without a sort.
class CitationsByDocument {
 public:
  void Add(uint64_t document, uint32_t journal) {
    references_.push_back({Index(document), journal});
  }

  // Puts each document's references together; Add is done with.
  void Group() {
    starts_.assign(keys_.size() + 1, 0);
    for (const Reference& r : references_) ++starts_[r.document + 1];
    for (size_t d = 1; d < starts_.size(); ++d) starts_[d] += starts_[d - 1];
    journals_.resize(references_.size());
    std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (const Reference& r : references_) journals_[next[r.document]++] = r.journal;
    references_ = {};
  }

  // The journals the document cites, once for each reference, in
  // ascending order; empty for a document cr1 does not hold.
  std::span<uint32_t> Of(uint64_t document) {
    const uint32_t d = Find(document);
    if (d == kNone) return {};
    const std::span<uint32_t> journals(journals_.data() + starts_[d], starts_[d + 1] - starts_[d]);
    if (!std::is_sorted(journals.begin(), journals.end())) {
      std::sort(journals.begin(), journals.end());
    }
    return journals;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Reference {
    uint32_t document, journal;
  };

  size_t Slot(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
  }
  uint32_t Find(uint64_t key) const {
    if (slots_.empty()) return kNone;
    for (size_t at = Slot(key);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at] == kNone || keys_[slots_[at]] == key) return slots_[at];
    }
  }
  uint32_t Index(uint64_t key) {
    if (2 * (keys_.size() + 1) > slots_.size()) Grow();
    size_t at = Slot(key);
    for (; slots_[at] != kNone; at = (at + 1) & (slots_.size() - 1)) {
      if (keys_[slots_[at]] == key) return slots_[at];
    }
    slots_[at] = static_cast<uint32_t>(keys_.size());
    keys_.push_back(key);
    return slots_[at];
  }
  void Grow() {
    slots_.assign(std::max<size_t>(1024, 2 * slots_.size()), kNone);
    for (uint32_t d = 0; d < keys_.size(); ++d) {
      size_t at = Slot(keys_[d]);
      while (slots_[at] != kNone) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = d;
    }
  }

  std::vector<uint64_t> keys_;   // per document
  std::vector<uint32_t> slots_;  // open addressing: the document, or kNone
  std::vector<Reference> references_;
  std::vector<uint32_t> starts_;  // per document, into journals_
  std::vector<uint32_t> journals_;
};

// What the numbering reads from cr1: each journal's name, the references
// by document, and each record's NR in record order (the keys of nr2.ntx).
struct Citations {
  std::vector<std::string> names;  // journal K at K - 1
  CitationsByDocument by_document;
  std::vector<char> keys;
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
template <typename Visit>
void WalkRecords(Runtime& rt, Table& t, Visit&& visit) {
  if (WalksInRecordOrder(t)) {
    const size_t length = t.RecordLength();
    t.ScanRecords(1, t.RecCount(), [&](int64_t first, const char* records, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        rt.Poll();
        visit(first + static_cast<int64_t>(i), records + i * length);
      }
    });
    return;
  }
  for (t.GoTop(); !t.Eof(); t.Skip(1)) {
    rt.Poll();
    visit(t.RecNo(), t.Record().data());
  }
}

// A field's bytes in a whole record, or none when there is no such field.
struct FieldSpan {
  size_t offset = 0, width = 0;
  FieldSpan(const Table& t, int field) {
    if (!t.IsField(field)) return;
    offset = 1;  // past the deletion flag
    for (int f = 0; f < field; ++f) offset += static_cast<size_t>(t.Field(f).width);
    width = static_cast<size_t>(t.Field(field).width);
  }
  std::string_view In(const char* record) const { return {record + offset, width}; }
};

// The journals of cr1 in the order of its walk, a new one wherever the
// name changes, and its references with their journal numbers: each the
// number of the first journal whose words name is its name, which is what
// a seek for the name in words finds (in name order that is its own).
Citations ReadCitations(Runtime& rt, Table& cr1) {
  rt.At();
  const FieldSpan name(cr1, cr1.NeedField("JOURNALCR"));
  const FieldSpan nr(cr1, cr1.NeedField("NR"));
  Citations out;
  out.keys.assign(static_cast<size_t>(cr1.RecCount()) * nr.width, ' ');
  std::unordered_map<std::string, uint32_t> first_numbers;  // by the name as words holds it
  uint32_t journal = 0;
  WalkRecords(rt, cr1, [&](int64_t recno, const char* record) {
    const std::string_view current = name.In(record);
    if (out.names.empty() || current != out.names.back()) {
      out.names.emplace_back(current);
      std::string word(current.substr(0, kWordWidth));
      word.resize(kWordWidth, ' ');
      journal = first_numbers.emplace(std::move(word), out.names.size()).first->second;
    }
    const std::string_view key = nr.In(record);
    out.by_document.Add(DocumentKey(key), journal);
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
      const FieldSpan span(matrix, f);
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

// The document keys of core in the order of its walk: from its index when
// that is on NR, else from its records.
std::vector<uint64_t> DocumentsInOrder(Runtime& rt, Table& core) {
  rt.At();
  std::vector<uint64_t> documents;
  documents.reserve(static_cast<size_t>(core.RecCount()));
  const IndexFile* index = core.OpenIndex();
  if (index != nullptr && index->expr().field == "NR" && !index->expr().upper) {
    const size_t width = index->keys().key_width();
    index->keys().ForEach([&](const char* key, uint32_t) {
      documents.push_back(DocumentKey(std::string_view(key, width)));
    });
    return documents;
  }
  const FieldSpan nr(core, core.NeedField("NR"));
  WalkRecords(rt, core, [&](int64_t, const char* record) {
    documents.push_back(DocumentKey(nr.In(record)));
  });
  return documents;
}

// One row per core record in key order whose key cr1 holds; core is left
// at its phantom record, as a walk over it leaves it.
void FillMatrix(Runtime& rt, Table& core, Table& matrix, CitationsByDocument& citations,
                uint32_t journals) {
  rt.At();
  citations.Group();
  MatrixRows rows(matrix, journals);
  for (uint64_t key : DocumentsInOrder(rt, core)) {
    rt.Poll();
    const std::span<uint32_t> cited = citations.Of(key);
    if (!cited.empty()) rows.Add(cited);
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
  // The walk above read every key: cr1 is not read again for them.
  cr1->CreateIndexFromKeys("nr2", "nr", std::move(read.keys));
  areas.Select(kCoreArea);
  Table* core = areas.Need("DBGOTOP");
  if (core == nullptr) return false;
  FillMatrix(rt, *core, *matrix, read.by_document, static_cast<uint32_t>(journals));
  return true;
}

}  // namespace vellorin
