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

// The export's lines, each ended by CR LF.
std::string Export(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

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

// Each value ends a line with "|||" of its own and goes on on the next
// line. The abstract's second line is long enough to be broken, and its
// first piece ends with a "|||" of its own: only the break closes.
TEST(BrokenLinesTest, ExportsOwnMarkersStayWhereNoLineWasBroken) {
  std::vector<std::string> lines = {"FN Clarivate Analytics Web of Science",
                                    "VR 1.0",
                                    "PT J",
                                    "AU Smith, J|||",
                                    "   Jones, K",
                                    "AF Smith, John|||",
                                    "   Jones, Kim",
                                    "TI A title|||",
                                    "   continued",
                                    "SO J",
                                    "DE alpha|||",
                                    "   beta",
                                    "ID gamma|||",
                                    "   delta",
                                    "AB An abstract|||",
                                    "(the abstract's second line)",
                                    "EM smith@a.example|||",
                                    "   jones@b.example",
                                    "RP Smith, J (reprint author), Univ A|||B, Pelling, Wales.",
                                    "C1 Univ C|||",
                                    "   Univ D, Arnhale, England.",
                                    "CR A B, 2001, NATURE, V1, P1|||",
                                    "   C D, 2002, SCIENCE, V2, P2",
                                    "NR 2",
                                    "PY 2020",
                                    "ER",
                                    "EF"};
  const size_t second = 15;
  const size_t value_at = Export({lines.begin(), lines.begin() + second}).size() + 3;
  // The first break follows the first whole block of the line.
  const size_t piece = (value_at + 96) / 100 * 100 + 100 - value_at;
  std::string more(250, 'm');
  more.replace(piece - 3, 3, "|||");
  lines[second] = "   " + more;
  RuntimeFixture f;
  Convert(f, Export(lines));
  ASSERT_NE(f.dir.Read("data2.txt").find("||||||\r\n   m"), std::string::npos);

  const struct {
    const char* table;
    const char* field;
    Strings want;
  } kFields[] = {
      {"au", "AU", {"Smith, J|||", "Jones, K"}},
      {"af", "AU", {"Smith, John|||", "Jones, Kim"}},
      {"em", "AU", {"smith@a.example|||", "jones@b.example"}},
      {"core", "TI", {"A title||| continued"}},
      {"core", "DE", {"alpha||| beta"}},
      {"core", "ID", {"gamma||| delta"}},
      {"core", "AB", {"An abstract||| " + more}},
      {"core", "RP", {"Smith, J (reprint author), Univ A|||B, Pelling, Wales."}},
      {"de", "AU", {"alpha||| beta"}},
      {"id", "AU", {"gamma||| delta"}},
      {"cr", "CR", {"A B, 2001, NATURE, V1, P1|||", "C D, 2002, SCIENCE, V2, P2"}},
      {"cs", "CSNR", {"   999", "     1", "     2"}},
      {"cs", "CS", {"Univ A|||B, Pelling, Wales", "Univ C|||", "Univ D, Arnhale, England"}},
  };
  for (const auto& c : kFields) {
    EXPECT_EQ(Values(f, c.table, c.field), c.want) << c.table << "." << c.field;
  }
}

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
