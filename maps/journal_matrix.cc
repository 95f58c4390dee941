// Journal numbering and the document-by-journal matrix: words (journal K
// and its name), the structure rows of matrix, the abort screen beyond
// 1024 journals, and one matrix row per citing document in key order. The
// cells are counted in memory per document and each row is written once;
// the table bytes are those of counting cell by cell.
#include "maps/journal_matrix.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr int kCoreArea = 1;
constexpr int kReferenceArea = 2;
constexpr int kMatrixArea = 3;
constexpr int kWordsArea = 4;
constexpr int64_t kMaxJournals = 1024;
constexpr int kCellWidth = 6;
constexpr int64_t kLargestCell = 999999;

constexpr const char* kTooManyJournals[] = {
    "",
    "      This routine can process not more than 1024 cited journal names.",
    "      Consider raising the threshold and return with a lower number.",
    "      This run now terminates.",
    "",
};

// One reference of cr1: its document key, packed, and its journal number.
struct Citation {
  uint64_t document;
  uint32_t journal;
  bool operator<(const Citation& o) const {
    return document != o.document ? document < o.document : journal < o.journal;
  }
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
  AppendStructureRow(*temp, "word", "c", 40);
  rt.files().Erase("words.dbf");
  CreateFromStructure(rt.areas(), "words", "temp");
  Table* words = rt.areas().Need("DBCREATEINDEX");
  if (words == nullptr) return nullptr;
  words->CreateIndex("word", "word");
  return words;
}

// Numbers the journals of cr1 in its name order: a words record and a
// structure row each. Returns every reference with its journal number;
// `keys` gets each record's NR in record order, the keys of nr2.ntx.
std::vector<Citation> NumberJournals(Runtime& rt, Table& cr1, Table& words, Table& temp,
                                     std::vector<char>* keys) {
  rt.At();
  const int name_field = cr1.NeedField("JOURNALCR"), nr_field = cr1.NeedField("NR");
  const int var_field = words.NeedField("VAR"), word_field = words.NeedField("WORD");
  std::vector<Citation> citations;
  citations.reserve(static_cast<size_t>(cr1.RecCount()));
  const size_t key_width = nr_field < 0 ? 0 : static_cast<size_t>(cr1.Field(nr_field).width);
  keys->assign(static_cast<size_t>(cr1.RecCount()) * key_width, ' ');
  std::string current;
  uint32_t n = 0;
  for (cr1.GoTop(); !cr1.Eof(); cr1.Skip(1)) {
    rt.Poll();
    const std::string_view name = cr1.Raw(name_field);
    if (n == 0 || name != current) {
      current.assign(name);
      const std::string var = "v" + std::to_string(++n);
      words.Append();
      words.Put(var_field, std::string_view(var));
      words.Put(word_field, std::string_view(current));
      AppendStructureRow(temp, var, "n", kCellWidth);
    }
    citations.push_back({DocumentKey(cr1.Raw(nr_field)), n});
    const std::string_view key = cr1.Raw(nr_field);
    std::copy(key.begin(), key.end(),
              keys->begin() + static_cast<std::ptrdiff_t>((cr1.RecNo() - 1) * key_width));
  }
  return citations;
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

// The row of one document: each journal it cites, counted.
void WriteRow(Table& matrix, const std::vector<int>& fields, const Citation* begin,
              const Citation* end) {
  matrix.Append();
  for (const Citation* c = begin; c != end;) {
    const Citation* run = c;
    while (c != end && c->journal == run->journal) ++c;
    WriteCount(matrix, fields[run->journal], c - run);
  }
}

// One row per core record in key order whose key cr1 holds.
void FillMatrix(Runtime& rt, Table& core, Table& matrix, std::vector<Citation> citations,
                uint32_t journals) {
  rt.At();
  std::sort(citations.begin(), citations.end());
  std::vector<int> fields(journals + 1, -1);
  for (uint32_t k = 1; k <= journals; ++k) {
    fields[k] = matrix.NeedField("V" + std::to_string(k));
  }
  const int nr_field = core.NeedField("NR");
  const Citation* all = citations.data();
  const Citation* all_end = all + citations.size();
  for (core.GoTop(); !core.Eof(); core.Skip(1)) {
    rt.Poll();
    const uint64_t key = DocumentKey(core.Raw(nr_field));
    const Citation* begin = std::lower_bound(all, all_end, Citation{key, 0});
    const Citation* end = begin;
    while (end != all_end && end->document == key) ++end;
    if (begin != end) WriteRow(matrix, fields, begin, end);
  }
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
  std::vector<char> keys;
  std::vector<Citation> citations = NumberJournals(rt, *cr1, *words, *temp, &keys);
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
  cr1->CreateIndexFromKeys("nr2", "nr", std::move(keys));
  areas.Select(kCoreArea);
  Table* core = areas.Need("DBGOTOP");
  if (core == nullptr) return false;
  FillMatrix(rt, *core, *matrix, std::move(citations), static_cast<uint32_t>(journals));
  return true;
}

}  // namespace vellorin
