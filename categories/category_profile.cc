// The category profile: wc10.dbf with one record per listed category and
// the number of wc records that fall on it, sc.ntx over its names, and
// wc10.vec with the same counts as lines of text. The counts are taken in
// memory over the list instead of one index seek per wc record; the match
// is the one the prefix seek gives. Nothing is shown on the screen.
#include "categories/category_profile.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "categories/category_list.h"
#include "tables/transfer.h"

namespace vellorin {
namespace {

constexpr int kProfileArea = 1;
constexpr int kCategoryArea = 2;
constexpr int kNameWidth = 60;
constexpr int kCountWidth = 6;
constexpr int64_t kLargestCount = 999999;

using Counts = std::array<int64_t, kCategoryCount>;

// The names as sc.ntx holds them, padded to the key width. The list is
// ascending in this form too, so the first name in list order that begins
// with a text is the first key at or past it, as the prefix seek finds.
class CategoryLookup {
 public:
  CategoryLookup() {
    keys_.reserve(kCategoryCount);
    for (std::string_view name : kCategoryNames) {
      std::string key(name);
      key.resize(kNameWidth, ' ');
      keys_.push_back(std::move(key));
    }
  }

  // 0-based position of the category `text` counts on; -1 for none.
  int Find(std::string_view text) const {
    text = text.substr(0, std::min<size_t>(text.size(), kNameWidth));
    const auto it = std::lower_bound(
        keys_.begin(), keys_.end(), text,
        [](const std::string& key, std::string_view t) { return std::string_view(key) < t; });
    if (it == keys_.end() || !std::string_view(*it).starts_with(text)) return -1;
    return static_cast<int>(it - keys_.begin());
  }

 private:
  std::vector<std::string> keys_;
};

// wc10 with one blank-counted record per category, in list order, and
// sc.ntx controlling; nullptr when a table could not be made.
Table* MakeProfileTable(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.Select(kProfileArea);
  rt.files().Erase("temp.dbf");
  CreateStructureTable(areas, "temp");
  Table* temp = areas.Need("DBAPPEND");
  if (temp == nullptr) return nullptr;
  AppendStructureRow(*temp, "sc", "c", kNameWidth);
  AppendStructureRow(*temp, "number", "n", kCountWidth);
  rt.files().Erase("wc10.dbf");
  rt.At();
  CreateFromStructure(areas, "wc10", "temp");
  Table* made = areas.Need("DBAPPEND");
  if (made == nullptr) return nullptr;
  Table& wc10 = *made;
  for (size_t n = 1; n <= kCategoryCount; ++n) wc10.Append();
  const int sc = wc10.NeedField("SC");
  wc10.GoTo(1);
  for (size_t k = 0; k < kCategoryCount; ++k) {
    wc10.Put(sc, kCategoryNames[k]);
    if (k + 1 < kCategoryCount) wc10.Skip(1);
  }
  rt.At();
  wc10.CreateIndex("sc", "sc");
  return &wc10;
}

// The number of wc records that fall on each category. An empty category
// text falls on the first name; a text that begins no name falls nowhere.
Counts CountCategories(Runtime& rt) {
  Counts counts{};
  WorkAreas& areas = rt.areas();
  rt.At();
  areas.Select(kCategoryArea);
  areas.Use("wc");
  Table* table = areas.Need("DBGOTOP");
  if (table == nullptr) return counts;
  Table& wc = *table;
  const int field = wc.NeedField("WC");
  if (field < 0) {
    rt.Read("WC");  // raises the missing name
    return counts;
  }
  const CategoryLookup lookup;
  for (; !wc.Eof(); wc.Skip(1)) {
    rt.Poll();
    const int k = lookup.Find(Upper(Trim(wc.Raw(field))));
    if (k >= 0) ++counts[static_cast<size_t>(k)];
  }
  return counts;
}

// A count beyond the field's width is stored entry by entry, so it fails
// and wraps round exactly as adding one per wc record would.
void StoreCount(Runtime& rt, Table& wc10, int field, int64_t count) {
  rt.At();
  if (count <= kLargestCount) {
    wc10.Put(field, Number::Whole(count));
    return;
  }
  for (int64_t n = 0; n < count; ++n) {
    rt.Poll();
    wc10.Put(field, Number::Whole(static_cast<int64_t>(wc10.Num(field).value()) + 1));
  }
}

// Only categories that received entries are written; the others keep the
// blanks of their blank record.
void StoreCounts(Runtime& rt, Table& wc10, const Counts& counts) {
  rt.areas().Select(kProfileArea);
  const int number = wc10.NeedField("NUMBER");
  for (size_t k = 0; k < kCategoryCount; ++k) {
    if (counts[k] == 0) continue;
    wc10.GoTo(static_cast<int64_t>(k) + 1);
    StoreCount(rt, wc10, number, counts[k]);
  }
}

// wc10.vec: the vertex count, then one count per record in record order.
void WriteVector(Runtime& rt, Table& wc10) {
  rt.At();
  wc10.ClearIndexes();
  wc10.GoTo(1);
  Channels& out = rt.channels();
  out.SetAlternateFile("wc10.vec");
  out.SetAlternate("on");
  out.LineOut("*Vertices 224");
  const int number = wc10.NeedField("NUMBER");
  const int width = wc10.Field(number).width;
  for (; !wc10.Eof(); wc10.Skip(1)) {
    out.LineOut(LTrim(Trim(Str(wc10.Num(number), width))));
  }
  out.LineOut();
  out.SetAlternate("off");
  out.SetAlternateFile("");
}

}  // namespace

void WriteCategoryProfile(Runtime& rt) {
  Table* wc10 = MakeProfileTable(rt);
  if (wc10 != nullptr) {
    const Counts counts = CountCategories(rt);
    StoreCounts(rt, *wc10, counts);
    WriteVector(rt, *wc10);
  }
  rt.At();
  rt.ClearAll();
}

}  // namespace vellorin
