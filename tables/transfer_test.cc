// Structure tables and transfers: creating from structure records, copying
// structures and records, loading fixed-width text, writing delimited text.
#include "tables/transfer.h"

#include <gtest/gtest.h>

#include "tables/faulty_file_system.h"
#include "tables/table_test_support.h"

namespace vellorin {
namespace {

// One record of a structure table as MakeStructure writes it; a marked row is deleted only after
// its fields are put, so it still carries its name, type and length.
struct Row {
  const char* name;
  const char* type;
  int len;  // -1: left blank
  bool marked = false;
};

class TransferTest : public TableTest {
 protected:
  // Creates "temp" through CreateStructureTable, which closes whatever the current area held and
  // leaves temp open there. It then appends one record per row, putting fields by index: 0
  // FIELD_NAME, 1 FIELD_TYPE, 2 FIELD_LEN. FIELD_DEC is never written and stays blank. A failed
  // ASSERT here returns from this helper only.
  void MakeStructure(const std::vector<Row>& rows) {
    ASSERT_TRUE(CreateStructureTable(areas_, "temp"));
    Table& s = *areas_.Current();
    for (const Row& r : rows) {
      s.Append();
      s.Put(0, std::string_view(r.name));
      s.Put(1, std::string_view(r.type));
      if (r.len >= 0) s.Put(2, Number::Whole(r.len));
      if (r.marked) s.Delete();
    }
  }
  // A table "src" with NR C4, N N6, holding (nr, n) pairs; "" n = never written.
  Table& Source(const std::vector<std::pair<std::string, int>>& rows) {
    // EXPECT rather than ASSERT, since the helper returns a reference; opening closes the current
    // area's table first.
    EXPECT_TRUE(areas_.Create("src", {{"NR", 'C', 4}, {"N", 'N', 6}}, true));
    Table& t = *areas_.Current();
    for (const auto& [nr, n] : rows) {
      t.Append();
      t.Put(0, std::string_view(nr));
      // A negative n leaves N unwritten.
      if (n >= 0) t.Put(1, Number::Whole(n));
    }
    return t;
  }
  // Renders each field as name, type, width and decimals; a character field NR of width 8 gives
  // "NR C8.0;".
  static std::string Fields(const Table& t) {
    std::string out;
    for (const FieldDef& f : t.Fields()) {
      out += f.name + " " + f.type + std::to_string(f.width) + "." + std::to_string(f.decimals) + ";";
    }
    return out;
  }

  // Built on the fixture's env_, which the base class has already made before this member.
  WorkAreas areas_{env_};
};

TEST_F(TransferTest, TableFromStructureRecords) {
  // Names and types are given in lower case, and one name has a leading blank; the expected fields
  // show them upper-cased without it. The marked memo row still makes a field, and its blank
  // length gives the memo width 10.
  MakeStructure({{"nr", "c", 8}, {"au", "c", 80}, {" aunr", "n", 4}, {"ab", "m", -1, true}});
  ASSERT_TRUE(CreateFromStructure(areas_, "au", "temp"));
  Table& t = *areas_.Current();
  EXPECT_EQ(t.Alias(), "AU");
  EXPECT_EQ(Fields(t), "NR C8.0;AU C80.0;AUNR N4.0;AB M10.0;");
  EXPECT_TRUE(t.Eof());
  // The M field brings the memo file au.dbt with it.
  EXPECT_TRUE(Exists("au.dbt"));
  EXPECT_EQ(Bytes("au.dbf")[0], '\x83');
  areas_.Select(2);
  EXPECT_TRUE(areas_.Use("temp"));  // the structure table was closed
  EXPECT_TRUE(sink_.raised.empty());
}

TEST_F(TransferTest, EmptyStructureGivesTableWithoutFields) {
  // With no structure records the file holds only the 34-byte header (32 plus 2, no field
  // descriptors) and the end byte. The header length at offset 8 is 34, and the record length at
  // offset 10 is 1, the deletion flag alone.
  MakeStructure({});
  ASSERT_TRUE(CreateFromStructure(areas_, "none", "temp"));
  EXPECT_EQ(Bytes("none.dbf").size(), 35u);
  EXPECT_EQ(Bytes("none.dbf")[8], 34);
  EXPECT_EQ(Bytes("none.dbf")[10], 1);
}

TEST_F(TransferTest, BadStructureRowCreatesNothing) {
  // One bad row per pass: an unknown type letter, an N width of 256, a blank type. The good row
  // before it shows that nothing is created in part.
  for (Row bad : {Row{"x", "d", 8}, Row{"x", "n", 256}, Row{"x", " ", 3}}) {
    // Cleared so that each pass checks its own single failure.
    sink_.raised.clear();
    MakeStructure({{"ok", "c", 3}, bad});
    EXPECT_FALSE(CreateFromStructure(areas_, "bad", "temp")) << bad.type;
    ASSERT_EQ(sink_.raised.size(), 1u);
    EXPECT_EQ(sink_.raised[0].subsystem, "DBCMD");
    EXPECT_EQ(sink_.raised[0].code, 1014);
    EXPECT_FALSE(sink_.raised[0].can_default);
    EXPECT_FALSE(Exists("bad.dbf"));
    // The structure table was closed and nothing opened in its place, so the next pass's
    // MakeStructure starts from an empty area.
    EXPECT_EQ(areas_.Current(), nullptr);
  }
}

TEST_F(TransferTest, CopyStructureExtendedDescribesFields) {
  // Made closed and then opened in area 3, so that area 1 is the lowest empty area and receives
  // the structure table.
  ASSERT_TRUE(areas_.Create("au", {{"NR", 'C', 8}, {"AU", 'C', 80}, {"AUNR", 'N', 4},
                                   {"M", 'M', 0}, {"D", 'N', 10, 6}}, false));
  areas_.Select(3);
  ASSERT_TRUE(areas_.Use("au"));
  Table& au = *areas_.Current();
  au.Append();
  au.Append();
  // Record 1 of 2 is current, so the checks below show that the position survives the copy.
  au.GoTo(1);
  CopyStructureExtended(areas_, "temp");
  EXPECT_EQ(areas_.CurrentArea(), 3);
  EXPECT_EQ(areas_.Current()->RecNo(), 1);
  // Area 1 is still empty: temp was made there and closed again.
  EXPECT_EQ(areas_.LowestEmpty(), 1);
  areas_.Select(1);
  ASSERT_TRUE(areas_.Use("temp"));
  Table& s = *areas_.Current();
  std::string rows;
  for (s.GoTop(); !s.Eof(); s.Skip(1)) rows += std::string(s.Record()) + "|";
  // Each record is the blank deletion flag, FIELD_NAME padded to 10, the type letter and two
  // right-aligned N3 numbers; the memo field is described with width 10, and D with its 6
  // decimals.
  EXPECT_EQ(rows, " NR        C  8  0| AU        C 80  0| AUNR      N  4  0|"
                  " M         M 10  0| D         N 10  6|");
}

// A character field wider than 255 is described by its width modulo 256
// and the width divided by 256; the table made from that description has
// the whole width again, header bytes included.
TEST_F(TransferTest, WideCharacterFieldsSurviveTheirStructure) {
  ASSERT_TRUE(areas_.Create("wide", {{"CR", 'C', 300}, {"RAU", 'C', 257}, {"NR", 'C', 255},
                                     {"LONG", 'C', 60000}}, false));
  areas_.Select(2);
  ASSERT_TRUE(areas_.Use("wide"));
  CopyStructureExtended(areas_, "temp");
  areas_.Select(1);
  ASSERT_TRUE(areas_.Use("temp"));
  std::string rows;
  // No GoTop: the walk starts where Use left temp, at its first record.
  for (Table& s = *areas_.Current(); !s.Eof(); s.Skip(1)) rows += std::string(s.Record()) + "|";
  // Worked widths: 300 = 1 × 256 + 44, 257 = 1 × 256 + 1, 255 fits FIELD_LEN with 0 beside it, and
  // 60000 = 234 × 256 + 96.
  EXPECT_EQ(rows, " CR        C 44  1| RAU       C  1  1| NR        C255  0| LONG      C 96234|");
  ASSERT_TRUE(CreateFromStructure(areas_, "again", "temp"));
  EXPECT_EQ(Fields(*areas_.Current()), "CR C300.0;RAU C257.0;NR C255.0;LONG C60000.0;");
  // The four 32-byte field descriptors after the 32-byte header match byte for byte.
  EXPECT_EQ(Bytes("again.dbf").substr(32, 4 * 32), Bytes("wide.dbf").substr(32, 4 * 32));
  EXPECT_TRUE(sink_.raised.empty());
}

TEST_F(TransferTest, CopyStructureMakesEmptyTableAndOpensNothing) {
  Table& src = Source({{"a", 1}});
  CopyStructure(areas_, "de");
  // The source stays current and nothing else is opened, so area 2 is still the lowest empty area.
  EXPECT_EQ(areas_.Current(), &src);
  EXPECT_EQ(areas_.LowestEmpty(), 2);
  // A 32-byte header, two 32-byte descriptors and 2 more bytes, then only the end byte: no records
  // are copied.
  EXPECT_EQ(Bytes("de.dbf").size(), 32u + 64 + 2 + 1);
  EXPECT_EQ(Bytes("de.dbf").substr(32, 64), Bytes("src.dbf").substr(32, 64));
}

TEST_F(TransferTest, CopyRecordsFollowsOrderAndKeepsMarks) {
  // Records in order c, a, b; record 3, b, gets marked, and the NR index orders them a, b, c.
  Table& src = Source({{"c", 3}, {"a", 1}, {"b", 2}});
  src.GoTo(3);
  src.Delete();
  ASSERT_TRUE(src.CreateIndex("nr", "nr"));
  // The condition excludes the marked b, so live holds a and c in index order.
  CopyRecords(areas_, "live", [&] { return !src.Deleted(); });
  EXPECT_TRUE(src.Eof());
  // Without a condition every record is copied from the top of the index, even though src stands
  // at its phantom record after the first copy.
  CopyRecords(areas_, "all");
  EXPECT_EQ(areas_.LowestEmpty(), 2);
  const size_t header = 32 + 64 + 2;
  // The low byte of the record count at offset 4: two records.
  EXPECT_EQ(Bytes("live.dbf").substr(4, 1), "\x02");
  EXPECT_EQ(Bytes("live.dbf").substr(header), " a        1 c        3\x1A");
  // Each record is 11 bytes: the flag, NR padded to 4 and N right-aligned in 6; b keeps its "*"
  // mark.
  EXPECT_EQ(Bytes("all.dbf").substr(header), " a        1*b        2 c        3\x1A");
}

TEST_F(TransferTest, CopyRecordsOfAWholeTableInRecordOrder) {
  Table& src = Source({{"c", 3}, {"a", 1}, {"b", 2}});
  src.GoTo(2);
  src.Delete();  // still pending: the copy has it
  CopyRecords(areas_, "all");
  EXPECT_TRUE(src.Eof());
  EXPECT_FALSE(src.Bof());
  // The phantom record after three records is number 4, at Eof but not at Bof.
  EXPECT_EQ(src.RecNo(), 4);
  const size_t header = 32 + 64 + 2;
  EXPECT_EQ(Bytes("all.dbf").substr(4, 1), "\x03");
  EXPECT_EQ(Bytes("all.dbf").substr(header), " c        3*a        1 b        2\x1A");
  // A second Source creates src again, empty, in the same area; copying it writes the header and
  // the end byte only.
  Table& empty = Source({});
  CopyRecords(areas_, "none");
  EXPECT_TRUE(empty.Eof());
  EXPECT_EQ(Bytes("none.dbf").substr(header), "\x1A");
}

TEST_F(TransferTest, CopyRecordsCarriesMemoTexts) {
  ASSERT_TRUE(areas_.Create("m", {{"T", 'M', 0}}, true));
  Table& src = *areas_.Current();
  src.Append();
  src.Put(0, std::string_view("first"));
  src.Put(0, std::string_view("second"));  // block 2 in the source, block 1 in the copy
  CopyRecords(areas_, "m2");
  ASSERT_TRUE(areas_.UseIn(2, "m2"));
  EXPECT_EQ(areas_.At(2)->Text(0), "second");
  // The memo field holds the copy's block number, right-aligned in 10 bytes.
  EXPECT_EQ(areas_.At(2)->Raw(0), "         1");
}

TEST_F(TransferTest, AppendFromFixedWidthText) {
  const std::string long_line(300, 'x');
  const std::string edge(256 * 1024 - 1, 'e');  // its CR ends the first read block
  // Lines end only at CR LF: a lone CR or LF, and an 0x1A not at the very end, are data. A last
  // line without a line end is still a record and an empty line is a blank record, while an empty
  // file or a lone 0x1A appends none. Bytes past 213 are dropped, and bytes 211 to 213 fill
  // FIELDN, as the TAG case shows.
  const struct {
    std::string text;
    std::vector<std::string> records;  // DATA + FIELDN, trailing blanks dropped
  } kCases[] = {
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"ab\r\ncd", {"ab", "cd"}},
      {"ab\r\n\x1A", {"ab"}},
      {"ab\x1A", {"ab"}},
      {"a\x1A" "b\r\n", {"a\x1A" "b"}},
      {"\r\n\r\n", {"", ""}},
      {"", {}},
      {"\x1A", {}},
      {"a\nb\rc\r\n", {"a\nb\rc"}},
      {"end\r", {"end\r"}},
      {long_line + "\r\nz", {long_line.substr(0, 213), "z"}},
      {std::string(210, 'd') + "TAG\r\n", {std::string(210, 'd') + "TAG"}},
      {edge + "\r\nnext\r\n", {edge.substr(0, 213), "next"}},
  };
  for (const auto& c : kCases) {
    // Created and opened again on each pass, so every case starts from an empty table; a record is
    // 213 bytes, 210 of DATA and then 3 of FIELDN.
    ASSERT_TRUE(areas_.Create("data", {{"DATA", 'C', 210}, {"FIELDN", 'C', 3}}, true));
    WriteBytes("data2.txt", c.text);
    AppendFromText(areas_, "data2.txt");
    Table& t = *areas_.Current();
    EXPECT_EQ(t.RecCount(), static_cast<int64_t>(c.records.size())) << c.text.substr(0, 20);
    // With nothing appended the table stands at its phantom record: 1 = count + 1.
    EXPECT_EQ(t.RecNo(), t.RecCount() + (c.records.empty() ? 1 : 0));
    for (size_t i = 0; i < c.records.size() && i < static_cast<size_t>(t.RecCount()); ++i) {
      t.GoTo(static_cast<int64_t>(i + 1));
      std::string data = std::string(t.Raw(0)) + std::string(t.Raw(1));
      // For an all-blank record find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
      // everything.
      data.erase(data.find_last_not_of(' ') + 1);
      EXPECT_EQ(data, c.records[i]) << c.text.substr(0, 20);
      EXPECT_FALSE(t.Deleted());
    }
    areas_.CloseCurrent();
  }
  EXPECT_TRUE(sink_.raised.empty());
}

TEST_F(TransferTest, AppendFromMissingTextAppendsNothing) {
  // An open, empty src table to append to; the text file is never written.
  Source({});
  AppendFromText(areas_, "data2.txt");
  ASSERT_EQ(sink_.raised.size(), 1u);
  const Failure& f = sink_.raised[0];
  EXPECT_EQ(f.subsystem, "SDF");
  EXPECT_EQ(f.code, 1001);
  EXPECT_EQ(f.generic_code, kOpenError);
  EXPECT_EQ(f.file_name, "data2.txt");
  EXPECT_EQ(f.platform_code, kMissing);
  EXPECT_TRUE(f.can_retry && f.can_default);
  // Nothing was appended.
  EXPECT_EQ(areas_.Current()->RecCount(), 0);
}

// Another program cuts the text short after its length was taken: the
// bytes that are gone are the text's read failure, not its end, and
// "Default" ends the append with the lines read before.
TEST_F(TransferTest, AppendFromATextCutShortWhileReadIsAReadFailure) {
  // Faults reach only this test's own env and work areas, which are built on the wrapped file
  // system.
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  WorkAreas areas{env};
  ASSERT_TRUE(areas.Create("data", {{"DATA", 'C', 210}, {"FIELDN", 'C', 3}}, true));
  std::string text;
  for (int n = 0; n < 100000; ++n) text += "line " + std::to_string(n) + "\r\n";
  WriteBytes("data2.txt", text);
  const std::string path = dir_.path() + "/data2.txt";
  // Cuts the file once, to 100 bytes past the offset of the first read beyond the first block. The
  // one-byte read of the file's last byte, where a final 0x1A would stand, is let through.
  faulty.BeforeRead([&, cut = false](const std::string&, uint64_t offset) mutable {
    // Past the first block, which holds 256 KB.
    if (cut || offset < 256 * 1024 || offset + 1 == text.size()) return;
    cut = true;
    std::filesystem::resize_file(path, offset + 100);
  });
  AppendFromText(areas, "data2.txt");
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].subsystem, "SDF");
  EXPECT_EQ(sink_.raised[0].code, 1010);
  EXPECT_EQ(sink_.raised[0].file_name, "data2.txt");
  EXPECT_EQ(sink_.raised[0].platform_code, EIO);
  // The lines of the first block, the last of them as far as it reached.
  Table& t = *areas.Current();
  // Loose bounds that take the first block's lines as 10 to 13 bytes long; about 22,770 lines of 8
  // to 12 bytes fill that block.
  EXPECT_GT(t.RecCount(), 256 * 1024 / 13);
  EXPECT_LT(t.RecCount(), 256 * 1024 / 10);
}

TEST_F(TransferTest, DelimitedTextOfNumbers) {
  // Two N6 fields; the second record's V2 is never written.
  ASSERT_TRUE(areas_.Create("matrix", {{"V1", 'N', 6}, {"V2", 'N', 6}}, true));
  Table& t = *areas_.Current();
  t.Append();
  t.Put(0, Number::Whole(1));
  t.Put(1, Number::Whole(20));
  t.Append();
  t.Put(0, Number::Whole(0));
  CopyToDelimited(areas_, "matrix.txt");
  // Numbers lose their leading blanks, and the unwritten V2 is written as 0. Each line ends in CR
  // LF, and one 0x1A follows the last line.
  EXPECT_EQ(Bytes("matrix.txt"), "1,20\r\n0,0\r\n\x1A");
  EXPECT_TRUE(t.Eof());
}

TEST_F(TransferTest, DelimitedTextQuotesTextAndSkipsMemosAndMarks) {
  ASSERT_TRUE(areas_.Create("q", {{"A", 'C', 8}, {"M", 'M', 0}, {"D", 'N', 10, 6},
                                  {"B", 'C', 3}}, true));
  Table& t = *areas_.Current();
  t.Append();
  t.Put(0, std::string_view(" say \"hi"));
  t.Put(1, std::string_view("memo"));
  t.Append();
  t.Put(2, Number::Real(-2.5, 1));
  t.Append();
  t.Delete();
  CopyToDelimited(areas_, "q.txt");
  // A keeps its leading blank and inner quote as they stand, losing only trailing blanks. The memo
  // is left out. D is written with its 6 decimals: blank gives 0.000000 and -2.5 gives -2.500000.
  // The blank B is an empty quoted string, and the marked third record is skipped.
  EXPECT_EQ(Bytes("q.txt"), "\" say \"hi\",0.000000,\"\"\r\n\"\",-2.500000,\"\"\r\n\x1A");

  // With every record marked no line is written, so the file is rewritten empty, without even the
  // 0x1A.
  for (int r = 1; r <= 2; ++r) {
    t.GoTo(r);
    t.Delete();
  }
  CopyToDelimited(areas_, "q.txt");
  EXPECT_EQ(Bytes("q.txt"), "");
}

TEST_F(TransferTest, DelimitedTextFailures) {
  FaultyFileSystem faulty(*fs_);
  TableEnv env{faulty, clock_, sink_};
  WorkAreas areas(env);
  ASSERT_TRUE(areas.Create("x", {{"V", 'N', 3}}, true));
  areas.Current()->Append();
  // Creating the text file fails: the failure is 1004, it can be defaulted, and no file is left.
  faulty.ForbidCreate("x.txt");
  CopyToDelimited(areas, "x.txt");
  ASSERT_EQ(sink_.raised.size(), 1u);
  EXPECT_EQ(sink_.raised[0].subsystem, "DELIM");
  EXPECT_EQ(sink_.raised[0].code, 1004);
  EXPECT_TRUE(sink_.raised[0].can_default);
  EXPECT_FALSE(Exists("x.txt"));

  faulty.AllowCreate("x.txt");
  sink_.raised.clear();
  areas.Current()->GoTop();
  faulty.FailWriteNumber(1);  // the table's own record waits in its window
  CopyToDelimited(areas, "x.txt");
  faulty.Heal();
  // Not a count: only the first failure raised is checked.
  ASSERT_FALSE(sink_.raised.empty());
  EXPECT_EQ(sink_.raised[0].subsystem, "DELIM");
  EXPECT_EQ(sink_.raised[0].code, 1011);
  EXPECT_FALSE(sink_.raised[0].can_retry || sink_.raised[0].can_default);
}

}  // namespace
}  // namespace vellorin
