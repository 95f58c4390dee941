// Lines that the pre-processing broke, against an export whose own text
// holds "|||": the whole conversion run in this process on made-up
// exports, its tables read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/reference_parse.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// Runs the conversion on `data` (a key for its introduction).
void Convert(RuntimeFixture& f, const std::string& data) {
  f.dir.Write("data.txt", data);
  f.keys.Type("k");
  Convert(*f.rt);
}

// A field of every record of a table, without trailing blanks (a memo
// field gives its text).
std::vector<std::string> Values(RuntimeFixture& f, const char* table, const char* field) {
  std::vector<std::string> out;
  std::unique_ptr<Table> t = Table::Open(f.rt->env(), table);
  if (t == nullptr) return {"(no table " + std::string(table) + ")"};
  const int k = t->FieldIndex(field);
  for (t->GoTop(); !t->Eof(); t->Skip()) out.emplace_back(TrimEnd(t->Text(k)));
  return out;
}

using Strings = std::vector<std::string>;

// The export's size is a whole number of blocks, and it ends inside a
// list of names, without ER or EF: nothing follows the last name, however
// long (the longest is broken).
TEST(BrokenLinesTest, ExportOfWholeBlocksEndingInANameListAddsNoName) {
  static const struct {
    const char* tag;
    const char* table;
    size_t size;
  } kCases[] = {{"AU ", "au", 100}, {"AF ", "af", 200}, {"EM ", "em", 300}};
  for (const auto& c : kCases) {
    std::string text = "PT J\r\nPY 2020\r\n" + std::string(c.tag) + "Smith, J\r\n";
    std::string last = "   Jones, K";
    last += std::string(c.size - text.size() - last.size() - 2, 'k');
    text += last + "\r\n";
    ASSERT_EQ(text.size(), c.size);
    RuntimeFixture f;
    Convert(f, text);
    EXPECT_TRUE(f.dir.Read("data2.txt").ends_with(text.substr(c.size - 20))) << c.tag;
    EXPECT_EQ(Values(f, c.table, "AU"), (Strings{"Smith, J", last.substr(3, 80)})) << c.tag;
  }
}

}  // namespace
}  // namespace vellorin
