// CONVERT as the user sees it: the introduction screen, the dialogue when
// data.txt is missing, the notices between the stages, the state in which
// it hands back to its caller, and keyword lists longer than core's fields
// carried whole from data.txt to de and id.
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convert/reference_parse.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

using Rows = std::vector<std::string>;

// Wraps the file system and notes the screen at every open, create and
// exists test, so the screens between the stages can be looked at.
class ScreenWatch : public FileSystem {
 public:
  explicit ScreenWatch(FileSystem& base) : base_(base) {}
  void Watch(const Console& console) { console_ = &console; }

  int DoOpen(const std::string& name, bool writable, bool exclusive,
             std::unique_ptr<File>* out) override {
    Note();
    return base_.Open(name, writable, exclusive, out);
  }
  int DoCreate(const std::string& name, bool exclusive, std::unique_ptr<File>* out) override {
    Note();
    return base_.Create(name, exclusive, out);
  }
  bool DoExists(const std::string& pattern) override {
    Note();
    if (before_exists) before_exists(pattern);
    return base_.Exists(pattern);
  }
  int DoRemove(const std::string& name) override { return base_.Remove(name); }
  int DoMark(const std::string& name, FileMark* mark) override { return base_.Mark(name, mark); }
  int DoRename(const std::string& from, const std::string& to) override {
    return base_.Rename(from, to);
  }

  std::function<void(const std::string&)> before_exists;
  std::vector<Rows> screens;  // each screen once, in the order seen

 private:
  void Note() {
    if (console_ == nullptr) return;
    Rows rows;
    for (int r = 0; r < console_->Rows(); ++r) rows.push_back(console_->screen().RowText(r));
    if (screens.empty() || screens.back() != rows) screens.push_back(std::move(rows));
  }

  FileSystem& base_;
  const Console* console_ = nullptr;
};

struct ConversionRun {
  ConversionRun() { watch.Watch(console); }

  TempDir dir;
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.path());
  ScreenWatch watch{*posix};
  FixedClock clock{Date{2026, 12, 12}};
  MemoryDisplay display{24, 80};
  ScriptedKeys keys;
  Console console{display, keys};
  Runtime rt{console, watch, clock};
};

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The rows that hold anything, as "12 13".
std::string FilledRows(const Rows& rows) {
  std::string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].find_first_not_of(' ') == std::string::npos) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(r);
  }
  return out;
}

// What the caller relies on when CONVERT returns.
void ExpectHandedBack(Runtime& rt) {
  for (int area = 1; area <= WorkAreas::kMaxAreas; ++area) {
    EXPECT_EQ(rt.areas().At(area), nullptr) << area;
  }
  EXPECT_TRUE(rt.vars().All().empty());
  EXPECT_EQ(rt.vars().getlist(), 0);
  EXPECT_FALSE(rt.channels().alternate_has_file());
  EXPECT_FALSE(rt.channels().print_has_file());
}

int64_t Records(Runtime& rt, const char* table) {
  auto t = Table::Open(rt.env(), table);
  return t == nullptr ? -1 : t->RecCount();
}

const char* const kExport =
    "FN Clarivate Analytics Web of Science\r\nVR 1.0\r\n"
    "PT J\r\nAU Moller, K\r\nPY 1994\r\nER\r\n\r\n"
    "PT J\r\nPY 1995\r\nER\r\n\r\nEF\r\n";

TEST(ConversionTest, IntroductionThenNoticesThenABlankScreen) {
  ConversionRun run;
  run.dir.Write("data.txt", kExport);
  run.keys.Type("k");
  run.rt.Assign("VTHRESH", Number::Whole(3));  // the caller's, gone after the call
  Convert(run.rt);

  // The introduction with the echoed key, as the check for data.txt sees it.
  const Rows* intro = nullptr;
  for (const Rows& s : run.watch.screens) {
    if (s[16].substr(0, 10) == "Any key >k") intro = &s;
  }
  ASSERT_NE(intro, nullptr);
  const Rows want = {
      "",
      "",
      "The data are from ISI's Web-of-Science in the format \"Plain text\".",
      "The program assumes a file with input and with the name \"data.txt\".",
      "",
      "Note that the default name for the saved file is \"savedrecs.txt\". ",
      "This is too long a filename for this program to handle. ",
      "Rename it into \"data.txt\", please.",
      "",
      "The output is the organization of this information in files which allow for ",
      "relational database management (e.g., MS Access) or separate analysis as ",
      "spreadsheets. These files are in the dBASE-format.",
      "",
      "The program uses a lot of diskspace which is given free thereafter.",
      "Without sufficient diskspace an error is generated and the routine stops.",
      "",
      "Any key >k",
  };
  for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ((*intro)[r], Padded(want[r])) << r;

  // Then the notices: row 12; rows 12 and 13; row 14 alone; nothing. A
  // stage that opens no file shows no screen here, so some may be missing,
  // but none comes out of order.
  const std::vector<std::string> order = {"12", "12 13", "14", ""};
  size_t next = 0;
  bool seen_notice = false;
  for (const Rows& s : run.watch.screens) {
    const std::string filled = FilledRows(s);
    if (!seen_notice && filled != "12") continue;
    seen_notice = true;
    while (next < order.size() && order[next] != filled) ++next;
    ASSERT_LT(next, order.size()) << "out of order: rows " << filled;
    for (int r : {12, 13, 14}) {
      if (!s[r].empty() && s[r] != std::string(80, ' ')) {
        EXPECT_EQ(s[r], Padded(" Processing. Please wait.")) << r;
      }
    }
  }
  ASSERT_TRUE(seen_notice);
  EXPECT_GE(next, 1u) << "the second notice was never seen";
  for (int r = 0; r < 24; ++r) EXPECT_EQ(run.console.screen().RowText(r), std::string(80, ' ')) << r;

  EXPECT_FALSE(run.rt.channels().console_on());
  ExpectHandedBack(run.rt);
  EXPECT_EQ(Records(run.rt, "data"), 12);
  for (const char* table : {"core", "au", "af", "em", "cs", "csau", "cr"}) {
    EXPECT_GE(Records(run.rt, table), 0) << table;
  }
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Folder(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    files[name] = dir.Read(name);
  }
  return files;
}

TEST(ConversionTest, GivingUpInTheDialogueTouchesNoFile) {
  ConversionRun run;
  run.dir.Write("core.dbf", "an earlier run's table");
  run.dir.Write("data2.txt", "an earlier run's lines");
  const auto before = Folder(run.dir);
  run.keys.Type("kyn");
  Convert(run.rt);
  EXPECT_EQ(Folder(run.dir), before);
  EXPECT_TRUE(run.rt.channels().console_on());
  EXPECT_EQ(run.console.screen().RowText(10).substr(10, 26), " There is no file data.txt");
  EXPECT_EQ(run.console.screen().RowText(11).substr(10, 16), " Retry? (Y/N)  n");
  EXPECT_EQ(run.keys.pending(), 0u);
  ExpectHandedBack(run.rt);
}

TEST(ConversionTest, DataSuppliedWhileTheDialogueWaitsIsConverted) {
  ConversionRun run;
  int tests = 0;
  run.watch.before_exists = [&](const std::string& name) {
    if (name == "data.txt" && ++tests == 2) run.dir.Write("data.txt", kExport);
  };
  run.keys.Type("ky");
  Convert(run.rt);
  EXPECT_EQ(tests, 2);
  EXPECT_FALSE(run.rt.channels().console_on());
  EXPECT_EQ(Records(run.rt, "data"), 12);
  ExpectHandedBack(run.rt);
}

TEST(ConversionTest, ExportWithoutDocumentsRunsEveryStage) {
  ConversionRun run;
  run.dir.Write("data.txt", "FN Clarivate Analytics Web of Science\r\nVR 1.0\r\nEF\r\n");
  run.keys.Type("k");
  Convert(run.rt);
  EXPECT_EQ(run.dir.Read("data2.txt"), "FN Clarivate Analytics Web of Science\r\nVR 1.0\r\nEF\r\n");
  EXPECT_EQ(Records(run.rt, "data"), 3);
  for (const char* table : {"core", "au", "af", "em", "cs", "csau", "cr", "de", "id", "wc"}) {
    EXPECT_EQ(Records(run.rt, table), 0) << table;
  }
  // GENERATE erased the structure table; the keyword split made it again
  // for wc.
  EXPECT_EQ(Records(run.rt, "temp"), 3);
  EXPECT_EQ(run.dir.Read("abstract.txt"), "");
  EXPECT_FALSE(run.rt.channels().console_on());
  ExpectHandedBack(run.rt);
}

// Keyword lists longer than core's 254-character fields: a DE list of 416
// characters over two continuation lines and an ID list of 338 on its tag
// line alone, which the pre-processing breaks. core keeps each list cut at
// 254; de and id hold every keyword whole, in the list's order.
TEST(ConversionTest, KeywordListsLongerThanTheirFieldKeepEveryKeyword) {
  const auto numbered = [](const std::string& stem, int count) {
    std::vector<std::string> items;
    for (int k = 1; k <= count; ++k) items.push_back(stem + " " + std::to_string(100 + k));
    return items;
  };
  const auto joined = [](const std::vector<std::string>& items, size_t from, size_t to) {
    std::string list;
    for (size_t k = from; k < to; ++k) list += (list.empty() ? "" : "; ") + items[k];
    return list;
  };
  const std::vector<std::string> de = numbered("citation network", 19);  // 20 long
  const std::vector<std::string> id = numbered("JOURNAL MAP", 20);       // 15 long
  const std::string de_list = joined(de, 0, de.size()), id_list = joined(id, 0, id.size());
  ASSERT_EQ(de_list.size(), 416u);
  ASSERT_EQ(id_list.size(), 338u);
  ConversionRun run;
  run.dir.Write("data.txt", "FN Made-up export\r\nVR 1.0\r\nPT J\r\nAU Moller, K\r\n"
                            "DE " + joined(de, 0, 7) + ";\r\n   " + joined(de, 7, 14) +
                                ";\r\n   " + joined(de, 14, de.size()) + "\r\n" +
                            "ID " + id_list + "\r\nPY 1994\r\nER\r\n\r\nEF\r\n");
  run.keys.Type("k");
  Convert(run.rt);
  ASSERT_NE(run.dir.Read("data2.txt").find("|||"), std::string::npos);  // ID was broken

  std::unique_ptr<Table> core = Table::Open(run.rt.env(), "core");
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->Raw(core->FieldIndex("DE")), de_list.substr(0, 254));
  EXPECT_EQ(core->Raw(core->FieldIndex("ID")), id_list.substr(0, 254));
  core->Close();
  for (const auto& [table, items] : {std::pair{"de", de}, std::pair{"id", id}}) {
    std::vector<std::string> want, got;
    for (size_t k = 0; k < items.size(); ++k) {
      want.push_back("n1      |" + items[k] + "|" + std::to_string(k + 1));
    }
    std::unique_ptr<Table> t = Table::Open(run.rt.env(), table);
    ASSERT_NE(t, nullptr) << table;
    for (; !t->Eof(); t->Skip()) {
      got.push_back(std::string(t->Raw(t->FieldIndex("NR"))) + "|" +
                    std::string(TrimEnd(t->Raw(t->FieldIndex("AU")))) + "|" +
                    std::to_string(static_cast<int64_t>(t->Num(t->FieldIndex("AUNR")).value())));
    }
    EXPECT_EQ(got, want) << table;
  }
}

}  // namespace
}  // namespace vellorin
