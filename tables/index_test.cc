// Index files: key order with ties and marked records, prefix seek, moves
// in key order, upkeep as records change, pack, clearing, and the entry
// structure against a plain ordered model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "tables/faulty_file_system.h"
#include "tables/key_index.h"
#include "tables/table.h"
#include "tables/table_test_support.h"

namespace vellorin {
namespace {

class IndexTest : public TableTest {
 protected:
  // A table of one C8 field "NR" holding the given values in record order.
  std::unique_ptr<Table> Fill(const std::vector<std::string>& values) {
    EXPECT_TRUE(Table::Create(env_, "t", {{"NR", 'C', 8}, {"AU", 'C', 5}}));
    auto t = Table::Open(env_, "t");
    for (const std::string& v : values) {
      t->Append();
      t->Put(0, std::string_view(v));
      t->Put(1, std::string_view(v));
    }
    return t;
  }
  // Record numbers from the top to the end in the current order.
  static std::vector<int64_t> Walk(Table& t) {
    std::vector<int64_t> order;
    for (t.GoTop(); !t.Eof(); t.Skip(1)) order.push_back(t.RecNo());
    return order;
  }
};

TEST_F(IndexTest, KeyOrderIsByteOrderWithTiesByRecordNumber) {
  auto t = Fill({"2", "10", "1", "10", "B", "a"});
  t->GoTo(4);
  t->Delete();
  ASSERT_TRUE(t->CreateIndex("nr", "nr"));
  EXPECT_EQ(t->RecNo(), 3);  // the first record in key order
  EXPECT_EQ(Walk(*t), (std::vector<int64_t>{3, 2, 4, 1, 5, 6}));
  ASSERT_TRUE(t->CreateIndex("au9", " Upper( au ) "));
  EXPECT_EQ(Walk(*t), (std::vector<int64_t>{3, 2, 4, 1, 6, 5}));
  const std::string file = Bytes("au9.ntx");
  EXPECT_EQ(file.size(), 256u + 6 * (5 + 4));
  EXPECT_EQ(file.substr(256, 9), std::string("1    \x03\0\0\0", 9));
}

TEST_F(IndexTest, PrefixSeek) {
  auto t = Fill({"ABCE", "AB", "ABCD"});
  ASSERT_TRUE(t->CreateIndex("nr", "nr"));
  const struct {
    const char* text;
    int64_t recno;  // 4 = the phantom record
  } kCases[] = {{"ABC", 3}, {"ABD", 4}, {"", 2}, {"AB ", 2}, {"AB", 2},
                {"ABCE", 1}, {"ABCE    XYZ", 1}, {"ABCE   X", 4}, {"A", 2}, {"0", 4}};
  for (const auto& c : kCases) {
    t->Seek(c.text);
    EXPECT_EQ(t->RecNo(), c.recno) << '"' << c.text << '"';
    EXPECT_EQ(t->Found(), c.recno != 4) << c.text;
    EXPECT_EQ(t->Eof(), c.recno == 4) << c.text;
  }
  t->Seek("ZZ");
  t->Skip(-1);
  EXPECT_EQ(t->RecNo(), 1);  // the last key, ABCE
  t->Seek("AB");
  t->Skip(1);
  EXPECT_FALSE(t->Found());
  EXPECT_EQ(t->RecNo(), 3);
  t->Skip(-1);
  t->Skip(-1);
  EXPECT_EQ(t->RecNo(), 2);
  EXPECT_TRUE(t->Bof());
  t->GoBottom();
  EXPECT_EQ(t->RecNo(), 1);
  t->GoTo(3);  // a record number, whatever the order
  EXPECT_EQ(t->Raw(0), "ABCD    ");
}

TEST_F(IndexTest, WrittenRecordsKeepTheirPlaceInKeyOrder) {
  auto t = Fill({"c", "a"});
  ASSERT_TRUE(t->CreateIndex("nr", "nr"));
  t->Append();
  t->Put(0, std::string_view("b"));
  t->Seek("b");
  EXPECT_TRUE(t->Found());
  EXPECT_EQ(t->RecNo(), 3);
  t->GoTo(2);
  t->Put(0, std::string_view("d"));  // "a" becomes the last key
  t->Skip(1);                        // from its new place
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(Walk(*t), (std::vector<int64_t>{3, 1, 2}));
  t->GoTo(3);
  t->Delete();
  EXPECT_EQ(Walk(*t), (std::vector<int64_t>{3, 1, 2}));
  t->Pack();
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_EQ(Walk(*t), (std::vector<int64_t>{1, 2}));
  t->Seek("d");
  EXPECT_EQ(t->RecNo(), 2);
  t->Close();
  EXPECT_EQ(Bytes("nr.ntx").size(), 256u + 2 * 12);
}

TEST_F(IndexTest, IndexOnEmptyTableGrowsWithAppends) {
  auto t = Fill({});
  ASSERT_TRUE(t->CreateIndex("word", "nr"));
  EXPECT_TRUE(t->Eof());
  for (const char* v : {"z", "x", "y"}) {
    t->Append();
    t->Put(0, std::string_view(v));
  }
  EXPECT_EQ(Walk(*t), (std::vector<int64_t>{2, 3, 1}));
}

TEST_F(IndexTest, ClearingKeepsRecordAndLeavesFileStale) {
  auto t = Fill({"b", "a", "c"});
  ASSERT_TRUE(t->CreateIndex("nr.ntx", "NR"));
  t->Seek("c");
  t->ClearIndexes();
  EXPECT_FALSE(t->Indexed());
  EXPECT_EQ(t->RecNo(), 3);
  t->Skip(-1);
  EXPECT_EQ(t->RecNo(), 2);
  const std::string before = Bytes("nr.ntx");
  t->Put(0, std::string_view("zz"));
  t->Append();
  t->Close();
  EXPECT_EQ(Bytes("nr.ntx"), before);
  t = Table::Open(env_, "t");
  t->GoTop();
  EXPECT_EQ(t->RecNo(), 1);
}

TEST_F(IndexTest, SeekWithoutIndexAndIndexCreateFailure) {
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  Fill({"b", "a"})->Close();
  auto t = Table::Open(env, "t");
  ASSERT_TRUE(t->CreateIndex("nr", "nr"));
  t->ClearIndexes();
  t->GoTo(2);
  t->Seek("b");
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].code, 1201);
  EXPECT_EQ(t->RecNo(), 2);

  ASSERT_TRUE(t->CreateIndex("nr", "nr"));
  faulty.ForbidCreate("au.ntx");
  sink_.raised.clear();
  EXPECT_FALSE(t->CreateIndex("au", "au"));
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].code, 1006);
  EXPECT_EQ(sink_.raised[0].file_name, "au.ntx");
  EXPECT_TRUE(sink_.raised[0].can_default);
  EXPECT_TRUE(t->Indexed());  // the old order stays
  EXPECT_EQ(Walk(*t), (std::vector<int64_t>{2, 1}));
}

// The chunked entries behave like an ordered set of (key, record) through
// many inserts and removes with heavy key repetition, built from keys in
// any order or from keys already in key order (a table written in that
// order), which need no sort.
TEST(KeyIndexTest, MatchesOrderedModel) {
  for (const bool in_order : {false, true}) {
    SCOPED_TRACE(in_order ? "built in key order" : "built from shuffled keys");
    std::mt19937 random(7);
    KeyIndex index(3);
    std::set<std::pair<std::string, uint32_t>> model;
    std::vector<std::string> keys;
    for (uint32_t r = 1; r <= 3000; ++r) {
      keys.push_back({static_cast<char>('a' + random() % 4), static_cast<char>('a' + random() % 4),
                      static_cast<char>(random() % 256)});
    }
    // Byte order, as the index has it: std::string compares bytes unsigned.
    if (in_order) std::sort(keys.begin(), keys.end());
    std::vector<char> initial;
    for (uint32_t r = 1; r <= keys.size(); ++r) {
      initial.insert(initial.end(), keys[r - 1].begin(), keys[r - 1].end());
      model.insert({keys[r - 1], r});
    }
    index.Build(initial);
    for (int step = 0; step < 4000; ++step) {
      if (random() % 2 == 0 && !model.empty()) {
        auto it = model.begin();
        std::advance(it, random() % model.size());
        index.Remove(it->first, it->second);
        model.erase(it);
      } else {
        std::string key = {'a', static_cast<char>('a' + random() % 4), 'x'};
        uint32_t r = 5000 + static_cast<uint32_t>(step);
        index.Insert(key, r);
        model.insert({key, r});
      }
    }
    ASSERT_EQ(index.size(), model.size());
    std::vector<uint32_t> forward;
    for (const auto& [key, r] : model) forward.push_back(r);
    std::vector<uint32_t> walked;
    auto it = model.begin();
    for (uint32_t r = index.First(); r != 0; ++it) {
      walked.push_back(r);
      r = index.Next(it->first, r);
    }
    EXPECT_EQ(walked, forward);
    EXPECT_EQ(index.Last(), model.rbegin()->second);
    EXPECT_EQ(index.Previous(model.rbegin()->first, model.rbegin()->second),
              std::next(model.rbegin())->second);
    for (std::string prefix : {"ab", "b", "dd", "ac", "e"}) {
      uint32_t want = 0;
      for (const auto& [key, r] : model) {
        if (key.compare(0, prefix.size(), prefix) == 0) {
          want = r;
          break;
        }
      }
      EXPECT_EQ(index.SeekPrefix(prefix), want) << prefix;
    }
  }
}

// Keys longer than 8 bytes that share long parts (the names of one
// family, copies of one key, bytes above 0x7F) are in byte order, ties by
// record number, and a prefix of any length finds the first of its keys.
TEST(KeyIndexTest, LongKeysWithSharedPartsMatchOrderedModel) {
  std::mt19937 random(11);
  constexpr uint32_t kWidth = 21;
  const std::string kStems[] = {"SMITH, JOHN", "SMITH, JOHNNY", "SMITH, J", "SMITHSON, ANN",
                                "\xC3\x89MILE, Z", "SMITH, JOHN Q"};
  std::vector<std::string> keys;
  for (uint32_t r = 1; r <= 2000; ++r) {
    std::string key = kStems[random() % std::size(kStems)];
    // Most keys end in blanks; some end in one of a few late bytes.
    if (random() % 3 == 0) key.push_back(static_cast<char>("A\x01\xFF"[random() % 3]));
    key.resize(kWidth, ' ');
    if (random() % 4 == 0) key[kWidth - 1] = static_cast<char>("0\x80"[random() % 2]);
    keys.push_back(key);
  }
  std::vector<char> bytes;
  std::set<std::pair<std::string, uint32_t>> model;
  for (uint32_t r = 1; r <= keys.size(); ++r) {
    bytes.insert(bytes.end(), keys[r - 1].begin(), keys[r - 1].end());
    model.insert({keys[r - 1], r});
  }
  KeyIndex index(kWidth);
  index.Build(bytes);
  std::vector<uint32_t> want, got;
  for (const auto& [key, r] : model) want.push_back(r);
  index.ForEach([&](const char*, uint32_t r) { got.push_back(r); });
  EXPECT_EQ(got, want);
  for (const auto& [key, r] : model) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{12}, size_t{13},
                     size_t{14}, size_t{kWidth}}) {
      const std::string prefix = key.substr(0, n);
      const auto first = model.lower_bound({prefix, 0});
      EXPECT_EQ(index.SeekPrefix(prefix), first->second) << '"' << prefix << '"';
      std::string after = prefix + "\x7F";
      const auto none = model.lower_bound({after, 0});
      const bool exists = none != model.end() && none->first.compare(0, after.size(), after) == 0;
      if (!exists && n < kWidth) {
        EXPECT_EQ(index.SeekPrefix(after), 0u) << '"' << after << '"';
      }
    }
  }
}

}  // namespace
}  // namespace vellorin
