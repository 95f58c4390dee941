// The cited-journal selection read off the tables it leaves: cr with its
// marks and cut names, cr1 after the pack, cr2 before it, and the work
// areas handed to the numbering.
#include "maps/journal_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "maps/journal_tables_test_support.h"
#include "tables/transfer.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

using Names = std::vector<std::string>;

// One selection, in a directory of its own, at a threshold on cr made of
// the given references; `close` closes every table afterwards so the files
// can be read.
struct SelectionRun {
  SelectionRun(const std::vector<CitedRef>& refs, double threshold, bool close = true) {
    Runtime::Procedure main(rt(), "MAIN");
    WriteCore(rt(), {"n1", "n2"});
    WriteCr(rt(), refs);
    rt().Assign("VTHRESH", Number::WithForm(threshold, 10, 1));
    SelectCitedJournals(rt());
    if (close) rt().CloseAll();
  }
  Runtime& rt() { return *f.rt; }
  Names Refs(const std::string& table) { return Column(rt(), table, "CR"); }
  Names Journals(const std::string& table) { return Column(rt(), table, "JOURNALCR"); }

  RuntimeFixture f;
};

// The same name `count` times.
std::vector<CitedRef> Times(const std::string& name, int count) {
  return std::vector<CitedRef>(static_cast<size_t>(count), CitedRef{"n1", name});
}

std::vector<CitedRef> operator+(std::vector<CitedRef> a, const std::vector<CitedRef>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<CitedRef> kEleven = {
    {"n1", "J APPL TEXT STUD"}, {"n1", "V45"}, {"n1", "1994"},           {"n1", "ANNU REP STAT"},
    {"n1", "J APPL TEXT STUD"}, {"n1", ""},    {"n1", "ZEITSCHR KLEIN"}, {"n1", "J APPL TEXT STUD"},
    {"n1", "ANNU REP STAT"},    {"n1", "V45"}, {"n1", "BRIT J LOOM"}};

TEST(JournalSelectionTest, ElevenReferencesAtThreeThresholds) {
  static const struct {
    double threshold;
    Names cr1, cr2;
  } kCases[] = {
      {0, {"r4", "r9", "r1", "r5", "r8"}, {"r4", "r9", "r1", "r5", "r8"}},
      {40, {"r1", "r5", "r8"}, {"*r4", "*r9", "r1", "r5", "r8"}},
      {60, {}, {"*r4", "*r9", "*r1", "*r5", "*r8"}},
  };
  for (const auto& c : kCases) {
    SelectionRun run(kEleven, c.threshold);
    EXPECT_EQ(run.Refs("cr1"), c.cr1) << c.threshold;
    EXPECT_EQ(run.Refs("cr2"), c.cr2) << c.threshold;
    EXPECT_EQ(run.Refs("cr"),
              (Names{"r1", "*r2", "*r3", "r4", "r5", "*r6", "*r7", "r8", "r9", "*r10", "*r11"}))
        << c.threshold;
  }
}

TEST(JournalSelectionTest, LeavesCoreAndPackedCr1OpenForTheNumbering) {
  SelectionRun run(kEleven, 40, /*close=*/false);
  WorkAreas& areas = run.rt().areas();
  EXPECT_EQ(areas.CurrentArea(), 2);
  ASSERT_NE(areas.At(1), nullptr);
  EXPECT_EQ(areas.At(1)->Alias(), "CORE");
  EXPECT_TRUE(areas.At(1)->Indexed());
  Table* cr1 = areas.At(2);
  ASSERT_NE(cr1, nullptr);
  EXPECT_EQ(cr1->Alias(), "CR1");
  EXPECT_TRUE(cr1->Indexed());
  EXPECT_EQ(cr1->RecCount(), 3);
  EXPECT_EQ(cr1->RecNo(), 1);
  for (int a = 3; a <= WorkAreas::kMaxAreas; ++a) EXPECT_EQ(areas.At(a), nullptr) << a;
  for (const char* file : {"nr1.ntx", "jcr.ntx", "cr1.dbf", "cr2.dbf"}) {
    EXPECT_TRUE(run.f.dir.Has(file)) << file;
  }
}

TEST(JournalSelectionTest, NameRulesDecideWhatReachesCr1) {
  // Every name twice, so only the volume and first-byte rules can drop it.
  static const struct {
    const char* name;
    bool kept;
  } kCases[] = {{"V45", false},    {"V9", false},    {"V0 PROC", true},   {"VA REV", true},
                {"V", true},       {"v45", true},    {"1 ANN", false},    {"(ANON)", false},
                {"*STAT", false},  {" LEAD", false}, {"\037CTRL", false}, {"", false},
                {"@HOME", false},  {"A", true},      {"[ANON]", true},    {"j lower", true},
                {"\304HRE", true}, {"Z", true}};
  std::vector<CitedRef> refs;
  Names kept;
  for (const auto& c : kCases) {
    refs = refs + Times(c.name, 2);
    if (c.kept) kept.insert(kept.end(), 2, c.name);
  }
  SelectionRun run(refs, 0);
  std::sort(kept.begin(), kept.end());  // byte order: "[", lower case and 0xC4 after "Z"
  EXPECT_EQ(run.Journals("cr1"), kept);
}

TEST(JournalSelectionTest, GroupsAreFormedOnTheStoredNames) {
  const std::string long_a = "PROCEEDINGS OF THE NORTHERN WORKSHOP ON COASTAL";
  const std::string long_b = "PROCEEDINGS OF THE NORTHERN WORKSHOP ON TIDES";
  SelectionRun run({{"n1", "J X   SUPPL"},
                    {"n1", "J X"},
                    {"n1", long_a},
                    {"n1", long_b},
                    {"n1", "V1   X"},
                    {"n1", "V1"},
                    {"n1", "ONCE"}},
                   0);
  // The inner blank run is cut in cr too; names cut to 40 characters
  // agree; a cut volume name is still a volume number.
  const std::string cut = Trim(long_a.substr(0, 40));
  EXPECT_EQ(run.Journals("cr"), (Names{"J X", "J X", cut, cut, "*V1", "*V1", "*ONCE"}));
  EXPECT_EQ(run.Refs("cr1"), (Names{"r1", "r2", "r3", "r4"}));
}

TEST(JournalSelectionTest, SingleNamesAreDroppedWhereverTheyStand) {
  // The last name in key order is single too: the step back from the end
  // must reach it.
  SelectionRun run({{"n1", "MIDDLE"},
                    {"n1", "ALPHA"},
                    {"n1", "ZULU"},
                    {"n1", "ALPHA"},
                    {"n1", "OMEGA"},
                    {"n1", "OMEGA"},
                    {"n1", "BRAVO"}},
                   0);
  EXPECT_EQ(run.Refs("cr"), (Names{"*r1", "r2", "*r3", "r4", "r5", "r6", "*r7"}));
  EXPECT_EQ(run.Refs("cr1"), (Names{"r2", "r4", "r5", "r6"}));
}

TEST(JournalSelectionTest, MarkedRecordsCountInTheirGroupButStayOut) {
  SelectionRun run({{"n1", "J ONE", true},
                    {"n1", "J ONE"},
                    {"n1", "J TWO", true},
                    {"n1", "J TWO"},
                    {"n1", "J TWO"},
                    {"n1", "J THREE", true}},
                   0);
  EXPECT_EQ(run.Refs("cr"), (Names{"*r1", "r2", "*r3", "r4", "r5", "*r6"}));
  EXPECT_EQ(run.Refs("cr1"), (Names{"r2", "r4", "r5"}));
}

TEST(JournalSelectionTest, ThresholdCountIsReachedInDoublePrecision) {
  static const struct {
    std::vector<CitedRef> refs;
    double threshold;
    Names kept;  // distinct journals of cr1 after the pack
  } kCases[] = {
      // 200 references at 1%: the count 2.0 drops a journal of 2.
      {Times("A2", 2) + Times("A3", 3) + Times("BIG", 195), 1, {"A3", "BIG"}},
      // 29 / 100 * 100 is just below 29, 30 / 100 * 100 is 30.
      {Times("ONLY", 29), 100, {"ONLY"}},
      {Times("ONLY", 30), 100, {}},
      {Times("A2", 2) + Times("A3", 3), -5, {"A2", "A3"}},
      {Times("A2", 2) + Times("A3", 3), 250, {}},
  };
  for (const auto& c : kCases) {
    SelectionRun run(c.refs, c.threshold);
    Names journals = run.Journals("cr1");
    journals.erase(std::unique(journals.begin(), journals.end()), journals.end());
    EXPECT_EQ(journals, c.kept) << c.refs.size() << " at " << c.threshold;
    EXPECT_EQ(run.Refs("cr2").size(), c.refs.size());
  }
}

// The selection step by step with table operations alone, walks in key
// order included: the reference the in-memory version must match byte for
// byte.
void SelectStepByStep(Runtime& rt) {
  WorkAreas& areas = rt.areas();
  areas.Select(1);
  areas.Use("core");
  areas.Current()->CreateIndex("nr1", "nr");
  areas.Select(2);
  areas.Use("cr");
  Table& cr = *areas.Current();
  const int j = cr.FieldIndex("JOURNALCR");
  auto name = [&](Table& t) { return std::string(t.Raw(j)); };
  for (cr.GoTop(); !cr.Eof(); cr.Skip(1)) {
    const int64_t at = At("   ", name(cr));
    if (at > 0) cr.Put(j, std::string_view(Substr(name(cr), 1, at)));
    if (Substr(name(cr), 1, 1) == "V" && Val(Substr(name(cr), 2, 1)).value() > 0) cr.Delete();
  }
  cr.CreateIndex("jcr", "journalcr");
  while (!cr.Eof() && Asc(name(cr)) < 65) {
    cr.Delete();
    cr.Skip(1);
  }
  while (!cr.Eof()) {
    const std::string group = name(cr);
    cr.Skip(1);
    if (name(cr) == group) {
      while (!cr.Eof() && name(cr) == group) cr.Skip(1);
    } else {
      cr.Skip(-1);
      cr.Delete();
      cr.Skip(1);
    }
  }
  CopyRecords(areas, "cr1", [&] { return !cr.Deleted(); });
  areas.Use("cr1");
  Table& cr1 = *areas.Current();
  cr1.CreateIndex("jcr", "journalcr");
  const double limit =
      (static_cast<double>(cr1.RecCount()) / 100) * std::get<Number>(rt.Read("VTHRESH")).value();
  while (!cr1.Eof()) {
    const std::string group = name(cr1);
    int64_t count = 1;
    for (cr1.Skip(1); !cr1.Eof() && name(cr1) == group; cr1.Skip(1)) ++count;
    const int64_t next = cr1.RecNo();
    if (static_cast<double>(count) <= limit) {
      cr1.Eval([&] { cr1.Delete(); }, [&] { return name(cr1) == group; });
    }
    cr1.GoTo(next);
  }
  CopyRecords(areas, "cr2");
  cr1.Pack();
}

TEST(JournalSelectionTest, MatchesTheStepByStepWalkByteForByte) {
  // clang-format off
  static const char* const kNames[] = {
      "J APPL TEXT STUD", "ANNU REP STAT", "BRIT J LOOM", "V45", "V0 PROC", "v12", "1994", "",
      " LEAD", "(ANON)", "[ANON]", "j lower", "\304HRE", "J X   SUPPL", "J X", "Z  Z", "ZZ TOP",
      "PROCEEDINGS OF THE NORTHERN WORKSHOP ON COASTAL", "PROCEEDINGS OF THE NORTHERN WORKSHOP ON",
      "A"};
  // clang-format on
  std::mt19937 random(5);
  std::vector<CitedRef> refs;
  for (int i = 0; i < 3000; ++i) {
    // Skewed towards the first names, so groups of every size occur.
    const size_t pick = random() % 20 < 15 ? random() % 6 : random() % std::size(kNames);
    refs.push_back(
        {"n" + std::to_string(1 + random() % 40),
         kNames[pick] + (random() % 50 == 0 ? std::to_string(random() % 3) : std::string()),
         random() % 25 == 0});
  }
  std::vector<size_t> kept;  // journals retained at each threshold
  for (double threshold : {0.0, 0.5, 3.0, 12.5, 100.0}) {
    SelectionRun fast(refs, threshold);
    RuntimeFixture slow;
    {
      Runtime::Procedure main(*slow.rt, "MAIN");
      WriteCore(*slow.rt, {"n1", "n2"});
      WriteCr(*slow.rt, refs);
      slow.rt->Assign("VTHRESH", Number::WithForm(threshold, 10, 1));
      SelectStepByStep(*slow.rt);
      slow.rt->CloseAll();
    }
    for (const char* file : {"cr.dbf", "cr1.dbf", "cr2.dbf", "jcr.ntx", "nr1.ntx"}) {
      EXPECT_EQ(fast.f.dir.Read(file), slow.dir.Read(file)) << file << " at " << threshold;
    }
    Names journals = fast.Journals("cr1");
    journals.erase(std::unique(journals.begin(), journals.end()), journals.end());
    kept.push_back(journals.size());
  }
  // Every threshold but the last leaves journals, each fewer than the one before.
  for (size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i], kept[i - 1]) << i;
  EXPECT_GT(kept[3], 0u);
}

// A cr.dbf made in another program: fields wider than a byte can count,
// filled beyond 255, a name field in the middle, values with blanks
// inside. cr1 and cr2 hold every byte of them, as the walk with table
// operations alone leaves them.
TEST(JournalSelectionTest, FieldsOfAnyWidthReachTheCopiesWhole) {
  // Its key, reference and author wider than 255, seven references.
  const std::vector<FieldDef> kWide = {{"NR", 'C', 257, 0},       {"CR", 'C', 300, 0},
                                       {"RAU", 'C', 257, 0},      {"RPY", 'N', 5, 0},
                                       {"JOURNALCR", 'C', 40, 0}, {"DOI", 'C', 600, 0}};
  const auto write_wide = [&](Runtime& rt) {
    const char* const kNames[] = {"ALPHA", "BETA", "ONCE", "ALPHA", "GAMMA", "BETA", "ALPHA"};
    ASSERT_TRUE(Table::Create(rt.env(), "cr", kWide));
    std::unique_ptr<Table> t = Table::Open(rt.env(), "cr");
    for (size_t i = 0; i < std::size(kNames); ++i) {
      t->Append();
      for (int k = 0; k < t->FieldCount(); ++k) {
        const FieldDef& def = kWide[static_cast<size_t>(k)];
        std::string value;
        if (def.type == 'N') {
          value = std::to_string(1990 + i);
        } else if (def.name == "JOURNALCR") {
          value = kNames[i];
        } else {  // filled to a few bytes short of the width
          value = "r" + std::to_string(i + 1) + "." + std::to_string(k);
          value.resize(static_cast<size_t>(def.width) - i, static_cast<char>('a' + i));
        }
        t->PutRaw(k, value);
      }
    }
    t->Close();
  };
  // A reference wider than 255 before the name, a note after it that
  // repeats the start of the reference, 400 references, some marked. The
  // note may be a memo field, its texts in cr.dbt.
  const auto write_noted = [&](Runtime& rt, char note_type) {
    static const char* const kNames[] = {"J WIDE", "ANNU WIDE  REV", "ONCE", "V2", "", "B"};
    std::mt19937 random(11);
    const std::vector<FieldDef> kNote = {{"NR", 'C', 8, 0},
                                         {"CR", 'C', 600, 0},
                                         {"JOURNALCR", 'C', 40, 0},
                                         {"NOTE", note_type, 300, 0},
                                         {"N", 'N', 4, 0}};
    ASSERT_TRUE(Table::Create(rt.env(), "cr", kNote));
    std::unique_ptr<Table> t = Table::Open(rt.env(), "cr");
    for (int i = 1; i <= 400; ++i) {
      std::string text = "ref " + std::to_string(i) + "  with  blanks ";
      while (text.size() < 250 + random() % 400) text += static_cast<char>('a' + random() % 26);
      t->Append();
      t->PutRaw(0, "n" + std::to_string(1 + random() % 9));
      t->PutRaw(1, text);
      t->PutRaw(2, kNames[i == 7 ? 2 : random() % 6 == 2 ? 0 : random() % 6]);
      t->Put(3, std::string_view(text).substr(0, random() % 300));
      t->Put(4, Number::Whole(i));
      if (random() % 30 == 0) t->Delete();
    }
    t->Close();
  };
  const struct {
    const char* what;
    std::function<void(Runtime&)> write_cr;
    double threshold;
    size_t least, most;  // records of cr1
  } kCases[] = {{"wide key and author", write_wide, 0.0, 5, 5},
                {"wide key and author", write_wide, 40.0, 3, 3},
                {"note after the name", [&](Runtime& rt) { write_noted(rt, 'C'); }, 0.0, 101, 400},
                {"note after the name", [&](Runtime& rt) { write_noted(rt, 'C'); }, 30.0, 101, 400},
                {"memo note", [&](Runtime& rt) { write_noted(rt, 'M'); }, 0.0, 101, 400},
                {"memo note", [&](Runtime& rt) { write_noted(rt, 'M'); }, 30.0, 101, 400}};
  for (const auto& c : kCases) {
    RuntimeFixture fast, slow;
    for (RuntimeFixture* f : {&fast, &slow}) {
      Runtime::Procedure main(*f->rt, "MAIN");
      WriteCore(*f->rt, {"n1", "n2"});
      c.write_cr(*f->rt);
      f->rt->Assign("VTHRESH", Number::WithForm(c.threshold, 10, 1));
      if (f == &fast) {
        SelectCitedJournals(*f->rt);
      } else {
        SelectStepByStep(*f->rt);
      }
      f->rt->CloseAll();
    }
    for (const char* file : {"cr.dbf", "cr1.dbf", "cr2.dbf", "jcr.ntx", "cr1.dbt", "cr2.dbt"}) {
      EXPECT_EQ(fast.dir.Read(file), slow.dir.Read(file))
          << file << ", " << c.what << " at " << c.threshold;
    }
    const size_t kept = Column(*fast.rt, "cr1", "CR").size();
    EXPECT_GE(kept, c.least) << c.what << " at " << c.threshold;
    EXPECT_LE(kept, c.most) << c.what << " at " << c.threshold;
  }
}

// The reference pass's side of the hand-over: cr's records as they stand,
// one by one, from a pass that begins now, with `during` done while the
// pass writes; the pass ends once cr is closed.
void HandOver(Runtime& rt, HandedReferences& handed, const std::function<void()>& during = {}) {
  {
    std::unique_ptr<Table> cr = Table::Open(rt.env(), "cr");
    ASSERT_NE(cr, nullptr);
    handed.Start();
    handed.Open(cr->Fields(), static_cast<size_t>(cr->RecCount()));
    if (during) during();
    for (int64_t r = 1; r <= cr->RecCount(); ++r) {
      cr->GoTo(r);
      handed.Take(r, cr->Record());
    }
  }
  handed.Finish();
}

// Cut names, volume names (one of them cut), names below "A", single
// names, marked records and groups of several sizes.
const std::vector<CitedRef> kHandedRefs =
    kEleven + std::vector<CitedRef>{{"n2", "J X   SUPPL"},
                                    {"n2", "J X"},
                                    {"n1", "V1   X"},
                                    {"n2", "(ANON)"},
                                    {"n1", "ANNU REP STAT", true},
                                    {"n2", "BRIT J LOOM"},
                                    {"n1", "ONCE   MORE"}} +
    Times("ZEITSCHR KLEIN", 3) + Times("J APPL TEXT STUD", 4);

// One selection on cr made of `refs`, after `hand_over` has run, with
// `handed` given, or on cr alone.
void RunSelection(RuntimeFixture& f, const std::vector<CitedRef>& refs, double threshold,
                  HandedReferences* handed = nullptr,
                  const std::function<void()>& hand_over = nullptr) {
  Runtime::Procedure main(*f.rt, "MAIN");
  WriteCore(*f.rt, {"n1", "n2"});
  WriteCr(*f.rt, refs);
  if (hand_over) hand_over();
  f.rt->Assign("VTHRESH", Number::WithForm(threshold, 10, 1));
  if (handed != nullptr) {
    SelectCitedJournalsWith(*f.rt, *handed);
  } else {
    SelectCitedJournals(*f.rt);
  }
  f.rt->CloseAll();
}

TEST(JournalSelectionTest, HandedRecordsLeaveTheFilesOfTheWalk) {
  for (double threshold : {0.0, 10.0, 40.0}) {
    RuntimeFixture walked, f;
    HandedReferences handed(*f.rt);
    RunSelection(walked, kHandedRefs, threshold);
    RunSelection(f, kHandedRefs, threshold, &handed, [&] { HandOver(*f.rt, handed); });
    EXPECT_TRUE(handed.used()) << threshold;
    for (const char* file : {"cr.dbf", "cr1.dbf", "cr2.dbf", "jcr.ntx"}) {
      EXPECT_EQ(f.dir.Read(file), walked.dir.Read(file)) << file << " at " << threshold;
    }
  }
}

// Handed records whose stamp does not hold are left aside, and cr is
// walked as it stands at the selection. Where cr changed after the hand-
// over, the records handed name other journals than cr's, so that using
// them would show.
TEST(JournalSelectionTest, WalksCrWhenTheHandedRecordsDoNotStandForIt) {
  const std::vector<CitedRef> kOther = Times("OTHER J", static_cast<int>(kHandedRefs.size()));
  std::vector<CitedRef> renamed = kHandedRefs;
  renamed[0].journal = "ANNU REP STAT";
  const struct {
    const char* what;
    std::vector<CitedRef> handed;  // cr as the pass writes it
    std::function<void(RuntimeFixture&, HandedReferences&)> hand_over;
    std::vector<CitedRef> cr;  // at the selection
  } kCases[] = {
      {"no pass began", kHandedRefs, [](RuntimeFixture&, HandedReferences&) {}, kHandedRefs},
      {"a failure answered Default while the pass wrote", kHandedRefs,
       [](RuntimeFixture& f, HandedReferences& handed) {
         HandOver(*f.rt, handed, [&] {
           f.keys.Type("d");
           EXPECT_EQ(Table::Open(f.rt->env(), "absent"), nullptr);
         });
       },
       kHandedRefs},
      {"cr has a record more", kHandedRefs,
       [](RuntimeFixture& f, HandedReferences& handed) {
         HandOver(*f.rt, handed);
         std::unique_ptr<Table> cr = Table::Open(f.rt->env(), "cr");
         cr->Append();
         cr->PutRaw(cr->FieldIndex("NR"), "n1");
         cr->PutRaw(cr->FieldIndex("CR"), "r" + std::to_string(cr->RecCount()));
         cr->PutRaw(cr->FieldIndex("JOURNALCR"), "LATE");
       },
       kHandedRefs + Times("LATE", 1)},
      {"cr written again with as many records", kOther,
       [](RuntimeFixture& f, HandedReferences& handed) {
         HandOver(*f.rt, handed);
         WriteCr(*f.rt, kHandedRefs);
       },
       kHandedRefs},
      {"one journal name changed in place", kHandedRefs,
       [](RuntimeFixture& f, HandedReferences& handed) {
         HandOver(*f.rt, handed);
         std::unique_ptr<Table> cr = Table::Open(f.rt->env(), "cr");
         cr->GoTo(1);
         cr->PutRaw(cr->FieldIndex("JOURNALCR"), "ANNU REP STAT");
       },
       renamed},
  };
  for (const auto& c : kCases) {
    RuntimeFixture walked, f;
    HandedReferences handed(*f.rt);
    RunSelection(walked, c.cr, 0);
    RunSelection(f, c.handed, 0, &handed, [&] { c.hand_over(f, handed); });
    EXPECT_FALSE(handed.used()) << c.what;
    for (const char* file : {"cr.dbf", "cr1.dbf", "cr2.dbf", "jcr.ntx"}) {
      EXPECT_EQ(f.dir.Read(file), walked.dir.Read(file)) << file << ", " << c.what;
    }
  }
}

TEST(JournalSelectionTest, EmptyCrGivesEmptyCopies) {
  SelectionRun run({}, 0);
  EXPECT_TRUE(run.f.dir.Has("cr1.dbf"));
  EXPECT_TRUE(run.f.dir.Has("cr2.dbf"));
  EXPECT_TRUE(run.Refs("cr1").empty());
  EXPECT_TRUE(run.Refs("cr2").empty());
}

// "Default" leaves work area 2 empty, and the walk over cr, its first use,
// then fails with "Workarea not in use", whose one answer is "Quit".
TEST(JournalSelectionTest, MissingCrEndsTheStageAfterItsOpenFailure) {
  RuntimeFixture f;
  Runtime::Procedure main(*f.rt, "MAIN");
  WriteCore(*f.rt, {"n1"});
  f.keys.Type("dq");  // Default in the open's error box, Quit in the next
  try {
    SelectCitedJournals(*f.rt);
    FAIL() << "no failure";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.error_text.find("\r\nError DBCMD/2001  Workarea not in use: DBGOTOP\r\n"), 0u)
        << e.error_text;
  }
  EXPECT_EQ(f.keys.pending(), 0u);
  EXPECT_EQ(f.rt->areas().At(2), nullptr);
  EXPECT_NE(f.rt->areas().At(1), nullptr);
  EXPECT_FALSE(f.dir.Has("cr1.dbf"));
}

TEST(JournalSelectionTest, MissingThresholdIsAnUnknownName) {
  RuntimeFixture f;
  Runtime::Procedure main(*f.rt, "MAIN");
  WriteCore(*f.rt, {"n1"});
  WriteCr(*f.rt, kEleven);
  f.keys.Type("q");
  try {
    SelectCitedJournals(*f.rt);
    FAIL() << "no failure";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.error_text.find("Variable does not exist: VTHRESH"), std::string::npos)
        << e.error_text;
  }
}

}  // namespace
}  // namespace vellorin
