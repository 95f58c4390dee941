// References held in their stored form come back whole, byte for byte,
// whatever their fields hold and however wide the fields are.
#include "maps/reference_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace vellorin {
namespace {

struct Layout {
  const char* what;
  std::vector<FieldDef> fields;
  int name_field;
};

// Field values that trimming, the pointers to earlier fields and the
// group's name left out must get right: blanks inside and at the start,
// bytes below the blank, a value that fills its field, values that begin
// or repeat an earlier field, the name as the third element of a list or
// elsewhere, and a name that a list's third element only begins with.
std::string Value(std::mt19937& random, const std::string& earlier, const std::string& name,
                  size_t width) {
  std::string v;
  switch (random() % 12) {
    case 8: v = "AUTHOR A, 2001, " + name + ", V1, P2"; break;
    case 9: v = "A, B, " + name; break;
    case 10: v = name + ", " + name + ", " + name.substr(0, name.size() / 2); break;
    case 11: v = ",, , " + name + "X"; break;
    case 0: break;  // blank
    case 1: v = "  LEAD AND  INNER   BLANKS"; break;
    case 2: v = std::string("\0\x01\x1F \xFF", 5); break;
    case 3: v = std::string(width, 'w'); break;
    case 4: v = earlier.substr(0, random() % (earlier.size() + 1)); break;
    case 5: v = earlier + "MORE"; break;
    case 6: v = earlier; break;
    default:
      for (size_t k = random() % 40; k > 0; --k) v += static_cast<char>(32 + random() % 95);
  }
  v.resize(std::min(v.size(), width));
  return v;
}

TEST(ReferenceStoreTest, RecordsComeBackWholeInTheOrderAdded) {
  const Layout kLayouts[] = {
      {"the cited references",
       {{"NR", 'C', 8, 0}, {"CR", 'C', 254, 0}, {"RAU", 'C', 254, 0}, {"RPY", 'N', 5, 0},
        {"JOURNALCR", 'C', 40, 0}, {"DOI", 'C', 90, 0}},
       4},
      {"fields wider than a byte counts",
       {{"JOURNALCR", 'C', 40, 0}, {"LONG", 'C', 300, 0}, {"WIDER", 'C', 4000, 0},
        {"SHORT", 'C', 3, 0}},
       0},
      {"the name last", {{"A", 'C', 12, 0}, {"B", 'C', 12, 0}, {"NAME", 'C', 5, 0}}, 2},
      {"the name alone", {{"NAME", 'C', 40, 0}}, 0},
  };
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    std::mt19937 random(3);
    ReferenceStore store(layout.fields, layout.name_field);
    size_t length = 1;
    for (const FieldDef& f : layout.fields) length += static_cast<size_t>(f.width);
    ASSERT_EQ(store.record_length(), length);
    const std::vector<std::string> names = {"J ONE", "J TWO", "", "J THREE"};
    // Each as its group's records hold it: cut or padded to the field.
    std::vector<std::string> stored = names;
    for (std::string& name : stored) {
      name.resize(static_cast<size_t>(layout.fields[static_cast<size_t>(layout.name_field)].width),
                  ' ');
    }
    std::vector<std::vector<std::string>> added(names.size());
    for (size_t g = 0; g < names.size(); ++g) EXPECT_EQ(store.AddGroup(), g);
    for (int i = 0; i < 3000; ++i) {
      // The last group stays empty.
      const size_t g = random() % 3;
      std::string record = random() % 2 == 0 ? " " : "*";
      std::string earlier;
      for (size_t f = 0; f < layout.fields.size(); ++f) {
        const auto width = static_cast<size_t>(layout.fields[f].width);
        std::string v = static_cast<int>(f) == layout.name_field
                            ? stored[g]
                            : Value(random, earlier, names[g], width);
        v.resize(width, ' ');
        if (static_cast<int>(f) != layout.name_field) {
          earlier = v.substr(0, v.find_last_not_of(' ') + 1);
        }
        record += v;
      }
      store.Add(static_cast<uint32_t>(g), record.data(), stored[g].data());
      record[0] = g == 1 ? '*' : ' ';  // the flag comes back as asked for
      added[g].push_back(record);
    }
    for (size_t g = 0; g < names.size(); ++g) {
      std::deque<std::string> out;  // places stay put as it grows
      store.Expand(static_cast<uint32_t>(g), stored[g].data(), g == 1 ? '*' : ' ', [&] {
        out.emplace_back(length, '?');
        return out.back().data();
      });
      ASSERT_EQ(out.size(), added[g].size()) << g;
      for (size_t r = 0; r < out.size(); ++r) ASSERT_EQ(out[r], added[g][r]) << g << " " << r;
    }
    store.Clear();
  }
}

}  // namespace
}  // namespace vellorin
