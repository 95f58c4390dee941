// The keyword split: de, id and wc made from the layout of au, then one
// record per item of core's DE, ID and WC lists, keyed by the document
// and numbered by its position in the list. Items keep their leading
// blanks; only the last item of a list must pass the filled test.
#include "convert/keyword_split.h"

#include <string>
#include <string_view>

#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr int kTargetArea = 1;
constexpr int kCoreArea = 2;
constexpr std::string_view kSeparator = ";";
// The next item begins this many characters after the separator's first,
// whatever stands in between ("; " is the separator the exports write).
constexpr size_t kSeparatorStep = 2;
constexpr int kCategoryWidth = 60;

// One instance of the split: which list of core goes to which fields of
// the target open in the target area.
struct SplitInstance {
  std::string_view source;
  std::string_view item;
  std::string_view ordinal;
};

class KeywordSplit {
 public:
  KeywordSplit(Runtime& rt, Table& target, Table& core, const SplitInstance& instance)
      : rt_(rt), target_(target), core_(core) {
    key_field_ = core.FieldIndex("NR");
    source_field_ = core.FieldIndex(instance.source);
    target_key_ = target.FieldIndex("NR");
    item_field_ = target.FieldIndex(instance.item);
    ordinal_field_ = target.FieldIndex(instance.ordinal);
  }

  void Run() {
    for (; !core_.Eof(); core_.Skip(1)) {
      rt_.Poll();
      key_.assign(core_.Raw(key_field_));
      list_.assign(core_.Raw(source_field_));
      SplitList();
    }
  }

 private:
  // A list without separator is one item; otherwise every separator ends
  // an item, and the rest after the last one counts only when filled.
  void SplitList() {
    if (!Filled(list_)) return;
    std::string_view rest(list_);
    int64_t ordinal = 0;
    for (size_t at = rest.find(kSeparator); at != std::string_view::npos;
         at = rest.find(kSeparator)) {
      const std::string_view item = rest.substr(0, at);
      rest = at + kSeparatorStep <= rest.size() ? rest.substr(at + kSeparatorStep)
                                                : std::string_view();
      Write(item, ++ordinal);
    }
    if (ordinal == 0 || Filled(rest)) Write(rest, ++ordinal);
  }

  void Write(std::string_view item, int64_t ordinal) {
    target_.Append();
    target_.Put(target_key_, std::string_view(key_));
    target_.Put(item_field_, item);
    rt_.At();  // an ordinal too wide for its field is raised here
    target_.Put(ordinal_field_, Number::Whole(ordinal));
  }

  Runtime& rt_;
  Table& target_;
  Table& core_;
  int key_field_ = -1;
  int source_field_ = -1;
  int target_key_ = -1;
  int item_field_ = -1;
  int ordinal_field_ = -1;
  std::string key_;
  std::string list_;
};

// The split into the table open in the target area; core is opened anew
// in its own area and left there at its end.
void Split(Runtime& rt, const SplitInstance& instance) {
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.UseIn(kCoreArea, "core");
  Table* target = areas.At(kTargetArea);
  Table* core = areas.At(kCoreArea);
  // A table that could not be opened or made has had its answer from the
  // failure handler already.
  if (target == nullptr || core == nullptr) return;
  KeywordSplit(rt, *target, *core, instance).Run();
}

// An empty copy of au's layout under `name`, open in the target area.
void MakeCopyOfAuthors(Runtime& rt, const std::string& name) {
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.Use("au");
  rt.files().Erase(name + ".dbf");
  CopyStructure(areas, name);
  areas.Use(name);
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
  if (!areas.Use("temp")) return;
  Table& temp = *areas.Current();
  const int name = temp.FieldIndex("FIELD_NAME");
  temp.GoTo(2);
  temp.Put(name, std::string_view("WC"));
  temp.Put(temp.FieldIndex("FIELD_LEN"), Number::Whole(kCategoryWidth));
  temp.GoTo(3);
  temp.Put(name, std::string_view("WCNR"));
  rt.At();
  CreateFromStructure(areas, "wc", "temp");
}

}  // namespace

void SplitKeywords(Runtime& rt) {
  rt.areas().Select(kTargetArea);
  MakeCopyOfAuthors(rt, "de");
  Split(rt, {"DE", "AU", "AUNR"});
  MakeCopyOfAuthors(rt, "id");
  Split(rt, {"ID", "AU", "AUNR"});
  MakeCategories(rt);
  Split(rt, {"WC", "WC", "WCNR"});
}

}  // namespace vellorin
