// The keyword split: de, id and wc made from the layout of au, then one
// record per item of each document's DE, ID and WC lists, keyed by the
// document and numbered by its position in the list. Items keep their
// leading blanks; only the last item of a list must pass the filled test.
// The three lists are split in one walk over core, each into its own
// table. A list longer than core's field is split whole, as the
// multi-line pass kept it, so no item is lost at the field's end and
// none is made of a cut piece.
#include "convert/keyword_split.h"

#include <string>
#include <string_view>
#include <vector>

#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr int kTargetArea = 1;  // where each table is made, and wc stays
constexpr int kCoreArea = 2;
constexpr int kKeywordArea = 3;      // de while the lists are split
constexpr int kKeywordPlusArea = 4;  // id
constexpr std::string_view kSeparator = ";";
// The next item begins this many characters after the separator's first,
// whatever stands in between ("; " is the separator the exports write),
// or past the multi-byte character that it would begin inside.
constexpr size_t kSeparatorStep = 2;
constexpr int kCategoryWidth = 60;

// One instance of the split: which list of core goes to which fields of
// the target open in the target area.
struct SplitInstance {
  std::string_view source;
  std::string_view item;
  std::string_view ordinal;
};

// One list of core split into the table made for it.
class ListSplit {
 public:
  ListSplit(Runtime& rt, Table& target, const Table& core, const SplitInstance& instance)
      : rt_(rt),
        target_(target),
        source_(instance.source),
        lists_(rt.whole_lists().IfMatchesFile(rt)) {
    source_field_ = core.NeedField(instance.source);
    target_key_ = target.NeedField("NR");
    item_field_ = target.NeedField(instance.item);
    ordinal_field_ = target.NeedField(instance.ordinal);
  }

  // A list without separator is one item; otherwise every separator ends
  // an item, and the rest after the last one counts only when filled.
  void Split(const Table& core, std::string_view key) {
    std::string_view list = core.Raw(source_field_);
    // The whole list only where core holds its beginning.
    const std::string* whole =
        lists_ != nullptr ? lists_->Whole(source_, core.RecNo()) : nullptr;
    if (whole != nullptr && WholeLists::Begins(list, *whole)) list = *whole;
    if (!Filled(list)) return;
    std::string_view rest = list;
    int64_t ordinal = 0;
    for (size_t at = rest.find(kSeparator); at != std::string_view::npos;
         at = rest.find(kSeparator)) {
      const std::string_view item = rest.substr(0, at);
      rest = FromWhole(rest, at + kSeparatorStep);
      Write(key, item, ++ordinal);
    }
    if (ordinal == 0 || Filled(rest)) Write(key, rest, ++ordinal);
  }

 private:
  void Write(std::string_view key, std::string_view item, int64_t ordinal) {
    target_.Append();
    target_.Put(target_key_, key);
    target_.Put(item_field_, item);
    rt_.At();  // an ordinal too wide for its field is raised here
    target_.Put(ordinal_field_, Number::Whole(ordinal));
  }

  Runtime& rt_;
  Table& target_;
  std::string_view source_;
  WholeLists* lists_;  // the multi-line pass's, where they stand for core
  int source_field_ = -1;
  int target_key_ = -1;
  int item_field_ = -1;
  int ordinal_field_ = -1;
};

// An empty copy of au's layout under `name`.
void MakeCopyOfAuthors(Runtime& rt, const std::string& name) {
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.Use("au");
  rt.files().Erase(name + ".dbf");
  CopyStructure(areas, name);
}

// wc: au's layout written out as a structure table, its item row renamed
// and narrowed and its ordinal row renamed, then made into a table.
void MakeCategories(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.Use("au");
  rt.files().Erase("sc.dbf");
  rt.files().Erase("temp.dbf");
  CopyStructureExtended(areas, "temp");
  areas.Use("temp");
  Table* structure = areas.Need("DBGOTO");
  if (structure == nullptr) return;
  Table& temp = *structure;
  const int name = temp.NeedField("FIELD_NAME");
  temp.GoTo(2);
  temp.Put(name, std::string_view("WC"));
  temp.Put(temp.NeedField("FIELD_LEN"), Number::Whole(kCategoryWidth));
  temp.GoTo(3);
  temp.Put(name, std::string_view("WCNR"));
  rt.At();
  CreateFromStructure(areas, "wc", "temp");
}

}  // namespace

void SplitKeywords(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  areas.Select(kTargetArea);
  MakeCopyOfAuthors(rt, "de");
  MakeCopyOfAuthors(rt, "id");
  MakeCategories(rt);
  rt.At();
  areas.UseIn(kKeywordArea, "de");
  areas.UseIn(kKeywordPlusArea, "id");
  areas.UseIn(kCoreArea, "core");
  // The walk over core comes first, then the appends to each list's table.
  Table* core = areas.NeedIn(kCoreArea, "DBGOTOP");
  if (core != nullptr) {
    const struct {
      int area;
      SplitInstance instance;
    } kLists[] = {{kKeywordArea, {"DE", "AU", "AUNR"}},
                  {kKeywordPlusArea, {"ID", "AU", "AUNR"}},
                  {kTargetArea, {"WC", "WC", "WCNR"}}};
    std::vector<ListSplit> splits;
    for (const auto& list : kLists) {
      if (Table* target = areas.NeedIn(list.area, "DBAPPEND")) {
        splits.emplace_back(rt, *target, *core, list.instance);
      }
    }
    const int key_field = core->NeedField("NR");
    std::string key;
    for (core->GoTop(); !core->Eof(); core->Skip(1)) {
      rt.Poll();
      key.assign(core->Raw(key_field));
      for (ListSplit& split : splits) split.Split(*core, key);
    }
  }
  rt.whole_lists().Clear();
  areas.Close(kKeywordArea);
  areas.Close(kKeywordPlusArea);
  areas.Select(kTargetArea);
}

}  // namespace vellorin
