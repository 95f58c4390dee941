// Fixed-width keys numbered in the order met: keys that differ in any one
// byte, the last of a partial word included, are other keys, at widths on
// either side of the 8-byte steps, and enough keys to grow the table.
#include "maps/key_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellorin {
namespace {

TEST(KeyNumbersTest, EveryByteTellsKeysApartInTheOrderMet) {
  for (size_t width : {1u, 7u, 8u, 9u, 16u, 17u, 40u}) {
    KeyNumbers numbers(width);
    std::vector<std::string> keys;
    // 3000 keys alike but for one byte, which moves through the key.
    for (uint32_t k = 0; k < 3000; ++k) {
      std::string key(width, 'a');
      key[k % width] = static_cast<char>('b' + k / width % 20);
      if (k / width >= 20) key[(k + 1) % width] = static_cast<char>('A' + k / (20 * width) % 26);
      keys.push_back(key);
    }
    std::vector<uint32_t> first(keys.size());
    uint32_t next = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
      bool added = false;
      const uint32_t n = numbers.Number(keys[k].data(), &added);
      if (added) {
        EXPECT_EQ(n, next++) << width << " " << k;
      }
      first[k] = n;
      EXPECT_EQ(numbers.Key(n), keys[k]) << width << " " << k;
    }
    EXPECT_EQ(numbers.count(), next);
    for (size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(numbers.Find(keys[k].data()), first[k]) << width << " " << k;
    }
    const std::string unseen(width, 'z');
    EXPECT_EQ(numbers.Find(unseen.data()), KeyNumbers::kNone) << width;
  }
}

TEST(KeyNumbersTest, KeysOfNoWidthAreOneKey) {
  KeyNumbers numbers(0);
  bool added = false;
  EXPECT_EQ(numbers.Find("x"), KeyNumbers::kNone);
  EXPECT_EQ(numbers.Number("x", &added), 0u);
  EXPECT_TRUE(added);
  EXPECT_EQ(numbers.Number("y", &added), 0u);
  EXPECT_FALSE(added);
  EXPECT_EQ(numbers.count(), 1u);
}

}  // namespace
}  // namespace vellorin
