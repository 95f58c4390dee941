// The conversion end to end: the built program run through a pipe on the
// bundled sample, on real exports, on a synthetic export and on inputs
// that are no export at all; the tables it leaves are read back by an
// outside reader (Debian's python3-dbfread) and held against what the
// line file data2.txt says they must hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/synthetic_export.h"
#include "tests/terminal_session.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;
const std::string kShared = std::string(VELLORIN_SOURCE_DIR) + "/../shared";
constexpr const char* kPython = "/usr/bin/python3";
// The keys of a run: MAIN's introduction, the threshold left at 0, the
// conversion's introduction, and one more for whatever ends the journal
// maps: the statistics screen, an abort screen, or the error box of an
// export without retained journals, where "d" gives up.
constexpr const char* kKeys = "k\\rkd";

bool HaveDbfread() {
  int status = 0;
  Shell(std::string(kPython) + " -c 'import dbfread' 2>/dev/null", &status);
  return status == 0;
}

// Runs the program in dir; its exit code, with stderr in dir/.stderr.
int RunProgram(const TempDir& dir, const std::string& keys = kKeys) {
  int status = 0;
  Shell("cd '" + dir.path() + "' && printf '" + keys + "' | '" + kBinary +
            "' >/dev/null 2>.stderr",
        &status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lines of a fixed-width text as the line table takes them: ended by
// CR LF only, a last line without line end when it has a byte, a final
// 0x1A not data.
std::vector<std::string> SdfLines(std::string bytes) {
  if (!bytes.empty() && bytes.back() == '\x1A') bytes.pop_back();
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(bytes.substr(at, end - at));
  }
  if (at < bytes.size()) lines.push_back(bytes.substr(at));
  return lines;
}

std::string RTrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
std::string Tag(const std::string& line) { return (line + "   ").substr(0, 3); }
std::string Value(const std::string& line) {
  return line.size() > 3 ? line.substr(3, 207) : std::string();
}

// The documents of the line table, each as its lines after the line that
// opens it: the first is opened by the first line whose tag holds "PT" at
// its first or second character, each later one by a "PT " line; an
// opening line that is the last line opens nothing.
std::vector<std::vector<std::string>> Documents(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> docs;
  size_t i = 0;
  while (i < lines.size() && Tag(lines[i]).find("PT") > 1) ++i;
  while (i < lines.size()) {
    if (++i >= lines.size()) break;
    docs.emplace_back();
    while (i < lines.size() && Tag(lines[i]) != "PT ") docs.back().push_back(lines[i++]);
  }
  return docs;
}

// What the outside reader sees: record counts and field values by
// "table.FIELD", trailing blanks (and NULs) dropped as it drops them.
struct Tables {
  std::map<std::string, int64_t> count;
  std::map<std::string, std::vector<std::string>> values;
};

// `wanted` like "core:NR,PY": the fields whose values to read.
Tables ReadTables(const TempDir& dir, const std::vector<std::string>& wanted) {
  dir.Write(".read.py",
            "import dbfread, sys\n"
            "for item in sys.argv[1:]:\n"
            "  name, fields = item.split(':')\n"
            "  t = dbfread.DBF(name + '.dbf', encoding='latin-1')\n"
            "  print(name, '#', t.header.numrecords)\n"
            "  for r in t.records:\n"
            "    for f in filter(None, fields.split(',')):\n"
            "      v = r[f]\n"
            "      v = v if isinstance(v, str) else ('' if v is None else str(v))\n"
            "      print(name + '.' + f, 'x' + v.encode('latin-1').hex())\n");
  std::string args;
  for (const std::string& s : wanted) args += " '" + s + "'";
  int status = 0;
  std::istringstream out(
      Shell("cd '" + dir.path() + "' && " + kPython + " .read.py" + args + " 2>&1", &status));
  Tables t;
  for (std::string key, hex; out >> key >> hex;) {
    if (hex == "#") {
      out >> t.count[key];
      continue;
    }
    std::string bytes;  // hex after an "x", so an empty value is a word too
    for (size_t i = 1; i + 1 < hex.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    t.values[key].push_back(bytes);
  }
  EXPECT_EQ(status, 0);
  return t;
}

// The checks that hold for any input: data holds one record per line of
// data2.txt, split into tag and value; core one per document, keyed and
// with its publication year; every cr record belongs to a document that
// has a CR field and begins like one of its reference lines.
void ExpectTablesMatchLineFile(const TempDir& dir, const std::string& what) {
  const std::vector<std::string> lines = SdfLines(dir.Read("data2.txt"));
  const auto docs = Documents(lines);
  Tables t = ReadTables(dir, {"data:FIELDN,DATA", "core:NR,PY", "cr:NR,CR"});
  ASSERT_EQ(t.count["data"], static_cast<int64_t>(lines.size())) << what;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = lines[i].substr(0, 210);
    ASSERT_EQ(t.values["data.FIELDN"][i], RTrim(Tag(line))) << what << " line " << i;
    ASSERT_EQ(t.values["data.DATA"][i], RTrim(Value(line))) << what << " line " << i;
  }
  ASSERT_EQ(t.count["core"], static_cast<int64_t>(docs.size())) << what;
  std::map<std::string, std::vector<std::string>> references;  // by key
  for (size_t d = 0; d < docs.size(); ++d) {
    const std::string key = "n" + std::to_string(d + 1);
    std::string year;
    bool in_cr = false;
    for (const std::string& line : docs[d]) {
      if (Tag(line) == "PY ") year = RTrim(Value(line).substr(0, 10));
      in_cr = Tag(line) == "CR " || (in_cr && Tag(line) == "   ");
      if (in_cr) references[key].push_back(Value(line));
    }
    EXPECT_EQ(t.values["core.NR"][d], key) << what;
    EXPECT_EQ(t.values["core.PY"][d], year) << what << " " << key;
  }
  for (size_t r = 0; r < t.values["cr.NR"].size(); ++r) {
    const std::string& key = t.values["cr.NR"][r];
    ASSERT_TRUE(references.count(key)) << what << ": cr record " << r << " of " << key;
    const std::string head = t.values["cr.CR"][r].substr(0, 20);
    bool found = false;
    for (const std::string& ref : references[key]) found = found || ref.rfind(head, 0) == 0;
    EXPECT_TRUE(found) << what << ": cr record " << r << " " << head;
  }
}

// The export's own lines: 0xFF and 0xFE gone, ended by LF or CR LF.
std::vector<std::string> ExportLines(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    if (c != '\xFF' && c != '\xFE') text += c;
  }
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// What a whole run must keep of the export's broken lines: no split marker
// outside the pre-processing's own files; one cr record per line of a CR
// field, a DOI carried to a line of its own aside.
void ExpectNothingLostAtBreaks(const TempDir& dir, const std::string& what) {
  dir.Write(".marks.py",
            "import dbfread, glob\n"
            "for name in sorted(glob.glob('*.dbf')):\n"
            "  if name == 'data.dbf': continue\n"
            "  hits = [(r.get('NR'), k) for r in dbfread.DBF(name, encoding='latin-1')\n"
            "          for k, v in r.items() if isinstance(v, str) and '|||' in v]\n"
            "  if hits: print(name, len(hits), 'values, first', hits[0])\n");
  int status = 0;
  EXPECT_EQ(Shell("cd '" + dir.path() + "' && " + kPython + " .marks.py 2>&1", &status), "")
      << what;
  EXPECT_EQ(dir.Read("abstract.txt").find("|||"), std::string::npos) << what;
  EXPECT_EQ(dir.Read("temp.txt").find("|||"), std::string::npos) << what;

  int64_t reference_lines = 0;
  int documents = 0;
  std::string tag;
  bool after_doi = false;
  for (const std::string& line : ExportLines(dir.Read("data.txt"))) {
    const std::string t = Tag(line);
    if (t == "PT ") {
      ++documents;
      tag = t;
      continue;
    }
    if (documents == 0) continue;
    if (t != "   ") tag = t;
    if (tag == "CR ") {
      if (!after_doi) ++reference_lines;
      after_doi = RTrim(line).ends_with(", DOI");
    }
  }
  Tables t = ReadTables(dir, {"cr:"});
  EXPECT_EQ(t.count["cr"], reference_lines) << what;
}

// A check script of tests/support, run in the folder of a run's outputs,
// finds nothing to say.
void ExpectCheckQuiet(const TempDir& dir, const char* script, const std::string& what) {
  int status = 0;
  EXPECT_EQ(Shell("cd '" + dir.path() + "' && " + kPython + " '" + VELLORIN_SOURCE_DIR +
                      "/tests/support/" + script + "' 2>&1",
                  &status),
            "")
      << what << ": " << script;
}

// Every item of every DE, ID and WC list of the export, read from data.txt
// on its own by keyword_lists.py, is the record of de, id or wc at its
// place, cut to the item field; those tables hold nothing else.
void ExpectEveryKeywordWhole(const TempDir& dir, const std::string& what) {
  ExpectCheckQuiet(dir, "keyword_lists.py", what);
}

// On a UTF-8 export, no character field of a table but the line table
// holds a value that begins or ends inside a character: a strict reader,
// utf8_fields.py, decodes every one.
void ExpectEveryValueUtf8(const TempDir& dir, const std::string& what) {
  ExpectCheckQuiet(dir, "utf8_fields.py", what);
}

size_t CountPtLines(const std::string& text) {
  size_t n = text.rfind("PT ", 0) == 0 ? 1 : 0;
  for (size_t at = 0; (at = text.find("\nPT ", at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(ConversionEndToEnd, BundledSample) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir dir;
  std::filesystem::copy_file(std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt",
                             dir.File("data.txt"));
  ASSERT_EQ(RunProgram(dir), 0) << dir.Read(".stderr");
  EXPECT_EQ(dir.Read(".stderr"), "");
  ExpectTablesMatchLineFile(dir, "sample");
  EXPECT_EQ(Documents(SdfLines(dir.Read("data2.txt"))).size(), CountPtLines(dir.Read("data.txt")));
}

TEST(ConversionEndToEnd, RealExports) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string root = kShared + "/testdata/real";
  const std::map<std::string, size_t> kRecords = {{"tr-metaknowledge-many500", 500},
                                                 {"cl-crlf-traffic856", 856},
                                                 {"cl-concat950-nocr", 950}};
  int ran = 0;
  for (const auto& [folder, records] : kRecords) {
    const std::string export_file = root + "/" + folder + "/data.txt";
    if (!std::filesystem::exists(export_file)) continue;
    ++ran;
    TempDir dir;
    std::filesystem::copy_file(export_file, dir.File("data.txt"));
    ASSERT_EQ(RunProgram(dir), 0) << folder << ": " << dir.Read(".stderr");
    EXPECT_EQ(dir.Read(".stderr"), "") << folder;
    EXPECT_EQ(Documents(SdfLines(dir.Read("data2.txt"))).size(), records) << folder;
    ExpectTablesMatchLineFile(dir, folder);
    ExpectNothingLostAtBreaks(dir, folder);
    ExpectEveryKeywordWhole(dir, folder);
    ExpectEveryValueUtf8(dir, folder);
  }
  if (ran == 0) GTEST_SKIP() << "no real exports under " << root;
}

// The author-address links: some are made, and each pairs an author of af
// with an address of cs, both of the link's own document.
void ExpectLinksWithinDocuments(const TempDir& dir, const std::string& what) {
  Tables t = ReadTables(dir, {"csau:NR,AFNR,CSNR", "af:NR,AUNR", "cs:NR,CSNR"});
  EXPECT_GT(t.count["csau"], 0) << what;
  std::set<std::pair<std::string, std::string>> authors, addresses;
  for (size_t r = 0; r < t.values["af.NR"].size(); ++r) {
    authors.insert({t.values["af.NR"][r], t.values["af.AUNR"][r]});
  }
  for (size_t r = 0; r < t.values["cs.NR"].size(); ++r) {
    addresses.insert({t.values["cs.NR"][r], t.values["cs.CSNR"][r]});
  }
  for (size_t r = 0; r < t.values["csau.NR"].size(); ++r) {
    const std::string& key = t.values["csau.NR"][r];
    EXPECT_TRUE(authors.count({key, t.values["csau.AFNR"][r]}))
        << what << ": csau record " << r << " of " << key;
    EXPECT_TRUE(addresses.count({key, t.values["csau.CSNR"][r]}))
        << what << ": csau record " << r << " of " << key;
  }
}

TEST(ConversionEndToEnd, SyntheticExport) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const struct {
    const char* what;
    SyntheticOptions options;
  } kCases[] = {
      {"synthetic, CR LF", {.records = 300, .seed = 5}},
      {"synthetic, LF", {.records = 300, .seed = 5, .lf = true}},
      // Accented names and addresses, in author groups that link.
      {"synthetic, UTF-8", {.records = 300, .seed = 5, .utf8 = true}},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    dir.Write("data.txt", SyntheticExport(c.options));
    ASSERT_EQ(RunProgram(dir), 0) << c.what << ": " << dir.Read(".stderr");
    EXPECT_EQ(dir.Read(".stderr"), "") << c.what;
    EXPECT_EQ(Documents(SdfLines(dir.Read("data2.txt"))).size(), 300u) << c.what;
    ExpectTablesMatchLineFile(dir, c.what);
    ExpectNothingLostAtBreaks(dir, c.what);
    ExpectEveryKeywordWhole(dir, c.what);
    ExpectEveryValueUtf8(dir, c.what);
    if (c.options.utf8) ExpectLinksWithinDocuments(dir, c.what);
  }
}

// A made-up export whose long lines the pre-processing breaks at the
// 100-byte block boundaries of data.txt. Its abstract is laid out so that
// one break falls inside a word, one just before a blank and one just
// after a blank; every value must read as the export's line stood.
TEST(ConversionEndToEnd, BrokenLinesAreMadeWhole) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  std::string text = "FN Made-up export\nVR 1.0\nPT J\nAU Moller, K\n";
  const auto line = [&text](const std::string& tag, const std::string& value) {
    text += tag + value + "\n";
  };
  // The abstract: letters, with a blank just before the second break and
  // just after the third. A break falls before each multiple of 100 that
  // follows a whole block of the line.
  const size_t value_at = text.size() + 3;
  std::string abstract(420, 'a');
  for (size_t k = 0; k < abstract.size(); ++k) abstract[k] = static_cast<char>('a' + k % 26);
  const size_t first_break = ((value_at + 99) / 100) * 100 + 100 - value_at;
  abstract[first_break + 100] = ' ';     // the piece after the break begins with it
  abstract[first_break + 200 - 1] = ' ';  // the piece before the break ends with it
  line("AB ", abstract);
  const std::string title_rest(200, 't');
  line("TI ", "Citation maps");
  line("   ", title_rest);  // a continuation line long enough to be broken
  line("DE ", "citation maps; journal");
  line("   ", "co-occurrence; cosine; water");
  line("   ", "adsorption; h index");
  std::string emails;
  while (emails.size() < 250) emails += "author" + std::to_string(emails.size()) + "@made-up.example; ";
  line("EM ", emails);
  ASSERT_LT(first_break + 200, abstract.size());  // all three breaks inside the abstract
  std::string reprint = "Moller, K (reprint author), Univ Arnhale";
  while (reprint.size() < 220) reprint += ", Dept " + std::to_string(reprint.size());
  reprint += ", Arnhale, Wales.";
  reprint.insert(reprint.find(", Arnhale, Wales."), 250 - reprint.size(), 'x');
  ASSERT_EQ(reprint.size(), 250u);
  line("RP ", reprint);
  std::string address = "Univ Arnhale";
  while (address.size() < 300) address += ", Inst " + std::to_string(address.size());
  address += ", Pelling, Wales.";
  line("C1 ", address);
  std::string doi = "DOI 10.5555/";
  while (doi.size() < 300) doi += "seg" + std::to_string(doi.size()) + "-";
  line("CR ", "Moller K, 1994, J APPL TEXT STUD, V45, P1, " + doi);
  line("   ", "Tran B, 1999, J APPL TEXT STUD, V2, P3");
  line("ER", "");
  text += "\nEF\n";
  TempDir dir;
  dir.Write("data.txt", text);
  ASSERT_EQ(RunProgram(dir), 0) << dir.Read(".stderr");
  ASSERT_NE(dir.Read("data2.txt").find("|||"), std::string::npos);  // the export was broken

  Tables t = ReadTables(dir, {"core:AB,TI,DE,RP", "em:AU", "de:AU", "cr:CR,DOI", "cs:CS,CSNR"});
  ASSERT_EQ(t.values["core.AB"].size(), 1u);
  EXPECT_EQ(t.values["core.AB"][0], abstract);
  EXPECT_EQ(dir.Read("abstract.txt"), "n1      | " + abstract);
  EXPECT_EQ(t.values["core.TI"], std::vector<std::string>{"Citation maps " + title_rest});
  EXPECT_EQ(t.values["core.DE"],
            std::vector<std::string>{
                "citation maps; journal co-occurrence; cosine; water adsorption; h index"});
  EXPECT_EQ(t.values["de.AU"],
            (std::vector<std::string>{"citation maps", "journal co-occurrence", "cosine",
                                      "water adsorption", "h index"}));
  EXPECT_EQ(t.values["em.AU"], std::vector<std::string>{emails.substr(0, 80)});
  EXPECT_EQ(t.values["core.RP"], std::vector<std::string>{reprint});
  EXPECT_EQ(t.values["cr.CR"],
            (std::vector<std::string>{"Moller K, 1994, J APPL TEXT STUD, V45, P1",
                                      "Tran B, 1999, J APPL TEXT STUD, V2, P3"}));
  EXPECT_EQ(t.values["cr.DOI"][0], doi.substr(0, 90));
  ASSERT_EQ(t.values["cs.CSNR"], (std::vector<std::string>{"999", "1"}));
  EXPECT_EQ(t.values["cs.CS"][1], RTrim(address.substr(0, 254)));
}

// A made-up UTF-8 export whose values the rules cut inside characters of
// two, three and four bytes, and whose reprint address begins inside one
// (two bytes after the mark, in a full-width comma): every cut moves back
// before the character, every start past it.
TEST(ConversionEndToEnd, CutsKeepUtf8CharactersWhole) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string e_acute = "\xC3\xA9", zhong = "\xE4\xB8\xAD", books = "\xF0\x9F\x93\x9A";
  const std::string full_width_comma = "\xEF\xBC\x8C";
  const std::string reprint_mark = "(\xE9\x80\x9A\xE8\xAE\xAF\xE4\xBD\x9C\xE8\x80\x85)";
  std::string text = "FN Made-up export\nVR 1.0\n";
  const auto line = [&text](const std::string& tag, const std::string& value) {
    text += tag + value + "\n";
  };
  line("PT ", "J");
  line("AU ", std::string(79, 'a') + e_acute);
  line("TI ", std::string(252, 't') + zhong);
  line("DE ", std::string(78, 'k') + zhong + "; second;" + e_acute + "third");
  line("WC ", std::string(59, 'w') + e_acute + "; Acoustics");
  line("RP ", "Gao, ZM " + reprint_mark + full_width_comma +
                  "Tianjin Univ, Sch Chem, Tianjin, Peoples R China.");
  line("C1 ", "Univ Z, " + std::string(79, 'q') + e_acute);
  // Each reference twice, so that the journal selection keeps them all.
  for (const char* tag : {"CR ", "   "}) {
    line(tag, "Wang L, 2019, " + std::string(37, 'J') + books + " REV, V1, P1");
    line("   ", std::string(89, 'c') + e_acute + ", 2020, X REV, V1, P2");
    line("   ", "Lee K, 2018, Y REV, V2, P3, DOI 10.5555/" + std::string(77, 'd') + e_acute);
  }
  line("ER", "");
  text += "\nEF\n";
  TempDir dir;
  dir.Write("data.txt", text);
  ASSERT_EQ(RunProgram(dir), 0) << dir.Read(".stderr");
  ExpectEveryValueUtf8(dir, "made-up export");

  Tables t = ReadTables(dir, {"core:TI", "au:AU", "de:AU", "wc:WC", "cs:CS,COUNTRY",
                              "cr:CR,JOURNALCR,DOI"});
  EXPECT_EQ(t.values["core.TI"][0], std::string(252, 't'));
  EXPECT_EQ(t.values["au.AU"], std::vector<std::string>{std::string(79, 'a')});
  EXPECT_EQ(t.values["de.AU"],
            (std::vector<std::string>{std::string(78, 'k'), "second", "third"}));
  EXPECT_EQ(t.values["wc.WC"], (std::vector<std::string>{std::string(59, 'w'), "Acoustics"}));
  // The reprint address stands before the address line, as in the export.
  EXPECT_EQ(t.values["cs.CS"],
            (std::vector<std::string>{"Tianjin Univ, Sch Chem, Tianjin, Peoples R China",
                                      "Univ Z, " + std::string(79, 'q') + e_acute}));
  EXPECT_EQ(t.values["cs.COUNTRY"],
            (std::vector<std::string>{"Peoples R China", std::string(79, 'q')}));
  ASSERT_EQ(t.values["cr.CR"].size(), 6u);
  EXPECT_EQ(t.values["cr.CR"][1], std::string(89, 'c'));
  EXPECT_EQ(t.values["cr.JOURNALCR"][0], std::string(37, 'J'));
  EXPECT_EQ(t.values["cr.DOI"][2], "DOI 10.5555/" + std::string(77, 'd'));
}

// Today's exports date a paper to the day or to a range of months: PD
// keeps both whole.
TEST(ConversionEndToEnd, PublicationDatesKeepTheirDay) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir dir;
  dir.Write("data.txt",
            "FN Made-up export\nVR 1.0\nPT J\nPD 2024 MAR 15\nPY 2024\nER\n\n"
            "PT J\nPD 2024 MAR-APR\nPY 2024\nER\n\nPT J\nPD MAR\nER\n\nEF\n");
  ASSERT_EQ(RunProgram(dir), 0) << dir.Read(".stderr");
  Tables t = ReadTables(dir, {"core:PD"});
  EXPECT_EQ(t.values["core.PD"], (std::vector<std::string>{"2024 MAR 15", "2024 MAR-APR", "MAR"}));
}

TEST(ConversionEndToEnd, InputThatIsNoExportEndsNormally) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  std::mt19937 rng(3);
  std::string junk(20000, '\0');
  for (char& c : junk) c = static_cast<char>(rng() & 0xFF);
  std::string unbroken;
  while (unbroken.size() < 5000) unbroken += "PT J words without a line end ";
  const std::vector<std::pair<std::string, std::string>> kInputs = {
      {"empty file", ""},
      {"no PT line", "FN Clarivate Analytics Web of Science\nVR 1.0\nEF\n"},
      {"binary junk", junk},
      {"line of 100,000 bytes",
       "PT J\nTI " + std::string(100000, 'x') + "\nCR " + std::string(100000, 'y') + "\nER\nEF\n"},
      {"no line ends", unbroken},
  };
  for (const auto& [name, input] : kInputs) {
    TempDir dir;
    dir.Write("data.txt", input);
    ASSERT_EQ(RunProgram(dir), 0) << name << ": " << dir.Read(".stderr");
    EXPECT_EQ(dir.Read(".stderr"), "") << name;
    ExpectTablesMatchLineFile(dir, name);
  }
}

TEST(ConversionEndToEnd, NumberTooWideForItsFieldEndsInQuit) {
  TempDir dir;
  dir.Write("data.txt", "PT J\nTC 1234567\nER\nEF\n");
  const int code = RunProgram(dir, "k\\rk");
  const std::string err = dir.Read(".stderr");
  // No key is left for the error box: the end of input answers "Quit".
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(std::regex_match(err, std::regex("\r\nError DBFNTX/1021  Data width error: TC\r\n"
                                               "Called from CONVERT\\([0-9]+\\)  \r\n"
                                               "Called from MAIN\\([0-9]+\\)  \r\n")))
      << err;
}

}  // namespace
}  // namespace vellorin
