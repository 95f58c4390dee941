// Table files byte for byte: headers, records, numeric storage, memo
// blocks, positioning, pack and header dates.
#include "tables/table.h"

#include <gtest/gtest.h>

#include "tables/table_test_support.h"

namespace vellorin {
namespace {

// Names and types are given in lower case and stored upper-cased. The record is 1 flag byte + 8 +
// 80 + 4 = 93 bytes.
const std::vector<FieldDef> kAuFields = {{"nr", 'c', 8, 0}, {"au", 'c', 80, 0}, {"aunr", 'n', 4, 0}};

// Builds one 32-byte field descriptor as the header holds it: the name zero-padded from byte 0,
// the type at byte 11, the width at byte 16 and the decimals at byte 17.
std::string Descriptor(const std::string& name, char type, int b16, int b17) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = static_cast<char>(b16);
  d[17] = static_cast<char>(b17);
  return d;
}

// Gives the four bytes of `v` least significant first, which is how header counts and memo block
// numbers are stored.
std::string Le32(uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

class TableFileTest : public TableTest {
 protected:
  std::unique_ptr<Table> Make(const std::string& name, const std::vector<FieldDef>& fields) {
    EXPECT_TRUE(Table::Create(env_, name, fields));
    return Table::Open(env_, name);
  }
};

TEST_F(TableFileTest, NewTableIsItsHeaderAndEndByte) {
  ASSERT_TRUE(Table::Create(env_, "au", kAuFields));
  // Byte 0 is 0x03 for a table without memo fields. Bytes 1-3 hold the clock's date as year less
  // 1900, month and day, and bytes 4-7 the count 0. Bytes 8-9 hold the header length 130 (32 + 3 *
  // 32 + 2) and bytes 10-11 the record length 93.
  std::string want = {0x03, 124, 3, 5, 0, 0, 0, 0, static_cast<char>(130), 0, 93, 0};
  want += std::string(20, '\0');
  want += Descriptor("NR", 'C', 8, 0) + Descriptor("AU", 'C', 80, 0) + Descriptor("AUNR", 'N', 4, 0);
  // The header ends with 0x0D and 0x00, both counted in the 130, and the file ends with the end
  // byte 0x1A.
  want += std::string("\x0D\x00\x1A", 3);
  EXPECT_EQ(Bytes("au.dbf"), want);
  EXPECT_FALSE(Exists("au.dbt"));
}

TEST_F(TableFileTest, AppendedRecordsAndHeaderAfterClose) {
  auto t = Make("au", kAuFields);
  ASSERT_NE(t, nullptr);
  // A new, empty table opens at its end.
  EXPECT_TRUE(t->Eof());
  t->Append();
  t->Put(0, std::string_view("00000001"));
  t->Put(1, std::string_view("SMITH J"));
  t->Put(2, Number::Whole(7));
  t->Append();
  // Delete marks the record just appended, the blank second one.
  t->Delete();
  clock_.Set(Date{2025, 12, 31});
  t->Close();
  const std::string file = Bytes("au.dbf");
  ASSERT_EQ(file.size(), 130u + 2 * 93 + 1);
  // Appends make Close rewrite the header with the clock's date and the count 2, the marked record
  // included.
  EXPECT_EQ(file.substr(0, 8), std::string({0x03, 125, 12, 31, 2, 0, 0, 0}));
  // Record 1 starts at byte 130. Character fields are padded on the right and the numeric field is
  // right-aligned.
  EXPECT_EQ(file.substr(130, 93), " 00000001SMITH J" + std::string(73, ' ') + "   7");
  EXPECT_EQ(file.substr(223, 93), "*" + std::string(92, ' '));
  EXPECT_EQ(file.back(), '\x1A');
}

// A field of a new record given a shorter value after a longer one, and
// one given nothing: each holds its last value and blanks.
TEST_F(TableFileTest, NewRecordFieldsHoldTheirLastValue) {
  auto t = Make("au", kAuFields);
  ASSERT_NE(t, nullptr);
  t->Append();
  t->Put(1, std::string_view("SMITHSONIAN J"));
  t->Put(1, std::string_view("SMITH J"));
  t->Put(0, std::string_view(""));
  t->Put(2, Number::Whole(1234));
  t->Put(2, Number::Whole(7));
  t->Close();
  // The empty value blanks field 0, the shorter name leaves nothing of the longer one, and 7
  // overwrites every digit of 1234.
  EXPECT_EQ(Bytes("au.dbf").substr(130, 93), " " + std::string(8, ' ') + "SMITH J" +
                                                 std::string(73, ' ') + "   7");
}

// Records appended from bytes, some of them marked, over more than the
// store keeps at a time: each holds its bytes and blanks, unmarked unless
// it was marked itself.
TEST_F(TableFileTest, AppendedDataRecordsHoldTheirBytesAndTheirOwnMark) {
  auto t = Make("d", {{"A", 'C', 3}, {"B", 'C', 5}});
  ASSERT_NE(t, nullptr);
  const int64_t records = 300000;  // several of the store's windows
  for (int64_t r = 1; r <= records; ++r) {
    t->AppendData(r % 2 == 0 ? "abcdefgh" : "xy");
    if (r % 7 == 0) t->Delete();
  }
  t->Close();
  const std::string file = Bytes("d.dbf");
  // The header length is read from bytes 8-9, not worked out from the fields.
  const size_t header =
      static_cast<unsigned char>(file[8]) + 256 * static_cast<unsigned char>(file[9]);
  // Each record is 9 bytes: the flag, 3 for A and 5 for B. Eight bytes of data fill both fields,
  // and "xy" is padded with six blanks.
  ASSERT_EQ(file.size(), header + records * 9 + 1);
  for (int64_t r = 1; r <= records; ++r) {
    // Delete marks only the record just appended, so only every seventh record carries the star.
    const std::string want =
        std::string(r % 7 == 0 ? "*" : " ") + (r % 2 == 0 ? "abcdefgh" : "xy      ");
    ASSERT_EQ(file.substr(header + (r - 1) * 9, 9), want) << r;
  }
}

TEST_F(TableFileTest, CoreSchemaHasMemoVersionAndFreshMemoFile) {
  std::vector<FieldDef> core = {{"NR", 'C', 8}, {"TI", 'C', 254}, {"SO", 'C', 154}, {"SE", 'C', 154},
      {"LA", 'C', 10}, {"DT", 'C', 50}, {"AB", 'M', 0}, {"SN", 'C', 15}, {"PU", 'C', 50},
      {"TC", 'N', 6}, {"BP", 'C', 10}, {"EP", 'C', 10}, {"PG", 'C', 3}, {"J9", 'C', 40},
      {"PY", 'C', 10}, {"PD", 'C', 10}, {"VL", 'C', 10}, {"IS", 'C', 5}, {"DOI", 'C', 90},
      {"UT", 'C', 30}, {"PMID", 'C', 10}, {"RP", 'C', 254}, {"DE", 'C', 254}, {"NREF", 'N', 5},
      {"WC", 'C', 254}, {"SC", 'C', 254}, {"ID", 'C', 254}, {"FU", 'C', 254},
      {"FU_LONG", 'M', 0}, {"FX", 'C', 254}, {"FX_LONG", 'M', 0}, {"Z9", 'N', 6},
      {"U1", 'N', 6}, {"U2", 'N', 6}, {"GA", 'C', 10}, {"CR", 'C', 80}};
  ASSERT_TRUE(Table::Create(env_, "core", core));
  const std::string dbf = Bytes("core.dbf");
  // 0x83 in byte 0 marks a table with a memo field, where a table without one has 0x03.
  EXPECT_EQ(static_cast<unsigned char>(dbf[0]), 0x83);
  // 2851 is the flag byte plus every width, each memo field counted as 10 whatever width it was
  // given.
  EXPECT_EQ(static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8, 2851);
  EXPECT_EQ(dbf.size(), 32u + 36 * 32 + 2 + 1);
  // A fresh memo file is one 512-byte header block: next free block 1, block size 512, a fixed
  // tag, then zeros.
  std::string dbt = Le32(1) + Le32(512) + "Morvane";
  dbt.resize(512, '\0');
  EXPECT_EQ(Bytes("core.dbt"), dbt);
}

// The fast paths read fields out of whole records by their spans: each
// span holds what the table reads from its field, for fields of any width
// (a character field past 255 among them), and a position that names no
// field spans nothing.
TEST_F(TableFileTest, FieldSpansHoldWhatTheFieldsRead) {
  const std::vector<FieldDef> fields = {
      {"NR", 'C', 3, 0}, {"V", 'N', 6, 2}, {"AB", 'M', 10, 0}, {"CR", 'C', 300, 0}, {"X", 'C', 1, 0}};
  auto t = Make("spans", fields);
  ASSERT_NE(t, nullptr);
  t->Append();
  t->Put(0, std::string_view("n12"));
  t->Put(1, Number::WithForm(1.5, 3, 2));
  t->Put(2, std::string_view("a memo text"));
  t->Put(3, std::string_view(std::string(299, 'c') + "d"));
  t->Put(4, std::string_view("x"));
  const std::string record(t->Record());
  for (int f = 0; f < t->FieldCount(); ++f) {
    // Span(f).In reads a field straight out of a whole record. It must match Raw on the record
    // buffer, and match SpanOf worked from the definitions alone.
    EXPECT_EQ(t->Span(f).In(record.data()), t->Raw(f)) << f;
    EXPECT_EQ(SpanOf(fields, f).offset, t->Span(f).offset) << f;
    EXPECT_EQ(SpanOf(fields, f).width, t->Span(f).width) << f;
  }
  // The last span ends exactly at the record length, so there is no gap after the fields.
  EXPECT_EQ(t->Span(4).offset + t->Span(4).width, t->RecordLength());
  for (int none : {-1, 5}) {
    // Positions below 0 or at FieldCount span nothing, rather than reaching outside the record.
    EXPECT_EQ(t->Span(none).width, 0u);
    EXPECT_EQ(SpanOf(fields, none).width, 0u);
  }
}

TEST_F(TableFileTest, FieldNamesAndWidthsFollowCreationRules) {
  // The name is trimmed of whitespace, upper-cased and cut to 10 characters. The table keeps its
  // extension, while the memo file takes .dbt.
  ASSERT_TRUE(Table::Create(env_, "t.xyz", {{" \t\r\nlong_name_x1 ", 'c', 300, 3},
                                            {"m4", 'm', 4}, {"m", 'M', 99}, {"neg", 'n', 5, -1}}));
  EXPECT_TRUE(Exists("t.xyz"));
  EXPECT_TRUE(Exists("t.dbt"));
  auto t = Table::Open(env_, "t.xyz");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Alias(), "T");
  // The character field keeps width 300 but loses its decimals. Memo fields get width 10 whatever
  // is asked, and negative decimals become 0.
  const FieldDef want[] = {{"LONG_NAME_", 'C', 300, 0}, {"M4", 'M', 10, 0}, {"M", 'M', 10, 0},
                           {"NEG", 'N', 5, 0}};
  ASSERT_EQ(t->FieldCount(), 4);
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(t->Field(f).name, want[f].name);
    EXPECT_EQ(t->Field(f).type, want[f].type);
    EXPECT_EQ(t->Field(f).width, want[f].width) << f;
    EXPECT_EQ(t->Field(f).decimals, want[f].decimals);
  }
  // Looking up a field by name ignores case.
  EXPECT_EQ(t->FieldIndex("long_NAME_"), 0);
  EXPECT_EQ(t->FieldIndex("nothing"), -1);
  // A width below 0 is none; a table with such a numeric field is damaged
  // and does not open (TableFailureTest), so it is looked at here alone.
  const FieldDef none = NormaliseField({"neg", 'n', -3, -1});
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.decimals, 0);
}

TEST_F(TableFileTest, NumericStorage) {
  // Halves round away from zero (12.5 gives 13, -12.5 gives -13). A value needing more digits than
  // the width, such as 1000000 in 6, is stored as stars and raises failure 1021.
  const struct {
    int width, decimals;
    double value;
    const char* stored;
    bool too_wide;
  } kCases[] = {
      {5, 0, 12.5, "   13", false},     {5, 0, -12.5, "  -13", false},
      {10, 6, 0.25, "  0.250000", false}, {6, 0, 1000000, "******", true},
      {6, 0, 999999, "999999", false},   {4, 0, -999, "-999", false},
  };
  for (const auto& c : kCases) {
    sink_.raised.clear();
    auto t = Make("n", {{"V", 'N', c.width, c.decimals}});
    t->Append();
    // The form carried by the number (10, 2) is ignored: the field's own width and decimals decide
    // the text, as 0.25 in a 10,6 field shows.
    t->Put(0, Number::WithForm(c.value, 10, 2));
    EXPECT_EQ(t->Raw(0), c.stored) << c.value;
    ASSERT_EQ(sink_.raised.size(), c.too_wide ? 1u : 0u) << c.value;
    if (c.too_wide) {
      const Failure& f = sink_.raised[0];
      EXPECT_EQ(f.subsystem, "DBFNTX");
      EXPECT_EQ(f.code, 1021);
      EXPECT_EQ(f.generic_code, kDataWidth);
      EXPECT_EQ(f.operation, "V");
      EXPECT_FALSE(f.can_retry);
      EXPECT_TRUE(f.can_default);
    }
    t->Close();
    // With one field the header is 32 + 32 + 2 = 66 bytes, so the value starts after the flag
    // byte, at 67.
    EXPECT_EQ(Bytes("n.dbf").substr(32 + 32 + 2 + 1, static_cast<size_t>(c.width)), c.stored);
  }
}

TEST_F(TableFileTest, ReadingFieldsGivesTheirDisplayForms) {
  auto t = Make("r", {{"N6", 'N', 6}, {"D", 'N', 10, 6}, {"C", 'C', 254}});
  t->Append();
  EXPECT_EQ(t->Raw(0), "      ");
  // A blank numeric field reads as 0.
  EXPECT_EQ(t->Num(0).value(), 0);
  EXPECT_EQ(t->Text(2), std::string(254, ' '));
  t->Put(0, Number::Whole(42));
  t->Put(1, Number::Real(0.5, 2));
  t->Put(2, std::string_view(std::string(600, 'x')));
  EXPECT_EQ(Str(t->Num(0)), "    42");
  EXPECT_EQ(Str(t->Num(1)), "  0.500000");
  // A 600-byte value is cut to the field's 254 bytes rather than refused.
  EXPECT_EQ(t->Text(2), std::string(254, 'x'));
  t->Put(2, std::string_view("ab"));
  EXPECT_EQ(std::get<std::string>(t->Get(2)), "ab" + std::string(252, ' '));
}

TEST_F(TableFileTest, WrongKindOfValueKeepsTheField) {
  auto t = Make("k", {{"C", 'C', 3}, {"N", 'N', 3}, {"M", 'M', 10}});
  t->Append();
  t->Put(0, std::string_view("abc"));
  t->Put(1, Number::Whole(5));
  t->Put(0, Number::Whole(1));
  t->Put(1, std::string_view("9"));
  t->Put(2, Number::Whole(1));
  // A number put into a character or memo field, or text put into a numeric one, leaves the field
  // unchanged and raises failure 1020 each time.
  EXPECT_EQ(t->Raw(0), "abc");
  EXPECT_EQ(t->Raw(1), "  5");
  ASSERT_EQ(sink_.raised.size(), 3u);
  for (const Failure& f : sink_.raised) {
    EXPECT_EQ(f.code, 1020);
    EXPECT_EQ(f.generic_code, kDataType);
    EXPECT_TRUE(f.can_default);
    EXPECT_FALSE(f.can_retry);
  }
  EXPECT_EQ(sink_.raised[0].operation, "C");
  // The memo field's failure names the memo file, not the table file.
  EXPECT_EQ(sink_.raised[2].file_name, "k.dbt");
}

TEST_F(TableFileTest, MemoBlocksAreAllottedAtTheEndOnly) {
  auto t = Make("m", {{"AB", 'M', 0}});
  t->Append();
  t->Put(0, std::string_view("0123456789"));
  // The memo field holds its block number right-aligned in 10 bytes, and block 1 is the first
  // block after the header block.
  EXPECT_EQ(t->Raw(0), "         1");
  EXPECT_EQ(t->Text(0), "0123456789");  // a read writes the gathered texts first
  std::string dbt = Bytes("m.dbt");
  // A text takes (length + 1) / 512 blocks, rounded up, so its second end byte may spill into the
  // next block: 10 bytes take one block, and the next free block becomes 2.
  EXPECT_EQ(dbt.substr(0, 4), Le32(2));
  EXPECT_EQ(dbt.substr(512), "0123456789\x1A\x1A");

  const std::string big(512, 'b');
  t->Put(0, std::string_view(big));
  EXPECT_EQ(t->Raw(0), "         2");
  EXPECT_EQ(t->Text(0), big);
  dbt = Bytes("m.dbt");
  // 512 bytes plus one end byte need 513, which is blocks 2 and 3, so the next free block is 4.
  // The new text never reuses block 1.
  EXPECT_EQ(dbt.substr(0, 4), Le32(4));
  EXPECT_EQ(dbt.size(), 1024u + 512 + 2);
  EXPECT_EQ(dbt.substr(512, 12), "0123456789\x1A\x1A");  // the old text stays

  // An empty text blanks the reference and writes nothing to the memo file.
  t->Put(0, std::string_view(""));
  EXPECT_EQ(t->Raw(0), std::string(10, ' '));
  EXPECT_EQ(t->Text(0), "");
  EXPECT_EQ(Bytes("m.dbt"), dbt);

  t->Put(0, std::string_view(std::string(511, 'c')));  // one block, 0x1A spills over
  t->Put(0, std::string_view("d"));
  // 511 bytes and one end byte fill block 4 exactly, so "d" goes to block 5, over the spilled
  // second end byte.
  EXPECT_EQ(t->Raw(0), "         5");
  t->Close();  // closing writes the gathered texts and the header
  EXPECT_EQ(Bytes("m.dbt").substr(0, 4), Le32(6));
  EXPECT_EQ(Bytes("m.dbt").substr(5 * 512), "d\x1A\x1A");
}

// A damaged table can hold any ten digits as a memo reference. Those past
// the last block a memo file can address read as no text, and never as a
// block the number wraps around to.
TEST_F(TableFileTest, MemoReferenceBeyondTheLastBlockReadsAsNoText) {
  const struct {
    const char* reference;
    const char* text;
  } kCases[] = {
      {"         1", "first"},
      {"4294967295", ""},  // the last block there can be: past this file's end
      {"4294967296", ""},
      {"4294967297", ""},  // 2^32 + 1, which a wrap would make block 1
      {"9999999999", ""},
  };
  for (const auto& c : kCases) {
    {
      auto t = Make("m", {{"AB", 'M', 0}});
      t->Append();
      t->Put(0, std::string_view("first"));
    }
    std::string dbf = Bytes("m.dbf");
    // The 10-byte reference is overwritten in the file at byte 67 (after the 66-byte header and
    // the flag), and the table is reopened on it.
    dbf.replace(32 + 32 + 2 + 1, 10, c.reference);  // header, one field, the record's flag
    WriteBytes("m.dbf", dbf);
    auto t = Table::Open(env_, "m");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Raw(0), c.reference);
    EXPECT_EQ(t->Text(0), c.text) << c.reference;
  }
}

TEST_F(TableFileTest, PositioningEdges) {
  auto t = Make("p", {{"C", 'C', 2}});
  // An empty table is at its end and start at once, on record 1, the one past the last.
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  t->Skip(-1);
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), 1);
  for (const char* v : {"a", "b", "c"}) {
    t->Append();
    t->Put(0, std::string_view(v));
  }
  t->GoBottom();
  t->Skip(1);
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), 4);
  t->Skip(1);
  // Skipping past the end stays on record 4, the one after the last.
  EXPECT_EQ(t->RecNo(), 4);
  t->Skip(-1);
  EXPECT_EQ(t->RecNo(), 3);
  EXPECT_FALSE(t->Eof());
  t->GoTop();
  t->Skip(-1);
  // Skipping before the first record stays on record 1 and sets Bof without Eof.
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_TRUE(t->Bof());
  EXPECT_FALSE(t->Eof());
  t->Skip(1);
  EXPECT_FALSE(t->Bof());
  for (int64_t n : {0, 8, -1}) {
    // A GoTo outside 1..3 lands on the blank record after the last and sets both Eof and Bof. Put
    // and Delete there change nothing and raise nothing, as RecCount and the empty sink show.
    t->GoTo(n);
    EXPECT_TRUE(t->Eof()) << n;
    EXPECT_TRUE(t->Bof()) << n;
    EXPECT_EQ(t->RecNo(), 4);
    EXPECT_EQ(t->Raw(0), "  ");
    EXPECT_FALSE(t->Deleted());
    t->Put(0, std::string_view("zz"));
    t->Delete();
  }
  t->GoTo(2);
  EXPECT_EQ(t->Raw(0), "b ");
  EXPECT_EQ(t->RecCount(), 3);
  EXPECT_TRUE(sink_.raised.empty());
}

TEST_F(TableFileTest, LocateAndEvalVisitMarkedRecords) {
  auto t = Make("w", {{"N", 'N', 3}});
  for (int i = 1; i <= 4; ++i) {
    t->Append();
    t->Put(0, Number::Whole(i));
    if (i % 2 == 0) t->Delete();
  }
  std::vector<int64_t> seen;
  // Marked records are not hidden: the condition picks out records 2 and 4, and Eval ends at the
  // end of the table.
  t->Eval([&] { seen.push_back(t->RecNo()); }, [&] { return t->Deleted(); });
  EXPECT_EQ(seen, (std::vector<int64_t>{2, 4}));
  EXPECT_TRUE(t->Eof());
  // Every value is multiplied by 10, so record 3 holds 30, which Locate finds.
  t->Eval([&] { t->Put(0, Number::Whole(t->Num(0).i * 10)); });
  t->Locate([&] { return t->Num(0).value() == 30; });
  EXPECT_TRUE(t->Found());
  EXPECT_EQ(t->RecNo(), 3);
  t->Locate([] { return false; });
  EXPECT_FALSE(t->Found());
  EXPECT_TRUE(t->Eof());
}

TEST_F(TableFileTest, PackDropsMarkedRecordsAndRebuildsMemo) {
  auto t = Make("k", {{"C", 'C', 3}, {"M", 'M', 0}});
  for (const char* v : {"one", "two", "thr"}) {
    t->Append();
    t->Put(0, std::string_view(v));
    t->Put(1, std::string_view(std::string(v) + "-memo"));
  }
  t->GoTo(1);
  // The three texts took blocks 1-3. 600 bytes plus an end byte need two blocks, so the new text
  // goes to blocks 4-5.
  t->Put(1, std::string_view(std::string(600, 'x')));  // record 1's text now at blocks 4-5
  t->GoTo(2);
  t->Delete();
  clock_.Set(Date{2024, 4, 1});
  // Pack copies the kept texts into a fresh memo file in record order: record 1's 600 bytes take
  // blocks 1-2 and "thr-memo" takes block 3.
  t->Pack();
  EXPECT_EQ(t->RecCount(), 2);
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_EQ(t->Text(1), std::string(600, 'x'));
  EXPECT_EQ(t->Raw(1), "         1");
  t->Skip(1);
  EXPECT_EQ(t->Raw(0), "thr");
  EXPECT_EQ(t->Text(1), "thr-memo");
  EXPECT_EQ(t->Raw(1), "         3");
  t->Close();
  // The next free block is 4. The file ends after block 3's 8 text bytes and two end bytes: 1536 +
  // 10.
  EXPECT_EQ(Bytes("k.dbt").substr(0, 4), Le32(4));
  EXPECT_EQ(Bytes("k.dbt").size(), 1536u + 10);
  EXPECT_FALSE(Exists("k.$dt"));
  const std::string dbf = Bytes("k.dbf");
  EXPECT_EQ(dbf.substr(1, 7), std::string({124, 4, 1, 2, 0, 0, 0}));
  // The header is 32 + 2 * 32 + 2 bytes, each record 14 bytes (flag, 3 for C, 10 for the
  // reference), plus the end byte.
  EXPECT_EQ(dbf.size(), 32u + 64 + 2 + 2 * 14 + 1);
}

// Memo texts read back in record order, backwards, and right after a text
// that was stored over the end byte of the one before it was read.
TEST_F(TableFileTest, MemoTextsReadBackInAnyOrder) {
  auto t = Make("m", {{"M", 'M', 0}});
  std::vector<std::string> texts;
  for (size_t k = 0; k < 300; ++k) {
    // Lengths run up to 2010 bytes, k = 0 gives exactly 511, and record 150 spans 1200 blocks.
    const size_t length = k == 150 ? 600 * 1024 : (k * 97) % 1500 + (k % 7 == 0 ? 511 : 1);
    texts.push_back(std::string(length, static_cast<char>('a' + k % 26)));
    t->Append();
    t->Put(0, std::string_view(texts.back()));
  }
  for (size_t k = 0; k < texts.size(); ++k) {
    t->GoTo(static_cast<int64_t>(k + 1));
    ASSERT_EQ(t->Text(0), texts[k]) << k;
  }
  for (size_t k = texts.size(); k > 0; --k) {
    t->GoTo(static_cast<int64_t>(k));
    ASSERT_EQ(t->Text(0), texts[k - 1]) << k;
  }
  // A text of 511 bytes ends with an end byte in the next block, which the
  // next text stores over.
  t->Append();
  t->Put(0, std::string_view(std::string(511, 'x')));
  EXPECT_EQ(t->Text(0), std::string(511, 'x'));
  t->Append();
  t->Put(0, std::string_view("after"));
  EXPECT_EQ(t->Text(0), "after");
}

TEST_F(TableFileTest, PackingEveryRecordLeavesHeaderAndEndByte) {
  auto t = Make("e", kAuFields);
  for (int i = 0; i < 3; ++i) {
    t->Append();
    t->Delete();
  }
  t->Pack();
  EXPECT_TRUE(t->Eof());
  t->Close();
  const std::string file = Bytes("e.dbf");
  // The 130-byte header and the end byte are all that remain, and the count in bytes 4-7 is 0.
  ASSERT_EQ(file.size(), 131u);
  EXPECT_EQ(file.substr(4, 4), Le32(0));
  EXPECT_EQ(file.back(), '\x1A');
}

TEST_F(TableFileTest, HeaderDateChangesOnlyWithAppends) {
  auto t = Make("d", {{"C", 'C', 1}});
  t->Append();
  t->Close();
  clock_.Set(Date{2030, 1, 2});
  t = Table::Open(env_, "d");
  // Changing a field and marking a record rewrite the record but leave the header's date as first
  // written.
  t->Put(0, std::string_view("x"));
  t->Delete();
  t->Close();
  std::string file = Bytes("d.dbf");
  EXPECT_EQ(file.substr(1, 3), std::string({124, 3, 5}));
  EXPECT_EQ(file.substr(66, 2), "*x");
  t = Table::Open(env_, "d");
  t->Append();
  t->Close();
  file = Bytes("d.dbf");
  // An append makes Close stamp the clock's date and the count 2.
  EXPECT_EQ(file.substr(1, 7), std::string({static_cast<char>(130), 1, 2, 2, 0, 0, 0}));
}

TEST_F(TableFileTest, RecordCountComesFromFileLength) {
  auto t = Make("c", {{"C", 'C', 4}});
  for (int i = 0; i < 3; ++i) t->Append();
  t->Close();
  std::string file = Bytes("c.dbf");
  // The header now claims 99 records, the end byte is dropped and two stray bytes follow.
  file.replace(4, 4, Le32(99));
  file.pop_back();       // no end byte
  file += "ab";          // and a partial record
  WriteBytes("c.dbf", file);
  t = Table::Open(env_, "c");
  // Open counts whole records after the 66-byte header: (15 + 2) / 5 gives 3, whatever the header
  // claims.
  EXPECT_EQ(t->RecCount(), 3);
  EXPECT_EQ(t->RecNo(), 1);
}

TEST_F(TableFileTest, TableWithoutFieldsHasNoRecords) {
  ASSERT_TRUE(Table::Create(env_, "z", {}));
  // The file is 35 bytes: the 32-byte header, 0x0D and 0x00, then the end byte.
  EXPECT_EQ(Bytes("z.dbf").size(), 35u);
  auto t = Table::Open(env_, "z");
  EXPECT_EQ(t->RecCount(), 0);
}

}  // namespace
}  // namespace vellorin
